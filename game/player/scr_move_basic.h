// The parts of the movement step scr_move_basic, one per concern; each runs
// with the frame of kwl_Script_scr_move_basic (self: the local player's
// character).
#pragma once

#include "game/player/player.h"

namespace game::move_basic {

// Ledge balance (step 10) and ground handling (step 12).
void LedgeBalance(const Player& self);
void GroundHandling(const Player& self);
// Air control, or the jump (step 14); false when the movement step ends there.
bool AirOrJump(const Player& self);
// The dead, hurt and boosted phases (steps 5, 7, 8) and the bounce countdown
// (step 6).
void Dead(const Player& self);
void BounceCountdown(const Player& self);
void Hurt(const Player& self);
void Boost(const Player& self);
// Emotes and killer taunts (step 11).
void EmotesAndTaunts(const Player& self);

}  // namespace game::move_basic
