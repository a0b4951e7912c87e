// The game's sounds and audio groups: the SOND, AGRP and AUDO chunks of the game
// data (read before the library starts, which accepts them then), the audio-group
// files that scripts load, and the pending pass that hands those files over.
#pragma once

#include <cstddef>
#include <cstdint>

// Each takes the chunk body inside the game data image; offsets in the body count
// from the image's start. A record that points outside the image is reported and
// handed over as a missing one, keeping the numbering.
bool SOND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize);
bool AGRP_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize);
bool AUDO_Load(const uint8_t* chunk, uint32_t length, const uint8_t* image, size_t imageSize);

// Reads an audio group's file and hands it to the library; false for group 0, a
// group that does not exist or is not unloaded, or a file that cannot be read.
bool Audio_GroupLoad(int32_t group);
// Hands every read group file to the library (frame tick and Audio_GroupLoad).
void Audio_ProcessGroupFiles();
// Frees every sound and audio group of the game (between two games).
void Audio_FreeGameSounds();
