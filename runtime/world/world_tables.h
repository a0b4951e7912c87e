// The world's asset tables read from the game data (backgrounds, paths, time
// lines), emptied together before a game data file is read.
#pragma once

void World_ResetAssetTables();
