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
constexpr int32_t obj_straighten = 19, obj_straighten_point = 20, obj_camera = 34, obj_sweep_hazard = 48,
                  obj_hd_spring = 111, obj_hiding_parent = 114, obj_kaf_speedboobster = 120,
                  obj_movingspike = 195, obj_nap_iceblock = 198, obj_player_puppet = 223, obj_quickeffect = 236,
                  obj_spike = 260, obj_spring_parent = 263;
constexpr int32_t room_hideandseek2 = 9;
constexpr int32_t snd_hurt_hazard = 194, snd_spring = 197;
constexpr int32_t spr_hurt = 137, spr_shock_field = 805;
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
