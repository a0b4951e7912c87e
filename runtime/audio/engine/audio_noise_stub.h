// Stub until voices land: the part of a voice that emitters and buses use (its
// active flag, its voice slot and its emitter link) and the library's table of
// AL source ids by voice slot.
#pragma once

#include <cstdint>
#include <vector>

class AudioEmitter;

struct AudioNoise {
  bool active = false;
  int32_t sourceSlot = -1;
  AudioEmitter* emitter = nullptr;
};

// AL source id of each voice slot.
std::vector<int32_t>& Audio_SourceIdTable();
// The listener mask new emitters take (1 until the library changes it).
int32_t Audio_GetGlobalListenerMask();
