// Sounds as asset lookup and resource counts see them. Stub until the audio
// front end lands: a name table that tests fill, and no emitters.
#pragma once

#include <cstdint>
#include <vector>

int32_t Audio_Find(const char* name);
bool Audio_SoundExists(int32_t index);
// Null when there is no such sound.
const char* Audio_SoundGetName(int32_t index);
void Audio_SoundList(std::vector<int32_t>* out);
// Emitter slots in use; *highest (-1 when none) and *slots receive the highest
// used slot and the slot count.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots);
void SoundTableStub_Set(int32_t index, const char* name);
void SoundTableStub_Reset();
