// The object interactions of the local player's collision pass: the ice blocks
// before the move, and after it the springs, the hurting contacts, the speed
// monitors, the straightening at walls and the hiding spots, in the pass's fixed
// order (scr_collision_objects.cpp).
#pragma once

#include "game/player/player.h"

namespace game {

// The player physics state with the variables only the object passes read.
struct Contact : Player {
  using Player::Player;
  Field<"isFlying"> isFlying{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"slideSpeed"> slideSpeed{*this};
  Field<"hp"> hp{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"invisTimer"> invisTimer{*this};
};

// The local player's instance (global player), as the steps reach it from
// inside their loops.
inline kwl::Place ThePlayer() { return kwl::Place::Of(global.player.value()); }

// Whether a stage object carries a variable: one whose Create sets none is
// left alone rather than read.
inline bool Carries(const kwl::Value& instance, const char* name) {
  return kwl::Call(kwl::kFn<"variable_instance_exists">, instance, name).truthy();
}

namespace contact {
// Object indices the passes look for.
using game::object::obj_straighten, game::object::obj_straighten_point, game::object::obj_camera,
    game::object::obj_sweep_hazard, game::object::obj_hd_spring, game::object::obj_hiding_parent,
    game::object::obj_kaf_speedboobster, game::object::obj_movingspike, game::object::obj_nap_iceblock,
    game::object::obj_player_puppet, game::object::obj_quickeffect, game::object::obj_spike,
    game::object::obj_spring_parent;
using game::room::room_hideandseek2;
using game::sound::snd_hurt_hazard, game::sound::snd_spring;
using game::sprite::spr_hurt, game::sprite::spr_shield_burst_exe;
// Messages to the match server.
constexpr int kIceBlock = 95, kSpringEcho = 96, kAward = 88, kMonitorBroken = 91, kHurtReport = 136;
}  // namespace contact

// Steps 2 and 3: a spring under a foot sensor launches a falling player.
void SpringStep(const Contact& self, bool special);
// Steps 4, 5 and 7: the terrain hazards under the player.
void SweepHazardStep(const Contact& self);
void SpikeStep(const Contact& self);
void MovingSpikeStep(const Contact& self);
// Step 6: a speed monitor broken by the player's contact.
void SpeedMonitorStep(const Contact& self);
// Step 10: the shock field; false when it ends the pass.
void ShockFieldStep(const Contact& self);

}  // namespace game
