// The Fart map's dummy: a player's attacks hit it to show what they do. Each
// hit asks the server for a push (message 103), sounds, and raises an
// obj_fart_text with the effect; a cooldown spaces the hits. The dummy only
// moves where the server's message 75 puts it.
#include "game/stage/fart.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr int kDummyHit = 103;
constexpr int32_t kSoundsHit[] = {sound::snd_hit, sound::snd_91, sound::snd_92};
constexpr const char* kLabel = "im @dumb~";
constexpr int kKiller = 0;
// Survivors: egg, amy (whose hammer swing counts as attacking), sally.
constexpr int kEgg = 3, kAmy = 4, kSally = 6, kKnux = 2;
constexpr int kAmySwingState = 15;

const Script scr_text_spr("kwl_Script_scr_text_spr");

struct Dummy : View {
  using View::View;
  // What scr_text_spr returned for the label in Create; Draw shifts the label left by half of it.
  Field<"wwww"> wwww{*this};
  // Steps left before the dummy can be hit again; it does not count down while there is no player.
  Field<"timer"> timer{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"sprite_height"> sprite_height{*this};
};

struct Shot : View {
  using View::View;
  Field<"isBreaking"> isBreaking{*this};
  Field<"isExe"> isExe{*this};
  Field<"dmg"> dmg{*this};
  Field<"charge"> charge{*this};
  Field<"x"> x{*this};
  Field<"_destroy"> destroy{*this};
};

struct Hitter : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"state"> state{*this};
  Field<"image_index"> image_index{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

struct Text : View {
  using View::View;
  Field<"text"> text{*this};
  Field<"color"> color{*this};
  Field<"vel"> vel{*this};
  Field<"ignore"> ignore{*this};
  Field<"scale"> scale{*this};
  Field<"doShit"> doShit{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"alarm"> alarm{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

// Every kind of hit ends here. The push goes out as a signed byte whose sign is the direction; the
// text is not sent and shows on this client only. A cooldown of 20 skips the next 20 steps, so the
// 21st can hit again.
void Hit(const Dummy& self, const Value& push, const Value& text, int cooldown) {
  const Value b = cpacket_tcp(kDummyHit, false);
  BufferWrite(b, buf::kS8, push);
  send_server_tcp(b);
  audio_play_sound(choose(SoundRef(kSoundsHit[0]), SoundRef(kSoundsHit[1]), SoundRef(kSoundsHit[2])), 0, false);
  // The new text's Create event has already run when the call returns, so the text set next
  // replaces its empty default.
  const Text made(Place::Of(instance_create_depth(self.x, self.y, 0, ObjectRef(object::obj_fart_text))));
  made.text = text;
  self.timer = cooldown;
}

bool Is(const Num& n, std::initializer_list<int> values) {
  for (int v : values)
    if (n == v) return true;
  return false;
}

// The text and push of an attacking player's body hit (the push before its
// factor 3); none found: the number 0 and no push.
void AttackEffect(const Hitter& player, Value* text, Num* push) {
  const Num c = global.character, k = global.exeCharacter, s = player.image_xscale;
  // Killers 0, 2 and 3 push twice as hard as killer 1. Facing left, with image_xscale -1, killer 0
  // gives -2, which the caller turns into -6.
  if (c == kKiller) {
    if (Is(k, {0, 2, 3})) {
      *text = Value("-2");
      *push = s * 2;
    } else if (k == 1) {
      *text = Value("-1");
      *push = s;
    }
    return;
  }
  // Two or more revivals put a survivor on the killer's side, the same rule the step uses for
  // killerSide, so the label shows a loss instead of seconds gained.
  if (player.revivalTimes >= 2) {
    if (Is(c, {kKnux, kEgg, kAmy, kSally})) {
      *text = Value("-1");
      *push = s;
    }
    return;
  }
  // Characters without a case here leave the caller's defaults, the number 0 and no push, yet the
  // hit still goes through.
  if (c == kKnux || c == kAmy) {
    *text = Value("+3s");
    *push = s * 1.5;
  } else if (c == kEgg || c == kSally) {
    *text = Value("+2s");
    *push = s;
  }
}

}  // namespace

}  // namespace game::stage

using namespace game;
using namespace game::stage;

void kwl_Object_obj_fart_dummy_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Dummy self(selfInstance);
  self.wwww = scr_text_spr(-200, -200, kLabel, Value(), Value());
  self.timer = 0;
}

void kwl_Object_obj_fart_dummy_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Dummy self(selfInstance);
  Call(kFn<"draw_self">);
  scr_text_spr(self.x - self.wwww / 2, self.y - self.sprite_height - 10, kLabel, Value(), Value());
}

void kwl_Object_obj_fart_dummy_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Dummy self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  // The cooldown returns before everything below, so the frame that shows the player's side is not
  // updated during it either.
  if (self.timer > 0) {
    self.timer -= 1;
    return;
  }
  const Hitter player(Place::Of(p));
  const Num c = global.character;
  const bool killerSide = c == kKiller || player.revivalTimes >= 2;
  self.image_index = killerSide ? 0 : 1;
  if (instance_exists(ObjectRef(stage::object::obj_tails_projectile))) {
    const Value shotId = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(stage::object::obj_tails_projectile));
    if (!IsNoone(shotId)) {
      const Shot shot(Place::Of(shotId));
      // A shot that is already breaking has had its effect and must not count again.
      if (!shot.isBreaking) {
        // The push points away from the shot: with the dummy at x 200 and the shot at 180 the sign
        // is 1, and charge gives the strength.
        const Num d = sign(self.x - shot.x);
        // For an isExe shot the damage is shown divided by 20, so 40 reads "-2"; otherwise it is
        // shown whole as seconds, so 3 reads "+3s".
        const Value text = shot.isExe ? Call(kFn<"string">, "-{0}", shot.dmg / 20)
                                      : Call(kFn<"string">, "+{0}s", shot.dmg.value());
        Hit(self, Value(d * shot.charge), text, 20);
        CallMethod(shot.destroy.value());
      }
    }
  }
  if (instance_exists(ObjectRef(stage::object::obj_exetior_stompballs)) &&
      !IsNoone(Call(kFn<"instance_place">, self.x, self.y, ObjectRef(stage::object::obj_exetior_stompballs)))) {
    Hit(self, player.image_xscale.value(), Value("-1"), 10);
  }
  if (!place_meeting(self.x, self.y, p)) return;
  Value text(0);
  Num push = 0;
  bool attacking = player.isAttacking.value().truthy();
  // The swing counts only during its first three frames; after that, touching the dummy in this
  // state does nothing.
  if (c == kAmy && player.state == kAmySwingState && player.image_index < 3) attacking = true;
  // These states hit by contact alone, without isAttacking, and return so that the same touch is
  // not also counted as an attack.
  if (killerSide && Is(player.state, {3, 4, 12}) && !Is(c, {kEgg, kAmy, kSally})) {
    Hit(self, Value(player.image_xscale * 3), Value("-1"), 20);
    return;
  }
  if (!attacking) return;
  AttackEffect(player, &text, &push);
  Hit(self, Value(push * 3), text, 20);
}

