// Sounds as the engine's asset lookup, resource counts and debug tools see them.
#pragma once

#include <cstdint>
#include <vector>

// The sound id of a name, -1 when none (quiet: asset lookups ask every kind).
int32_t Audio_Find(const char* name);
// Whether an id names a sound or a voice.
bool Audio_SoundExists(int32_t id);
// "<undefined>" when there is no such sound.
const char* Audio_SoundGetName(int32_t id);
// Grows the vector to at least the sound count and writes the ids in front.
void Audio_SoundList(std::vector<int32_t>* out);
// Active emitters; *highest (-1 when none) and *slots receive the highest
// existing emitter index and the emitter table size (untouched when refused).
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots);
