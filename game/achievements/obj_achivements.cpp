// obj_achivements: the achievements object's events and its methods (show, load,
// save). One persistent instance holds the record for the whole run; its
// per-match counters start again in every room.
#include <string>

#include "game/achievements/achievements.h"
#include "game/globals/save_files.h"
#include "runtime/script/arguments.h"

using namespace kwl;
using game::achievements::Achievements;

RValue* kwl_Script_anon_40_336_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_443_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args);
RValue* kwl_Script_anon_40_1742_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                        RValue* result, int argc, RValue** args);

namespace game::achievements {

namespace {

using game::sound::snd_achievement;

struct Counter {
  const Var& name;
  Value reset;
};

}  // namespace

void ResetMatchCounters(const Achievements& self) {
  const Counter counters[] = {
      {kVar<"revivals">, 0},         {kVar<"revivalLast">, false},   {kVar<"demonLast">, false},
      {kVar<"stunnedExe">, 0},       {kVar<"wasHurt">, false},       {kVar<"healthRestore">, 0},
      {kVar<"rHeals">, 0},           {kVar<"rHealPlayer">, -1},      {kVar<"rPlayersEscaped">, 0},
      {kVar<"rDemonKills">, 0},      {kVar<"rEggTrack">, 0},         {kVar<"rExeEggTrack">, 0},
      {kVar<"rAmyStuns">, 0},        {kVar<"rExeAmyHits">, 0},       {kVar<"rSallyShield">, 0},
      {kVar<"rBlackRings">, 0},      {kVar<"rShardsCollected">, 0},  {kVar<"rUsedClone">, false},
      {kVar<"rShockwave">, 0},       {kVar<"rChaosDash">, 0},        {kVar<"rExeInvis">, false},
      {kVar<"rUpper">, 0},
  };
  for (const Counter& c : counters) {
    Value value = c.reset;
    self.place().Set(c.name, &value);
  }
}

}  // namespace game::achievements

// show(): the pop-up slides out with the achievement sound and stays 240 steps.
RValue* kwl_Script_anon_40_336_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  Call(kFn<"audio_play_sound">, SoundRef(game::achievements::snd_achievement), 0, false);
  Achievements(self).boxSide = true;
  Call(kFn<"alarm_set">, 2, 240);
  return result;
}

// load(path): reads an achievements file; raises when it is missing or damaged,
// leaving the record as it was.
RValue* kwl_Script_anon_40_443_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                       RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const std::string path = argc > 0 && RValue_Kind(args[0]) == VALUE_STRING ? QkGetString(args[0], 0) : "";
  std::string error;
  if (!game::achievements::LoadAchievements(Achievements(self), path.c_str(), &error)) {
    Call(kFn<"show_error">, ("Achievements: " + error).c_str(), false);
  }
  return result;
}

// save(): writes the record and keeps the previous file as the backup; a failure
// is shown, never raised.
RValue* kwl_Script_anon_40_1742_40_kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other,
                                                                        RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::achievements::SaveAchievements(Achievements(self));
  return result;
}

void kwl_Object_obj_achivements_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Achievements record(self);
  game::achievements::SetDefaults(record);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  record.show = MethodOf(kwl_Script_anon_40_336_40_kwl_Object_obj_achivements_Create_0, object);
  record.load = MethodOf(kwl_Script_anon_40_443_40_kwl_Object_obj_achivements_Create_0, object);
  record.save = MethodOf(kwl_Script_anon_40_1742_40_kwl_Object_obj_achivements_Create_0, object);
  game::achievements::RecoverAchievements(record);
  record.boxX = 0;
  record.boxSide = false;
  game::achievements::ResetMatchCounters(record);
}

// Game End: the record is saved as the game closes; whatever the save itself
// does not catch is shown the same way.
void kwl_Object_obj_achivements_Other_3(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  game::RunOrReport(game::achievements::kSaveFailed,
                    [&] { game::achievements::SaveAchievements(Achievements(self)); });
}

// Room Start: the per-match counters start again; the pop-up, the running
// alarms and the record are left alone.
void kwl_Object_obj_achivements_Other_4(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  game::achievements::ResetMatchCounters(Achievements(self));
}
