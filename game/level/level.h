// The match flow around a match: character select, the level controller with
// its HUD, and the results. The assets and views these share.
#pragma once

#include <cstdint>

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"
#include "game/net/net.h"
#include "game/net/net_match.h"

namespace game::level {

namespace object {
using game::object::obj_blackfadein;
using game::object::obj_blackfadeout;
using game::object::obj_config;
using game::object::obj_lobby_icon;
using game::object::obj_level;
using game::object::obj_lobby_prolet;
using game::object::obj_playerui;
using game::object::obj_results;
using game::object::obj_results_icon;
}  // namespace object

using game::room::room_results;

namespace sound {
using game::sound::snd_tick;
using game::sound::snd_refused;
// The killer's announce sound, by killer character 0 to 3.
constexpr int32_t snd_announce[4] = {game::sound::snd_announce_0, game::sound::snd_announce_1,
                                     game::sound::snd_announce_2, game::sound::snd_announce_3};
// The results music, by result code 0 to 2.
constexpr int32_t snd_results[3] = {game::sound::snd_results_music_0, game::sound::snd_results_music_1,
                                    game::sound::snd_results_music_2};
}  // namespace sound

namespace sprite {
// The survivor sheet of the lobby icons: frame = survivor character + 1.
using game::sprite::spr_lobby_survivors;
// One portrait per killer character 0 to 3.
constexpr int32_t spr_killer_portrait[4] = {game::sprite::spr_killer_portrait_0, game::sprite::spr_killer_portrait_1,
                                            game::sprite::spr_killer_portrait_2, game::sprite::spr_killer_portrait_3};
using game::sprite::spr_black;
using game::sprite::spr_counter_digits;
// The level HUD.
using game::sprite::spr_hud_map_overlay;
using game::sprite::spr_hud_hide_overlay;
using game::sprite::spr_hud_blood_overlay;
using game::sprite::spr_hud_connection;
using game::sprite::spr_hud_clock;
using game::sprite::spr_hud_clock_hand;
using game::sprite::spr_hud_exit_banner;
// Seven frames per survivor: survivor c uses 7 (c - 1) to 7 (c - 1) + 6.
using game::sprite::spr_hud_health;
using game::sprite::spr_hud_health_redring;
// One frame per survivor (c - 1).
using game::sprite::spr_hud_revived;
using game::sprite::spr_hud_demonized;
using game::sprite::spr_hud_out_of_play;
// One frame per map id.
using game::sprite::spr_hud_card_vertical;
using game::sprite::spr_hud_card_horizontal;
using game::sprite::spr_hud_list_panel;
// Frames 0 to 5 the survivors, 6 + killer character for a killer.
using game::sprite::spr_hud_list_portrait;
// The results screen: the banner (frame = result code) and the card overlay
// (0 survivor layout, 1 type-1 layout, 2 killer layout).
using game::sprite::spr_results_banner;
using game::sprite::spr_results_card;
}  // namespace sprite

// The killer character's sprite among four, or -1 outside 0 to 3.
inline int32_t KillerPortrait(kwl::Num k) {
  for (int32_t i = 0; i < 4; ++i)
    if (k == i) return sprite::spr_killer_portrait[i];
  return -1;
}

// The variables of obj_level, in the order its Create event sets them.
struct Level : kwl::View {
  using View::View;
  Field<"state"> state{*this};
  Field<"timeFrame"> timeFrame{*this};
  Field<"clockAngle"> clockAngle{*this};
  Field<"bloodFade"> bloodFade{*this};
  Field<"hideFade"> hideFade{*this};
  Field<"titleCard"> titleCard{*this};
  Field<"cardX"> cardX{*this};
  Field<"cardY"> cardY{*this};
  Field<"depth"> depth{*this};
  Field<"drawPing"> drawPing{*this};
  Field<"alarm"> alarm{*this};
};

// What character select and the HUD read of the match's timing globals.
struct MatchGlobals : kwl::View {
  MatchGlobals() : View(kwl::Place::Global()) {}
  Field<"timeSeconds"> timeSeconds{*this};
  Field<"timeMinutes"> timeMinutes{*this};
};

// A results card (`obj_results_card`): one player's line on the results page.
struct ResultsCard : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"nick"> nick{*this};
  Field<"type"> type{*this};
  Field<"icon"> icon{*this};
  Field<"frame"> frame{*this};
  Field<"kills"> kills{*this};
  Field<"damage"> damage{*this};
  Field<"rings"> rings{*this};
  Field<"stun_time"> stun_time{*this};
  Field<"surv_time"> surv_time{*this};
  Field<"danger_time"> danger_time{*this};
  Field<"hp_restored"> hp_restored{*this};
  Field<"damage_taken"> damage_taken{*this};
  Field<"stuns"> stuns{*this};
};

// A player record of obj_netclient.players.
struct PlayerRecord : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"nickname"> nickname{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
};

// A field of a message, read with the client's reader.
inline kwl::Value Read(const kwl::Value& buffer, int type) { return buffer_read_s(buffer, type); }
// Whether a value is a number of any kind (a message field read as u8, f64, ...).
bool IsNumber(const kwl::Value& v);
// A message field that is a whole number within [low, high].
bool InRange(const kwl::Value& v, int low, int high);
// The script's arguments (buffer, id, flag) of a state handler.
struct HandlerArgs {
  kwl::Value buffer;
  kwl::Num id;
  bool flag;
};
HandlerArgs ReadHandlerArgs(int argc, RValue** args);

// In-match messages (the dispatcher's table runs them): the match clock (32)
// and the end of the match with results (133).
MatchResult OnMatchClock(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnGotoResults(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

// The map of the results, read from the message (133 and its waiting-room
// form): an id that names none of the maps keeps the map that was played.
void ReadResultsMap(const NetClient& self, const kwl::Value& buffer);

}  // namespace game::level

#define GAME_LEVEL_SCRIPT(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
GAME_LEVEL_SCRIPT(kwl_Script_net_state_charselect);
GAME_LEVEL_SCRIPT(kwl_Script_net_state_results);
GAME_LEVEL_SCRIPT(kwl_Script_anon_40_299_40_kwl_Object_obj_level_Create_0);
#undef GAME_LEVEL_SCRIPT
void kwl_Object_obj_level_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ending_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ending_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_level_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_level_Alarm_1(CInstance* self, CInstance* other);
void kwl_Object_obj_level_Alarm_2(CInstance* self, CInstance* other);
void kwl_Object_obj_level_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_spawnpoint_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_results_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_results_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_results_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_results_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_results_icon_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_results_icon_Draw_0(CInstance* self, CInstance* other);
