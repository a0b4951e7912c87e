// The ten-place high-score table, ordered by score from high to low, and its file
// "hiscore.dat" in the save area.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kHighScorePlaces = 10;
constexpr const char* kHighScoreFile = "hiscore.dat";

// Every place gets the default name "<nobody>" and score 0; the table is not marked
// changed.
void HighScore_Clear();
// Enters (name, score) before the first place with a lower score, moving the lower
// places down and dropping the last one. False (nothing changes) when no stored
// score is lower; equal scores keep the older entry above.
bool HighScore_Add(const char* name, int32_t score);
// Place 1..10; outside that range 0 and "".
int32_t HighScore_Value(int32_t place);
const std::string& HighScore_Name(int32_t place);
// Reads the table from the file; a missing, foreign or damaged file leaves the
// places it did not reach as they were. Clears the changed mark.
void HighScore_Load();
// Writes the file when the table changed since the last load or save; a failed
// write is dropped (the previous file stays as it was).
void HighScore_Save();
bool HighScore_Changed();
// Start-up: the table with the default names.
void HighScore_ResetNames();
