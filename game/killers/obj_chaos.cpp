// obj_chaos: the killer chaos as the local player plays it. Its record adds
// the slime form and the stuck state of its ability; its step shares the
// stun, the freeze and the contact test of the other killers, with the stuck
// and slime states ending on a stun; its end step chooses the animation state
// and its pre-draw (chaos_animation) and drawing (killer_draw) show it.
#include "game/killers/killer.h"

using namespace kwl;

namespace game::killer {

namespace {

using game::sound::snd_taunt;
// Speeds of the slime form, which a slow's end keeps.
constexpr double kSlimeAcc = 0.0853125, kSlimeMaxHSpeed = 14.4;

const Script scr_chaos_special("kwl_Script_scr_chaos_special");
const Script scr_move_basic("kwl_Script_scr_move_basic");

void Variables(const Killer& self) {
  self.gspd = 0;
  self.xspd = 0;
  self.yspd = 0;
  self.state = 0;
  self.angle = 0;
  self.hurttime = 0;
  self.rings = 0;
  self.effectTime = 0;
  self.attackTimer = 0;
  self.shockedTimer = 0;
  self.deadTimer = 31;
  self.deadColor = 16777215;
  self.invisTimer = 0;
  self.dashDirX = 0;
  self.dashDirY = 0;
  self.revivalTimes = 0;
  self.redRingTimer = 0;
  self.bounceTimer = 0;
  self.shards = 0;
  self.dashedIntoPussy = 0;
  self.stuckTimer = 0;
  self.stuckDir = 0;
  self.stuckDashTimer = 0;
  self.leftPressed = false;
  self.rightPressed = false;
  self.upPressed = false;
  self.canMove = true;
  self.slimeTimer = -1200;
  self.slimeAnim = false;
  self.hp = 10000;
  self.isGrounded = false;
  self.prevGrounded = true;
  self.isJumping = false;
  self.isLookingUp = false;
  self.isLookingDown = false;
  self.isDead = false;
  self.isHurt = false;
  self.isAttacking = false;
  self.isSpinning = false;
  self.isHiding = false;
  self.won = false;
  self.lost = false;
  self.justJumped = false;
  self.emotion = false;
  self.emotionSnd = SoundRef(snd_taunt);
  self.isBoosting = false;
  self.isZipline = false;
  self.isOnEdge = false;
  self.edgeDir = 1;
  self.taunt1 = OwnsTaunt("tchaos0");
  self.taunt2 = OwnsTaunt("tchaos1");
  self.canLookDown = true;
  self.canLookUp = true;
  self.canSpinDash = false;
  self.canSpin = true;
  self.specialFunc = ScriptReference(scr_chaos_special);
  self.acc = 0.056875;
  self.maxHSpeed = 12;
  self.maxYSpeed = 12;
  self.yAccel = 0.21875;
  self.jumpForce = 7;
  self.isSlow = false;
  self.lostState = choose(18, 19);
}

// A stun: no control, speeds towards 0, and the slime form and the stuck
// state end at once.
void Shocked(const Killer& self) {
  self.shockedTimer -= 1;
  Stunned(self);
  self.hurttime = 120;
  if (self.slimeTimer > 0) self.slimeTimer = 0;
  if (self.stuckTimer > 0) {
    self.canMove = true;
    self.stuckTimer = 0;
  }
  self.stuckDashTimer = 0;
}

// The state of the frame; every rule that applies ends the choice.
void ChooseState(const Killer& self) {
  if (!self.emotion) self.state = 0;
  if (self.won && self.isGrounded) {
    self.state = 17;
    return;
  }
  if (self.lost && self.isGrounded) {
    self.state = self.lostState;
    return;
  }
  if (self.stuckTimer > 0) {
    self.state = self.isGrounded ? 21 : 22;
    return;
  }
  if (self.isHurt) {
    self.state = 5;
    return;
  }
  if (self.slimeTimer > 0 && !self.slimeAnim) {
    self.state = self.isGrounded ? 23 : 24;
    return;
  }
  if (self.shockedTimer > 0) {
    self.state = self.isGrounded ? 16 : 5;
    return;
  }
  if (self.isAttacking) {
    // An attack ends on the step that lands or leaves the ground.
    if (bool(self.isGrounded) == bool(self.prevGrounded)) {
      self.state = self.isGrounded ? 14 : 15;
    } else {
      self.isAttacking = false;
    }
    return;
  }
  if (self.isZipline) {
    if (self.isGrounded) self.isZipline = false;
    self.state = 20;
    return;
  }
  if (self.isLookingUp) {
    self.state = 7;
    return;
  }
  if (self.isLookingDown) {
    self.state = 8;
    return;
  }
  if (self.isSpinning) {
    self.state = 12;
    return;
  }
  if (abs(self.xspd) > 0 && self.isGrounded) self.state = abs(self.xspd) < 8 ? 1 : 2;
  if (self.isOnEdge) {
    self.state = 13;
  } else if (!self.isGrounded) {
    self.state = self.isJumping ? 3 : 4;
  }
}

// The end of a taunt: repeated (or held on its last frame) while its key is
// held, else back to idle.
void TauntEnd(const Killer& self, Num key, bool hold) {
  if (keyboard_check(key)) {
    self.image_index = hold ? self.image_number - 1 : Num(0);
    return;
  }
  self.image_index = 0;
  self.state = 0;
  self.emotion = false;
}

}  // namespace

}  // namespace game::killer

