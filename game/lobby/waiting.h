// The waiting screen of a client held back while a round runs: its controller
// obj_menu_waiting (the roster of the running round, its clock, a chat line)
// and the kick selector obj_menu_waitkick that the server may open on it. The
// minigame host obj_minigame shares the screen.
#pragma once

#include <cstdint>

#include "game/lobby/lobby.h"

namespace game::waiting {

// The waiting screen's variables, in the order its Create event sets them.
struct Waiting : kwl::View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"draw_clock"> draw_clock{*this};
  Field<"time_minutes"> time_minutes{*this};
  Field<"time_seconds"> time_seconds{*this};
  Field<"clockAngle"> clockAngle{*this};
  Field<"timeFrame"> timeFrame{*this};
  Field<"players"> players{*this};
  Field<"chat"> chat{*this};
  Field<"chatMsg"> chatMsg{*this};
  Field<"chatMode"> chatMode{*this};
  Field<"voteKick"> voteKick{*this};
};

// A record of the waiting screen's `players` (made by the pending state).
struct Record : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"scale"> scale{*this};
  Field<"icon"> icon{*this};
  Field<"nickname"> nickname{*this};
  Field<"exe"> exe{*this};
  Field<"char"> chr{*this};
};

// What the waiting screen reads of the minigame host.
struct Minigame : kwl::View {
  using View::View;
  Field<"show"> show{*this};
  Field<"ingame"> ingame{*this};
};

namespace object {
using game::object::obj_menu_waitkick;
using game::object::obj_minigame;
using game::object::obj_menu_waiting;
}  // namespace object

namespace sprite {
using game::sprite::spr_counter_digits;
using game::sprite::spr_lobby_survivors;
using game::sprite::spr_killer_portrait_0;  // then one per killer character, 0 to 3
using game::sprite::spr_lobby_icons;
using game::sprite::spr_hud_clock;
using game::sprite::spr_hud_clock_hand;
using game::sprite::spr_lobby_banner_selector;
using game::sprite::spr_lobby_chatbox;
using game::sprite::spr_selection_marker;
using game::sprite::spr_waiting_screen;
using game::sprite::spr_waiting_refused;
}  // namespace sprite

namespace sound {
using game::sound::snd_waiting_music;
using game::sound::snd_minigame_music;
}  // namespace sound

// The icon value by which a record of the running round is shown as its character.
constexpr int kInMatchIcon = 19954;

// The first instance of each, as `obj_minigame.show` reads it.
inline const Minigame obj_minigame{kwl::Place::Target(object::obj_minigame)};

}  // namespace game::waiting
