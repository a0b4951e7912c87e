// The engine's one random number generator (WELL512a). Main thread only; the
// rollback session saves and restores its whole state with each frame.
#pragma once

#include <cstdint>

struct RandomState {
  uint32_t words[16];
  uint32_t index;  // 0..15
  uint32_t seed;   // last seed set, what random_get_seed reports
};

// Seeding used by random_set_seed with one argument.
void Random_SetSeed(uint32_t seed);
// Seeding used by randomize and by random_set_seed with another argument count.
uint32_t Random_Reseed(uint32_t seed);
uint32_t Random_GetSeed();

void Random_SaveState(RandomState* out);
// Returns the restored seed.
uint32_t Random_RestoreState(const RandomState* record);

uint32_t Random_NextUInt32();
// A double in [0, x).
double Random_NextDouble(double x);
// A draw modulo |n|: one word for |n| up to 2^32, two (64 bits) above; 0 (and
// no draw) when n is 0.
uint64_t Random_NextBelow(int64_t n);
