// The local player's character as the movement step and the collision scripts
// see it (the player physics state), and the objects and globals they reach.
#pragma once

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"
#include "game/net/net.h"

namespace game {

// The player physics state: variables of the character instance.
struct Player : kwl::View {
  using View::View;
  // Builtin instance variables.
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_blend"> image_blend{*this};
  // Speeds, floor angle and the character's parameters.
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"angle"> angle{*this};
  Field<"acc"> acc{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
  Field<"maxYSpeed"> maxYSpeed{*this};
  Field<"yAccel"> yAccel{*this};
  Field<"jumpForce"> jumpForce{*this};
  // Movement flags.
  Field<"isGrounded"> isGrounded{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"justJumped"> justJumped{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"isOnEdge"> isOnEdge{*this};
  Field<"edgeDir"> edgeDir{*this};
  Field<"canMove"> canMove{*this};
  Field<"canSpin"> canSpin{*this};
  Field<"canLookDown"> canLookDown{*this};
  Field<"canLookUp"> canLookUp{*this};
  // State, emotes and the ability.
  Field<"state"> state{*this};
  Field<"emotion"> emotion{*this};
  Field<"emotionSnd"> emotionSnd{*this};
  Field<"taunt1"> taunt1{*this};
  Field<"taunt2"> taunt2{*this};
  Field<"specialFunc"> specialFunc{*this};
  // Condition.
  Field<"isDead"> isDead{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"isBoosting"> isBoosting{*this};
  Field<"effectTime"> effectTime{*this};
  Field<"bounceTimer"> bounceTimer{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isHiding"> isHiding{*this};
  Field<"isZipline"> isZipline{*this};
  Field<"shockedTimer"> shockedTimer{*this};
  Field<"attackTimer"> attackTimer{*this};
  Field<"rings"> rings{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"chunkX"> chunkX{*this};
  Field<"chunkY"> chunkY{*this};
  Field<"chunkTimer"> chunkTimer{*this};
  // Character-specific.
  Field<"isGliding"> isGliding{*this};
  Field<"isStuck"> isStuck{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"shieldRechrage"> shieldRechrage{*this};
  Field<"shieldTimer"> shieldTimer{*this};
  Field<"isSliding"> isSliding{*this};
  Field<"dashing"> dashing{*this};
  Field<"ringsSpawn"> ringsSpawn{*this};
  Field<"attackAfter"> attackAfter{*this};
  Field<"slimeTimer"> slimeTimer{*this};
  Field<"stuckTimer"> stuckTimer{*this};
  Field<"stuckDashTimer"> stuckDashTimer{*this};
  Field<"stuckDir"> stuckDir{*this};
  Field<"dashedIntoPussy"> dashedIntoPussy{*this};
  Field<"leftPressed"> leftPressed{*this};
  Field<"rightPressed"> rightPressed{*this};
  Field<"upPressed"> upPressed{*this};
  Field<"isStomping"> isStomping{*this};
  Field<"isHJ"> isHJ{*this};
};

// A sensor object: writes reach every instance of it, reads its first instance.
struct Sensor : kwl::View {
  explicit Sensor(int32_t object) : View(kwl::Place::Target(object)) {}
  // One sensor instance (the self of a with loop over a sensor object).
  explicit Sensor(CInstance* instance) : View(instance) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"coll"> coll{*this};
  Field<"dist"> dist{*this};
};
inline const Sensor obj_player_sensorAL(object::obj_player_sensorAL);
inline const Sensor obj_player_sensorAR(object::obj_player_sensorAR);
inline const Sensor obj_player_sensorBL(object::obj_player_sensorBL);
inline const Sensor obj_player_sensorBR(object::obj_player_sensorBR);
inline const Sensor obj_player_sensorL(object::obj_player_sensorL);
inline const Sensor obj_player_sensorR(object::obj_player_sensorR);
inline const Sensor obj_player_sensorTL(object::obj_player_sensorTL);
inline const Sensor obj_player_sensorTR(object::obj_player_sensorTR);

// The network client (its view and obj_netclient) is game/net/net.h's: one
// definition for the whole game, so that every file reads the same fields.

struct Achievements : kwl::View {
  Achievements() : View(kwl::Place::Target(object::obj_achivements)) {}
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
};
inline const Achievements obj_achivements;

struct LevelController : kwl::View {
  LevelController() : View(kwl::Place::Target(object::obj_level)) {}
  Field<"hideFade"> hideFade{*this};
};
inline const LevelController obj_level;

struct PlayerWarning : kwl::View {
  PlayerWarning() : View(kwl::Place::Target(object::obj_player_warning)) {}
  Field<"moved"> moved{*this};
};
inline const PlayerWarning obj_player_warning;

// Globals of the match the movement step reads besides those of scr_globals.
struct MatchGlobals : kwl::View {
  MatchGlobals() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"net_snds"> net_snds{*this};
};
inline const MatchGlobals match;

// Scripts the physics calls, run through their script-table rows.
inline const kwl::Script scr_collision_basic("kwl_Script_scr_collision_basic");
inline const kwl::Script scr_collision_check("kwl_Script_scr_collision_check");
inline const kwl::Script scr_collision_check_top("kwl_Script_scr_collision_check_top");
inline const kwl::Script scr_collision_check_bottom("kwl_Script_scr_collision_check_bottom");
inline const kwl::Script scr_collision_check_angle("kwl_Script_scr_collision_check_angle");
inline const kwl::Script scr_collision_objects_before("kwl_Script_scr_collision_objects_before");
inline const kwl::Script scr_collision_objects_after("kwl_Script_scr_collision_objects_after");
inline const kwl::Script scr_player_hurt("kwl_Script_scr_player_hurt");
inline const kwl::Script net_sound_emit("kwl_Script_net_sound_emit");

// A sound played locally and sent to the other players, as the physics does
// (priority 0, not looped); the sound instance played.
kwl::Value PlayAndEmit(int32_t sound);

}  // namespace game

// The compiled scripts of this family (their rows in the script table).
RValue* kwl_Script_scr_move_basic(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_collision_basic(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_collision_check(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_collision_check_top(CInstance* self, CInstance* other, RValue* result, int argc,
                                           RValue** args);
RValue* kwl_Script_scr_collision_check_bottom(CInstance* self, CInstance* other, RValue* result, int argc,
                                              RValue** args);
RValue* kwl_Script_scr_collision_check_angle(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args);
