// The run loop's calls into the UI layers, which sit above it: the UI area
// installs them at start-up; a null hook does nothing.
#pragma once

#include <cstdint>

struct CLayer;

struct UILayerHooks {
  void (*createRoomLayers)() = nullptr;                           // room start, layers in place
  void (*destroyAll)() = nullptr;                                 // first thing at game end
  void (*layoutAll)(const float area[4], int32_t kind) = nullptr;  // view passes (2) and the GUI pass (4)
  void (*reload)() = nullptr;                                     // game restart
  // For the layer builtins on UI layers (room layers of class 2 and 4):
  float* (*offset)(const CLayer* layer, int axis) = nullptr;  // the UI layer's x (0) or y (1) offset, or null
  void (*shown)(CLayer* layer) = nullptr;                     // made visible: lay it out now
  int32_t (*rootNodeId)(const char* name) = nullptr;          // the flexpanel node id of a UI layer, or -1
};
extern UILayerHooks g_UILayerHooks;