void kwl_Object_obj_fart_text_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Text self(selfInstance);
  self.text = "";
  self.color = 2659566;
  self.vel = 5;
  self.ignore = false;
  self.scale = 1;
  self.doShit = false;
}

void kwl_Object_obj_fart_text_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Text self(selfInstance);
  Call(kFn<"draw_set_font">, game::font::fnt_main);
  Call(kFn<"draw_set_halign">, 1);
  Call(kFn<"draw_set_valign">, 1);
  const Value colour = self.color.value();
  Call(kFn<"draw_text_transformed_color">, self.x, self.y, self.text.value(), self.scale, self.scale, 0, colour, colour,
       colour, colour, self.image_alpha);
}

// Rises, slowing, for 34 steps; stands for 60; then shrinks away.
void kwl_Object_obj_fart_text_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Text self(selfInstance);
  self.y -= self.vel;
  // The sine is moved from -1..1 to 0..1, so the colour swings between the two and back about
  // every 628 ms.
  self.color = Call(kFn<"merge_color">, 2659566, 347527, (sin(Clock().current_time / 100) + 1) * 0.5);
  if (!self.ignore) {
    self.vel -= 0.15;
    if (self.vel < 0) {
      // With vel at 0 the text stops climbing, about 86 px above its start. Setting ignore keeps
      // this branch from running again; otherwise each step would set the alarm back to 60 and it
      // would never fire.
      self.vel = 0;
      self.ignore = true;
      self.alarm[0] = Value(60);
    }
  }
  if (self.doShit) {
    self.y -= 0.05;
    // The distance from 1.05 doubles each step, so the shrinking speeds up: 1, 0.95, 0.85, 0.65,
    // 0.25, then -0.55, which destroys the text on the fifth step.
    self.scale -= 1.05 - self.scale;
    if (self.scale <= 0) instance_destroy(Value(double(selfInstance->i_id)));
  }
}

void kwl_Object_obj_fart_text_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Text(selfInstance).doShit = true;
}
