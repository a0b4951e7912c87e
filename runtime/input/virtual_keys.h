// On-screen virtual keys: up to 128 rectangles in GUI coordinates that act as a
// keyboard key (or a mouse button of device 0) while a touch point lies in them,
// tested once per live step against the fresh touch points and drawn over the
// game as plain white quads. Only slots 0..31 can be hit (the hit mask has 32
// bits); higher slots are drawn but never pressed. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kVirtualKeyCount = 128;

enum : int16_t {
  kVirtualKeyInUse = 1 << 0,
  kVirtualKeyVisible = 1 << 1,
};

struct VirtualKey {
  int16_t flags;
  int16_t index;  // the slot, set once
  int32_t x1, y1, x2, y2;  // x2, y2 exclusive
  int32_t width, height;
  int32_t reserved[2];
  int32_t key;     // engine key code; 0: the key drives `button`
  int32_t button;  // mouse button 1..5 of device 0
};

// The table (null before VirtualKey_Init and after VirtualKey_Free).
VirtualKey* VirtualKey_Table();
void VirtualKey_Init();
void VirtualKey_Free();

// The first free slot, or -1.
int32_t VirtualKey_FindFree();
void VirtualKey_Delete(int32_t slot);
// Every slot freed (at room end).
void VirtualKey_DeleteAll();

// The hit test of a live step, on the step state.
void VirtualKey_Update();
// Whether any slot is visible (the frame loop draws none otherwise).
bool VirtualKey_AnyVisible();

// A loaded saved game's slots: the first `count` slots replaced from `keys`
// (extra ones ignored), the rest freed. The saved game writes and reads the
// block itself (marker 854, the slot count, every slot).
void VirtualKey_Restore(const VirtualKey* keys, int32_t count);
