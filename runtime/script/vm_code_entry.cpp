/*
 * Finds the bytecode for a code index in the loaded game data and describes it without copying, so
 * the result points into that data. Offsets and lengths are checked in 64-bit arithmetic before
 * the code pointer is formed, and two entry layouts are handled.
 */
#include "runtime/script/vm_code_entry.h"

#include <cstring>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/gamedata/layout.h"

namespace {

// Copying bytes avoids an unaligned read, as entries may start at any offset.
uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t U16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

bool Code_ReadBytecodeEntry(int32_t codeIndex, BytecodeEntry* out) {
  *out = BytecodeEntry{};
  if (codeIndex < 0 || codeIndex >= g_GameData.codeCount || g_GameData.codeOffsets == nullptr) return false;
  uint8_t* block = GameData_RememberedBlock();
  const uint64_t size = GameData_RememberedSize();
  if (block == nullptr) return false;
  const uint32_t entry = U32(g_GameData.codeOffsets + 4 * size_t(codeIndex));
  if (entry == 0) return false;
  if (g_GameData.bytecodeFormat) {
    if (uint64_t(entry) + gamedata::CODE_ENTRY_SIZE > size) return false;
    const uint8_t* e = block + entry;
    const uint32_t length = U32(e + gamedata::CODE_LENGTH);
    int32_t relative;
    std::memcpy(&relative, e + gamedata::CODE_BYTECODE_REL, 4);
    // The stored offset is signed and counts from its own field, not from the entry's start.
    const int64_t at = int64_t(entry) + gamedata::CODE_BYTECODE_REL + relative;
    const uint32_t start = U32(e + gamedata::CODE_START_OFFSET);
    if (length == 0 || at < 0 || uint64_t(at) + length > size || start >= length) return false;
    out->code = block + at;
    out->length = int32_t(length);
    out->localsCount = U16(e + gamedata::CODE_LOCALS);
    out->argumentsAndFlags = U16(e + gamedata::CODE_ARGS_FLAGS);
    out->startOffset = int32_t(start);
  } else {
    // In this layout the code follows directly after the name offset and length; locals, arguments
    // and start offset stay zero.
    if (uint64_t(entry) + 8 > size) return false;
    const uint32_t length = U32(block + entry + 4);
    if (length == 0 || uint64_t(entry) + 8 + length > size) return false;
    out->code = block + entry + 8;
    out->length = int32_t(length);
  }
  const uint32_t nameOffset = U32(block + entry);
  out->name = nameOffset != 0 ? GameData_TextAt(block, size_t(size), nameOffset) : nullptr;
  return true;
}
