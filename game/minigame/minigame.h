// The waiting room's minigame: its host obj_minigame (state, score and the
// best score's file), the player obj_durazezo, the asteroids, the boss with
// its shots and dust, the afterimages, and the blue sphere. Every piece
// addresses the others by object, so the room holds one host and one player.
#pragma once

#include <cstdint>

#include "game/lobby/waiting.h"

namespace game::minigame {

namespace object {
using game::object::obj_asteroid;
using game::object::obj_asteroid_breakable;
using game::object::obj_asteroid_part;
using game::object::obj_bluespheres_sphere;
using game::object::obj_durazezo;
using game::object::obj_durazezo_eggy;
using game::object::obj_durazezo_eggy2;
using game::object::obj_durazezo_fade;
using game::object::obj_durazezo_pil;
using game::object::obj_minigame;
using game::object::obj_menu_waiting;
}  // namespace object

namespace sprite {
using game::sprite::spr_minigame_background;
using game::sprite::spr_minigame_gauge;
using game::sprite::spr_minigame_prompt;  // frame 0: start prompt; 1: the breakable hint
using game::sprite::spr_asteroid;
using game::sprite::spr_asteroid_breakable;
using game::sprite::spr_asteroid_part;
using game::sprite::spr_durazezo;
using game::sprite::spr_durazezo_attack;
using game::sprite::spr_durazezo_dead;
using game::sprite::spr_durazezo_eggy;
using game::sprite::spr_durazezo_eggy2;
using game::sprite::spr_durazezo_pil;
using game::sprite::spr_bluespheres_sphere;
using game::sprite::spr_durazezo_combo;
}  // namespace sprite

// The data file has tones only; the minigame borrows those of the same role.
namespace sound {
using game::sound::snd_waiting_music;
using game::sound::snd_minigame_music;
using game::sound::snd_burn;    // a hurt cue
using game::sound::snd_hit;     // the boss hit, also an asteroid smashed
using game::sound::snd_attack;  // a swing
using game::sound::snd_shot;    // a shot fired
}  // namespace sound

// The host's state as the hazards, the player and the boss share it.
struct Host : waiting::Minigame {
  using Minigame::Minigame;
  Field<"layer"> layer{*this};
  Field<"firstGray"> firstGray{*this};
  Field<"boss"> boss{*this};
  Field<"last"> last{*this};
  Field<"cscore"> cscore{*this};
  Field<"hiscore"> hiscore{*this};
  Field<"off"> off{*this};
  Field<"elapsed"> elapsed{*this};
  Field<"interval"> interval{*this};
  Field<"activate"> activate{*this};
  Field<"dead"> dead{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The player figure.
struct Player : kwl::View {
  using View::View;
  Field<"dead"> dead{*this};
  Field<"row"> row{*this};
  Field<"xspd"> xspd{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hspeed"> hspeed{*this};
  Field<"vspeed"> vspeed{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
};

// The boss.
struct Boss : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"alarm"> alarm{*this};
  Field<"side"> side{*this};
  Field<"shooting"> shooting{*this};
  Field<"moved"> moved{*this};
  Field<"hp"> hp{*this};
  Field<"hit"> hit{*this};
  Field<"cantattack"> cantattack{*this};
  Field<"dead"> dead{*this};
  Field<"yspd"> yspd{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"sprite_width"> sprite_width{*this};
};

// The host and the player as every piece reads them: the first live instance,
// the script's "Unable to find any instance" error when there is none.
inline const Host obj_minigame{kwl::Place::Target(object::obj_minigame)};
inline const Player obj_durazezo{kwl::Place::Target(object::obj_durazezo)};

// Game over: the host's method `dead`, run with the host as self.
void CallHostDead();

// Counts an alarm slot down as the runtime does for an object with that
// Alarm event (to -1, and stopping there). The data file gives the host and
// the player no empty Alarm events for the slots they only use as timers.
void CountDownAlarm(const kwl::Field<"alarm">& alarm, int slot);

}  // namespace game::minigame
