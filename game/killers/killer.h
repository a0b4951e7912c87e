// The four killers: the killer index (global.exeCharacter, a puppet's
// exeCharacter) names the killer object, its animations, its cry and its taunts.
// The locally played killers share the player record of the survivors, with
// their own speeds, abilities and companions.
#pragma once

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"
#include "game/player/player.h"

namespace game::killer {

// Killer objects by killer index: exe, chaos, exetior, exeller.
constexpr int32_t kObjects[4] = {object::obj_exe, object::obj_chaos, object::obj_exetior, object::obj_exeller};

// Objects the killers create or touch.
using game::object::obj_camera;
using game::object::obj_exe_indicator;
using game::object::obj_exe_sprindicator;
using game::object::obj_exeller_indicator_up;
using game::object::obj_exeller_indicator_down;
using game::object::obj_exeller_indicator;
using game::object::obj_exespawn;  // its instances are the start positions
using game::object::obj_exetior_indicator;
using game::object::obj_player_puppet;
using game::object::obj_surv_indicator;
using game::object::obj_unlockables;

// The three killers built on the shared events (chaos has its own).
enum class Kind { Exe, Exeller, Exetior };

}  // namespace game::killer

namespace game {

// A killer as its own events see it: the player physics state with the
// killer's status, timers and per-killer variables.
struct Killer : Player {
  using Player::Player;
  Field<"hp"> hp{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"isSlow"> isSlow{*this};
  Field<"won"> won{*this};
  Field<"lost"> lost{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"attackSpeed"> attackSpeed{*this};
  Field<"shards"> shards{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
  Field<"alarm"> alarm{*this};
  Field<"image_number"> image_number{*this};
  // exeller
  Field<"clones"> clones{*this};
  Field<"cloneCount"> cloneCount{*this};
  Field<"cloneTimer"> cloneTimer{*this};
  Field<"lostState"> lostState{*this};
  // exetior and chaos
  Field<"prevGrounded"> prevGrounded{*this};
  Field<"justLanded"> justLanded{*this};
  Field<"canSpawnRings"> canSpawnRings{*this};
  Field<"bringTimer"> bringTimer{*this};
  // chaos
  Field<"dashDirX"> dashDirX{*this};
  Field<"dashDirY"> dashDirY{*this};
  Field<"slimeAnim"> slimeAnim{*this};
  Field<"canSpinDash"> canSpinDash{*this};
};

namespace killer {

// Creates the object at the killer's position with depth 0, the result dropped.
void CreateCompanion(const Killer& self, int32_t object);
// The eight collision sensors, in the order every player makes them.
void CreateSensors(const Killer& self);
// Whether the local player owns the taunt: trades of the unlockables.
bool OwnsTaunt(const char* id);

// The record's Create event and the end of a slow (alarm 4).
void Create(CInstance* self, Kind kind);
void EndSlow(CInstance* self, Kind kind);
// The Step event: movement or stun, the end-of-match freeze, the collision
// pass, the contact with survivor puppets and the protection countdown.
void Step(CInstance* self, Kind kind);
// The step's slow-down while stunned (flags off, speeds towards 0, hurttime).
void Stunned(const Killer& self);
// The contact test against the puppets the killer overlaps: bounces off
// jumping or spinning survivors, and the camera shake of a contact.
void ContactWithSurvivors(const Killer& self);

// The end step: the animation state from the step's flags.
void EndStep(CInstance* self, Kind kind);
// The pre-draw: sprite, playback rate and frame rules of the state; chaos's own.
void PreDraw(CInstance* self, Kind kind);
void ChaosPreDraw(CInstance* self);
// The animation end: the idle loop and the held emotes.
void AnimationEnd(CInstance* self, Kind kind);
// The Draw event (`drops`: chaos's water drops in the trail) and the Draw GUI
// event (the slowed marker) of every killer.
void Draw(CInstance* self, bool drops);
void DrawGui(CInstance* self);

}  // namespace killer

}  // namespace game

RValue* kwl_GlobalScript_scr_exe(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_player_getexe(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_exe_checkwin(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_exe_stunsound(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_exetior_special(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_exetior_special(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args);

// The killer objects' events (rows of the script table).
void kwl_Object_obj_exe_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_exe_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_chaos_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_exespawn_Create_0(CInstance* self, CInstance* other);
// exetior's stomp balls and its survivor pointer.
void kwl_Object_obj_exetior_stompballs_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_stompballs_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_stompballs_CleanUp_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_indicator_Create_0(CInstance* self, CInstance* other);
