/*
 * Bounds-checks a code unit's debug entry against the side file before handing out its line table.
 */
#include "runtime/platform/gamedata/debug_side_file.h"

#include <cstring>

const uint8_t* GameData_DebugLineTable(int32_t codeIndex, uint32_t* words) {
  *words = 0;
  size_t size = 0;
  const uint8_t* file = GameData_DebugSideFile(&size);
  const uint8_t* entry = LoadGameData_GetDebugInfo(codeIndex);
  if (file == nullptr || entry == nullptr || entry < file || entry + 4 > file + size) return nullptr;
  uint32_t count;
  std::memcpy(&count, entry, 4);
  // The product is 64-bit because 0x40000001 words times 4 would wrap to 4 bytes and could pass.
  if (count == 0 || uint64_t(count) * 4 > uint64_t(file + size - (entry + 4))) return nullptr;
  *words = count;
  return entry + 4;
}
