// Mapping strings come from "gamecontrollerdb.txt", the environment and scripts:
// parsing any bytes, writing the record back and reading a value from it must
// stay inside the text and the value arrays.
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/input/gamepad_mapping.h"
#include "runtime/platform/memory_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  GamepadMapping* mapping = GamepadMapping_Parse(text.c_str());
  if (mapping == nullptr) return 0;
  char* written = GamepadMapping_ToString(mapping);
  GamepadMapping* again = GamepadMapping_Parse(written);
  const float axes[4] = {-1.0f, 0.25f, 1.0f, 0.0f};
  const float buttons[4] = {1.0f, 0.0f, 0.5f, 1.0f};
  const int32_t hats[2] = {9, 4};
  uint8_t used[4];
  GamepadMapping_MarkUsedButtons(mapping, used, 4);
  GamepadMapping_MarkUsedAxes(mapping, used, 4);
  for (int entry = 0; entry < kGamepadMappingEntries; ++entry) {
    getMappedPadValueForMappingInput(mapping, entry, axes, 4, buttons, 4, hats, 2);
  }
  MemoryManager::Free(written);
  delete again;
  delete mapping;
  return 0;
}
