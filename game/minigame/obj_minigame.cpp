// obj_minigame: the host of the waiting room's minigame. It starts a game on
// the action key, spawns the hazards and calls the boss, scrolls the
// background, ends the game when a hazard calls its method `dead`, and keeps
// the best score in the 4-byte file "hiscore" of the save area.
#include "game/globals/globals.h"
#include "game/minigame/minigame.h"
#include "runtime/script/exception.h"

using namespace kwl;

RValue* kwl_Script_anon_40_405_40_kwl_Object_obj_minigame_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_919_40_kwl_Object_obj_minigame_Create_0(CInstance* self, CInstance* other,
                                                                     RValue* result, int argc, RValue** args);

namespace game::minigame {

namespace {

constexpr int kBossEvery = 5000;  // score since `last` that calls a boss
constexpr int kSpawnX = 496;
constexpr int kGameOverDelay = 120;

const Script scr_play_music("kwl_Script_scr_play_music");
const Script scr_stop_music("kwl_Script_scr_stop_music");

struct SaveArea : View {
  SaveArea() : View(Place::Builtins()) {}
  Field<"game_save_id"> game_save_id{*this};
};

struct WaitingScreen : View {
  WaitingScreen() : View(Place::Target(object::obj_menu_waiting)) {}
  Field<"chatMode"> chatMode{*this};
  Field<"voteKick"> voteKick{*this};
};

Value HiscorePath() { return Call(kFn<"string">, "{0}/hiscore", SaveArea().game_save_id.value()); }

// The best score as an unsigned 32-bit little-endian number, alone in its file.
// The buffer goes whatever the writing raises (the caller may drop the error).
void SaveHiscore(const Host& self, const Value& path) {
  const Value b = Call(kFn<"buffer_create">, 4, 0 /* buffer_fixed */, 1);
  struct Deleted {
    const Value& buffer;
    bool done = false;
    ~Deleted() {
      if (!done && Call(kFn<"buffer_exists">, buffer).truthy()) Call(kFn<"buffer_delete">, buffer);
    }
  } deleted{b};
  Call(kFn<"buffer_write">, b, 5 /* u32 */, self.hiscore.value());
  Call(kFn<"buffer_save">, b, path);
  deleted.done = true;
  Call(kFn<"buffer_delete">, b);
}

// A missing, unreadable or short file leaves the best score at 0, silently.
void LoadHiscore(const Host& self) {
  Value b;
  try {
    const Value path = HiscorePath();
    if (!Call(kFn<"file_exists">, path).truthy()) return;
    b = Call(kFn<"buffer_load">, path);
    self.hiscore = Call(kFn<"buffer_read">, b, 5 /* u32 */);
    Call(kFn<"buffer_delete">, b);
  } catch (QkKwLException& e) {
    RValue_Free(&e.value);
    // The buffer of a short file is not left behind.
    if (Call(kFn<"is_numeric">, b).truthy() && Call(kFn<"buffer_exists">, b).truthy()) Call(kFn<"buffer_delete">, b);
  }
}

void SpawnHazard(const Host& self) {
  const bool withBoss = bool(self.boss);
  const Num r = Call(kFn<"random_range">, 0, 4).num();
  const bool breakable = withBoss ? r > 1 : r <= 1;
  Call(kFn<"instance_create_layer">, kSpawnX, Call(kFn<"random_range">, 34, 115), "Minigame",
       ObjectRef(breakable ? object::obj_asteroid_breakable : object::obj_asteroid));
  const Value factor = withBoss ? Call(kFn<"random_range">, 3, 5) : Call(kFn<"random_range">, 1, 3);
  self.interval = factor.num() * (60 - self.elapsed);
  if (self.elapsed < 50) self.elapsed += 0.5;
}

}  // namespace

void CallHostDead() { CallMethod(obj_minigame.dead.value()); }

void CountDownAlarm(const Field<"alarm">& alarm, int slot) {
  const Num value = alarm[slot].value().num();
  if (value.real() >= 0) alarm[slot] = Value(value.real() - 1);
}

}  // namespace game::minigame

using namespace game::minigame;

