// Registration of every builtin family in the fixed order, called by the
// game-data pre-scan once the game header is known.
#pragma once

void InitKwLFunctions();
