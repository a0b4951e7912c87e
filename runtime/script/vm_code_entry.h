// The bytecode a code entry of the loaded game data carries (the code chunk's
// entry for a code index), read with every field checked against the data.
#pragma once

#include <cstdint>

struct BytecodeEntry {
  const char* name;
  uint8_t* code;          // inside the loaded game data
  int32_t length;         // bytes of code (0: the entry carries none)
  int32_t localsCount;
  int32_t argumentsAndFlags;
  int32_t startOffset;    // where this unit starts inside the code (several may share it)
};

// False when the index has no entry, the entry lies outside the data, or it
// carries no bytecode.
bool Code_ReadBytecodeEntry(int32_t codeIndex, BytecodeEntry* out);
