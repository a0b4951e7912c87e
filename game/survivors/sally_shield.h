// Survivor 6's raised shield stopping a hit, whether a killer's script hurts
// the local player (scr_player_hurt) or a puppet's attack touches it.
#pragma once

#include "game/survivors/survivor.h"

namespace game::survivor {

// A save at low health: the second in a match, outside the fart room, unlocks
// achievement 32 with its 75 coins.
void CountLowShieldSave();

// The shield's sound and its break where the player stands (the demon form's
// after two revivals), here and on the other clients.
void ShieldEffect(const Player& player);

}  // namespace game::survivor
