/*
 * Keeps a heap table of key slots and turns touches into key and mouse button changes.
 * VirtualKey_Init has to run first, since without the table the hit test and the slot functions do
 * nothing. Each VirtualKey_Update maps the unmarked touch points into GUI space, gathers the slots
 * they hit in a bit mask and compares it with the previous step's mask in s_lastHits. A slot
 * counts as free exactly when its flags are 0.
 */
#include "runtime/input/virtual_keys.h"

#include <cstring>

#include "runtime/input/input_state.h"
#include "runtime/input/touch_points.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/platform/memory_manager.h"

namespace {

VirtualKey* s_keys = nullptr;
uint32_t s_lastHits = 0;  // slots hit in the previous step

}  // namespace

VirtualKey* VirtualKey_Table() { return s_keys; }

void VirtualKey_Init() {
  if (s_keys == nullptr) {
    s_keys = static_cast<VirtualKey*>(
        MemoryManager::Alloc(sizeof(VirtualKey) * kVirtualKeyCount, "Files/IO/IO_Main", 185, true));
  }
  if (s_keys == nullptr) return;
  // A second call reuses the block, so old slots have to be wiped here.
  std::memset(s_keys, 0, sizeof(VirtualKey) * kVirtualKeyCount);
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) s_keys[i].index = int16_t(i);
  s_lastHits = 0;
}

void VirtualKey_Free() {
  MemoryManager::Free(s_keys);
  s_keys = nullptr;
  s_lastHits = 0;
}

// Reserves nothing: until the caller sets flags, the next call gives the same slot.
int32_t VirtualKey_FindFree() {
  if (s_keys == nullptr) return -1;
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
    if (s_keys[i].flags == 0) return i;
  }
  return -1;
}

void VirtualKey_Delete(int32_t slot) {
  if (s_keys != nullptr && slot >= 0 && slot < kVirtualKeyCount) s_keys[slot].flags = 0;
}

void VirtualKey_DeleteAll() {
  if (s_keys == nullptr) return;
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) s_keys[i].flags = 0;
}

void VirtualKey_Update() {
  if (s_keys == nullptr) return;
  uint32_t hits = 0;
  for (TouchPoint& point : g_TouchPoints) {
    // A point is tested once; marking it 0 below keeps it out of later steps.
    if (point.marker >= 0) continue;
    const float x = float(point.x), y = float(point.y);
    const auto gx = int32_t(x * g_GuiTransform[0] + y * g_GuiTransform[4] + g_GuiTransform[12]);
    const auto gy = int32_t(x * g_GuiTransform[1] + y * g_GuiTransform[5] + g_GuiTransform[13]);
    for (int32_t slot = 0; slot < 32; ++slot) {
      const VirtualKey& k = s_keys[slot];
      if ((k.flags & kVirtualKeyInUse) != 0 && gx >= k.x1 && gx < k.x2 && gy >= k.y1 && gy < k.y2) {
        hits |= 1u << slot;
      }
    }
    point.marker = 0;
  }
  // With 0011 before and 0110 now, changed is 0101: slot 0 is released, slot 2 pressed, slot 1
  // stays held.
  const uint32_t changed = hits ^ s_lastHits;
  IOKeyboardState& keys = IO_StepKeyboard();
  IOMouseState& mouse = IO_StepMouse(0);
  for (int32_t slot = 0; slot < 32; ++slot) {
    const VirtualKey& k = s_keys[slot];
    if ((k.flags & kVirtualKeyInUse) == 0) continue;
    const bool now = (hits >> slot & 1u) != 0, edge = (changed >> slot & 1u) != 0;
    if (k.key != 0) {
      // The code indexes the key arrays, so one out of range is skipped.
      if (k.key < 0 || k.key >= kIOKeyCount) continue;
      if (now) {
        keys.held[k.key] = 1;
        if (edge) keys.pressed[k.key] = 1;
      } else if (edge) {
        keys.held[k.key] = 0;
        keys.released[k.key] = 1;
      }
    } else if (k.button >= 1 && k.button <= kIOMouseButtons) {
      const int b = k.button - 1;
      mouse.pressed[b] |= uint8_t(now && edge);
      // Unlike a key, a button is not held in the step that presses it.
      mouse.held[b] |= uint8_t(now && !edge);
      mouse.released[b] |= uint8_t(!now && edge);
    }
  }
  s_lastHits = hits;
}

bool VirtualKey_AnyVisible() {
  if (s_keys == nullptr) return false;
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
    if ((s_keys[i].flags & kVirtualKeyVisible) != 0) return true;
  }
  return false;
}

void VirtualKey_Restore(const VirtualKey* keys, int32_t count) {
  if (s_keys == nullptr) return;
  // Also zeroes s_lastHits, so a restored key already under a finger counts as newly pressed.
  VirtualKey_Init();
  for (int32_t i = 0; i < count && i < kVirtualKeyCount; ++i) s_keys[i] = keys[i];
}