void kwl_Object_obj_chaos_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const game::Killer self(selfInstance);
  Variables(self);
  for (int32_t object : {obj_exe_indicator, obj_exe_sprindicator}) CreateCompanion(self, object);
  CreateSensors(self);
}

void kwl_Object_obj_chaos_Alarm_4(CInstance* selfInstance, CInstance* other) {
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const game::Killer self(selfInstance);
  if (self.slimeTimer > 0) {
    self.acc = kSlimeAcc;
    self.maxHSpeed = kSlimeMaxHSpeed;
  } else {
    self.maxHSpeed = 12;
    self.acc = 0.056875;
  }
  self.isSlow = false;
}

void kwl_Object_obj_chaos_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::killer;
  Frame frame(__func__, selfInstance, other);
  const game::Killer self(selfInstance);
  if (!self.canMove && self.shockedTimer <= 0) {
    // Stuck: only the ability runs.
    CallMethod(self.specialFunc.value());
  } else if (self.shockedTimer <= 0) {
    scr_move_basic();
  } else {
    Shocked(self);
  }
  if (self.won || self.lost) {
    self.gspd = 0;
    self.xspd = 0;
    self.angle = 0;
  }
  self.prevGrounded = self.isGrounded;
  game::scr_collision_basic();
  // The slime form passes through survivors.
  if (self.invisTimer <= 0 && self.bounceTimer <= 0 && self.slimeTimer <= 0) ContactWithSurvivors(self);
  if (self.hurttime > 0) self.hurttime -= 1;
}

void kwl_Object_obj_chaos_Step_2(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  game::killer::ChooseState(game::Killer(selfInstance));
}

void kwl_Object_obj_chaos_Other_7(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  Frame frame(__func__, selfInstance, other);
  const Killer self(selfInstance);
  if (self.state == 0) {
    // The idle animation loops over its last four frames.
    self.image_index = self.image_number - 4;
  } else if (self.state == 10) {
    killer::TauntEnd(self, global.KeyEm2, false);
  } else if (self.state == 11) {
    killer::TauntEnd(self, global.KeyEm3, false);
  } else if (self.state == 9) {
    killer::TauntEnd(self, global.KeyEm1, true);
  }
}

void kwl_Object_obj_chaos_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::ChaosPreDraw(self);
}

void kwl_Object_obj_chaos_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Draw(self, true);
}

void kwl_Object_obj_chaos_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::DrawGui(self);
}
