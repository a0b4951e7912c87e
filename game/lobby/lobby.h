// The lobby: its controller obj_lobby, the roster of other players (records in
// the network client's `players`, one icon each), the chat log with its word
// filter, and the handlers of the lobby's and the map vote's server messages.
#pragma once

#include <cstdint>

#include "game/net/net.h"

namespace game::lobby {

// The lobby controller's variables, in the order its Create event sets them.
struct Lobby : kwl::View {
  using View::View;
  Field<"playerCnt"> playerCnt{*this};
  Field<"countdown"> countdown{*this};
  Field<"isCounting"> isCounting{*this};
  Field<"isReady"> isReady{*this};
  Field<"state"> state{*this};
  Field<"nextMap"> nextMap{*this};
  Field<"fade"> fade{*this};
  Field<"countScale"> countScale{*this};
  Field<"chat"> chat{*this};
  Field<"chatMsg"> chatMsg{*this};
  Field<"chatMode"> chatMode{*this};
  Field<"charIndex"> charIndex{*this};
  Field<"chars"> chars{*this};
  Field<"map1"> map1{*this};
  Field<"map2"> map2{*this};
  Field<"map3"> map3{*this};
  Field<"mapOff"> mapOff{*this};
  Field<"map1Votes"> map1Votes{*this};
  Field<"map2Votes"> map2Votes{*this};
  Field<"map3Votes"> map3Votes{*this};
  Field<"mapChose"> mapChose{*this};
  Field<"mapFade"> mapFade{*this};
  Field<"mapChosen"> mapChosen{*this};
  Field<"voteTimer"> voteTimer{*this};
  Field<"canUse"> canUse{*this};
  Field<"charTimer"> charTimer{*this};
  Field<"voteKick"> voteKick{*this};
};

// The lobby controller's states (it only moves forward).
namespace lobby_state {
constexpr int kGathering = 0, kVote = 1, kCharSelect = 2, kLeaving = 3;
}  // namespace lobby_state

// A player record in the network client's `players` (the local player has none).
struct Record : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"nickname"> nickname{*this};
  Field<"pending"> pending{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"isReady"> isReady{*this};
  Field<"isAlive"> isAlive{*this};
  Field<"hasEscaped"> hasEscaped{*this};
  Field<"icon"> icon{*this};
  Field<"pet"> pet{*this};
};

// The variables of a lobby icon that the roster and the handlers set.
struct Icon : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"nickname"> nickname{*this};
  Field<"isReady"> isReady{*this};
  Field<"aY"> aY{*this};
  Field<"hidden"> hidden{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

namespace object {
using game::object::obj_blackfadeout;
using game::object::obj_lobby_icon;
using game::object::obj_lobby_prolet;
using game::object::obj_lobby_votekick;
using game::object::obj_lobby_blood;
using game::object::obj_lobby_decor;
using game::object::obj_lobby_white;
}  // namespace object

namespace sound {
using game::sound::snd_charselect_music;
using game::sound::snd_tick;
using game::sound::snd_hurt;
using game::sound::snd_chat;
using game::sound::snd_lobby_cursor;
using game::sound::snd_lobby_vote;
using game::sound::snd_ready;
using game::sound::snd_ring;
}  // namespace sound

namespace sprite {
using game::sprite::spr_lobby_killer_placeholder;
using game::sprite::spr_lobby_survivors;
}  // namespace sprite

// How many other players the lobby screen has room for (one row of icons).
constexpr int kIconsShown = 6;
// A session has at most the match server's 64 places: the local player and 63
// others. A roster keeps no more, whatever a server sends.
constexpr int kSessionPlaces = 64;
// Whether a roster map may take a record for `nid`: a player it holds already,
// or a new one while it has room. The first player turned away while it is
// full is logged (`what` names the roster) and `told` set; the rest go quietly
// until it has room again.
bool RosterTakes(const kwl::Value& roster, const kwl::Value& nid, const char* what, bool* told);
// The number of maps in the registry (map ids 0 to 20).
constexpr int kMaps = 21;

inline const kwl::Script lobby_player_joined("kwl_Script_lobby_player_joined");
inline const kwl::Script lobby_add_message("kwl_Script_lobby_add_message");
inline const kwl::Script scr_chat_filter("kwl_Script_scr_chat_filter");
inline const kwl::Script scr_play_music("kwl_Script_scr_play_music");

// The lobby's console lines: "lobby: " and the parts, concatenated.
template <class... A>
void Log(const A&... parts) {
  kwl::Call(kwl::kFn<"show_debug_message">, kwl::Call(kwl::kFn<"string_concat">, "lobby: ", parts...));
}

// Whether a value is there: a field read from a message cut short is undefined,
// a variable that no event has set yet is unset.
inline bool Arrived(const kwl::Value& v) { return v.kindOf() != VALUE_UNDEFINED && v.kindOf() != VALUE_UNSET; }

// A record of the network client's `players`, when it holds one for `nid` (a
// value that is not a struct came from a bad message and counts as none).
bool FindRecord(const NetClient& client, const kwl::Value& nid, kwl::Value* record);

// The handler's three record literals, made by their constructors: a joined
// player's record (character, exeCharacter, pet), a listed player's record and
// the local player's entry.
kwl::Value JoinedRecord(const kwl::Value& character, const kwl::Value& exeCharacter, const kwl::Value& pet);
kwl::Value ListedRecord(const kwl::Value& nid, const kwl::Value& nickname, const kwl::Value& character,
                        const kwl::Value& exeCharacter, const kwl::Value& ready, const kwl::Value& icon,
                        const kwl::Value& pet);
kwl::Value LocalEntry(const kwl::Value& nid, const kwl::Value& nickname);

// The end of the vote (message 7), shared by the lobby and vote handlers; the
// lobby's form leaves the globals `character` and `exeCharacter` as they are
// unless the local player is the killer.
enum class MapChosenFrom { kLobby, kVote };
void MapChosen(const NetClient& client, const kwl::Value& buffer, MapChosenFrom from);

// Shows the map's picture on a map backdrop (its setZone), when the backdrop has one.
void ShowZone(CInstance* backdrop, const kwl::Value& map);

// Hides a layer of the current room by name; a room without it is left alone.
void HideLayer(const char* name);

}  // namespace game::lobby

// The compiled scripts of the lobby.
#define GAME_LOBBY_SCRIPT(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
GAME_LOBBY_SCRIPT(kwl_Script_lobby_player_joined);
GAME_LOBBY_SCRIPT(kwl_Script_lobby_player_left);
GAME_LOBBY_SCRIPT(kwl_Script_lobby_add_message);
GAME_LOBBY_SCRIPT(kwl_Script_scr_chat_filter);
GAME_LOBBY_SCRIPT(kwl_Script_net_state_lobby);
GAME_LOBBY_SCRIPT(kwl_Script_net_state_vote);
GAME_LOBBY_SCRIPT(kwl_Script____struct___40_40_net_state_lobby_40_net_state_lobby);
GAME_LOBBY_SCRIPT(kwl_Script____struct___41_40_net_state_lobby_40_net_state_lobby);
GAME_LOBBY_SCRIPT(kwl_Script____struct___42_40_net_state_lobby_40_net_state_lobby);
#undef GAME_LOBBY_SCRIPT