void kwl_Object_obj_minigame_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  self.show = false;
  self.layer = Call(kFn<"layer_get_id">, "UI");
  self.ingame = false;
  self.firstGray = true;
  self.boss = false;
  self.last = 0;
  self.cscore = 0;
  self.hiscore = 0;
  self.off = 0;
  self.elapsed = 0;
  self.interval = Call(kFn<"random_range">, 1, 3).num() * (60 - self.elapsed);
  LoadHiscore(self);
  QkObjectBase* bound = reinterpret_cast<QkObjectBase*>(selfInstance);
  self.activate = MethodOf(kwl_Script_anon_40_405_40_kwl_Object_obj_minigame_Create_0, bound);
  self.dead = MethodOf(kwl_Script_anon_40_919_40_kwl_Object_obj_minigame_Create_0, bound);
}

// activate(): a new game. Hazards of the last game went at its end; its boss
// and shots go now (the boss's clean-up runs).
RValue* kwl_Script_anon_40_405_40_kwl_Object_obj_minigame_Create_0(CInstance* selfInstance, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  self.boss = false;
  instance_destroy(ObjectRef(object::obj_durazezo_eggy2));
  instance_destroy(ObjectRef(object::obj_durazezo_eggy));
  self.cscore = 0;
  self.last = 0;
  self.alarm[2] = Value(kGameOverDelay);
  self.layer = Call(kFn<"layer_get_id">, "Minigame2");
  self.firstGray = true;
  self.off = 0;
  self.elapsed = 0;
  self.interval = Call(kFn<"random_range">, 1, 3).num() * (60 - self.elapsed);
  scr_play_music(SoundRef(sound::snd_minigame_music));
  obj_durazezo.x = 20;
  obj_durazezo.y = 68;
  obj_durazezo.alarm[0] = Value(10);
  Call(kFn<"layer_set_visible">, "Minigame", true);
  Call(kFn<"layer_set_visible">, "Minigame2", true);
  self.ingame = true;
  return result;
}

// dead(): game over. The player falls for the delay while the game runs on.
RValue* kwl_Script_anon_40_919_40_kwl_Object_obj_minigame_Create_0(CInstance* selfInstance, CInstance* other,
                                                                     RValue* result, int, RValue**) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  audio_play_sound(SoundRef(sound::snd_burn), 0, false);
  scr_stop_music();
  if (self.cscore > self.hiscore) {
    self.hiscore = self.cscore;
    SaveHiscore(self, "hiscore");
  }
  self.firstGray = false;
  obj_durazezo.vspeed = -4;
  obj_durazezo.dead = true;
  self.alarm[0] = Value(kGameOverDelay);
  return result;
}

void kwl_Object_obj_minigame_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  CountDownAlarm(self.alarm, 1);
  CountDownAlarm(self.alarm, 2);
  const WaitingScreen screen;
  if (screen.chatMode) return;
  if (screen.voteKick) return;
  if (self.cscore - self.last >= kBossEvery && !self.boss) {
    Call(kFn<"instance_create_layer">, self.x.value(), self.y.value(), "Minigame", ObjectRef(object::obj_durazezo_eggy));
  }
  if (!self.ingame) {
    if (!keyboard_check_pressed(game::global.KeyA)) return;
    CallMethod(self.activate.value());
  }
  self.interval -= 1;
  if (self.interval <= 0) SpawnHazard(self);
  if (!obj_durazezo.dead) {
    self.off -= 1 + self.elapsed / 10;
    if (self.off <= -512) self.off += 512;
  }
}

// End of the game-over delay: back to idle, the hazards cleared.
void kwl_Object_obj_minigame_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  Call(kFn<"layer_set_visible">, "Minigame", false);
  Call(kFn<"layer_set_visible">, "Minigame2", false);
  self.layer = Call(kFn<"layer_get_id">, "UI");
  obj_durazezo.hspeed = 0;
  obj_durazezo.vspeed = 0;
  obj_durazezo.dead = false;
  self.ingame = false;
  instance_destroy(ObjectRef(object::obj_asteroid));
  instance_destroy(ObjectRef(object::obj_asteroid_breakable));
  scr_play_music(SoundRef(sound::snd_waiting_music));
}

// Room End: a new best score of a game left half-way is kept too.
void kwl_Object_obj_minigame_Other_5(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Host self(selfInstance);
  if (!(self.cscore > self.hiscore)) return;
  self.hiscore = self.cscore;
  try {
    SaveHiscore(self, HiscorePath());
  } catch (QkKwLException& e) {
    RValue_Free(&e.value);
  }
}
