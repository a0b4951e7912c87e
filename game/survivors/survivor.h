// The six survivor objects share one design: the same start state, the same
// step (movement or shock, collision, harm, the touch of a demonized player)
// with a few per-character differences, named here by character.
#pragma once

#include "game/player/player.h"

namespace game {

// A survivor as its own events see it: the player physics state and the
// survivor's condition, abilities and reports.
struct Survivor : Player {
  using Player::Player;
  Field<"hp"> hp{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"deadTimer"> deadTimer{*this};
  Field<"deadColor"> deadColor{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"shards"> shards{*this};
  Field<"isFlying"> isFlying{*this};
  Field<"isSlow"> isSlow{*this};
  // Per-character ability state.
  Field<"hjumpTimer"> hjumpTimer{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"isColliding"> isColliding{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"flyTimeout"> flyTimeout{*this};
  Field<"dashTimer"> dashTimer{*this};
  Field<"djumpRecharge"> djumpRecharge{*this};
  Field<"trackerRecharge"> trackerRecharge{*this};
  Field<"glideTimeout"> glideTimeout{*this};
  Field<"glide_xspd"> glide_xspd{*this};
  Field<"slideSpeed"> slideSpeed{*this};
  Field<"flyGrv"> flyGrv{*this};
  Field<"attackCharge"> attackCharge{*this};
  Field<"attackKDir"> attackKDir{*this};
  Field<"recoil"> recoil{*this};
};

// A remote player's puppet as the touch scan reads it.
struct RemotePlayer : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"slimeMode"> slimeMode{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"master_id"> master_id{*this};
};

// The survivor's revival puppet.
struct RevivalPuppet : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
};

namespace survivor {

enum class Kind { Amy, Cream, Egg, Knux, Sally, Tails };

// The Create event: every variable at its start value, the revival puppet, the
// tail (tails) and the eight collision sensors.
void Create(CInstance* self, Kind kind);
// The Step event: movement or shock, collision, the harm-side blocks and the
// touch scan.
void Step(CInstance* self, Kind kind);
// The End Step event: the animation state of the frame.
void EndStep(CInstance* self, Kind kind);
// The pre-draw event: the state's sprite, playback rate and frame rules.
void PreDraw(CInstance* self, Kind kind);
// The Draw event: the after-images, the character in its palette, and the
// character's own extra sprite.
void Draw(CInstance* self, Kind kind);
// The Draw GUI event: health gauge, slow marker and the local ring count.
void DrawGui(CInstance* self, Kind kind);
// The Animation End event: idle repeats its last frames, an emote replays
// while its key is held and otherwise ends.
void AnimationEnd(CInstance* self, Kind kind);
// Alarm 4: the end of a slow, the character's own speeds back.
void SlowEnd(CInstance* self, Kind kind);

}  // namespace survivor

}  // namespace game

// The survivor objects' events (rows of the script table).
void kwl_Object_obj_amy_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_amy_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_cream_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_egg_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_knux_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_sally_Alarm_4(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Other_7(CInstance* self, CInstance* other);
void kwl_Object_obj_tails_Alarm_4(CInstance* self, CInstance* other);

// The survivor table (top-level code of its script file) and its lookup.
RValue* kwl_GlobalScript_scr_survivors(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_player_get(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// Hits and deaths of the local player.
RValue* kwl_GlobalScript_scr_player_hurt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_player_hurt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_player_instakill(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

// The revival indicator's events and the revival script of the puppets' end step.
void kwl_Object_obj_revival_puppet_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_revival_puppet_Step_2(CInstance* self, CInstance* other);
RValue* kwl_GlobalScript_scr_survivor_revive(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_survivor_revive(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
