// The run loop's calls into the UI layers, which sit above it: the UI area
// installs them at start-up; a null hook does nothing.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerElementBase;

struct UILayerHooks {
  void (*createRoomLayers)() = nullptr;                           // room start, layers in place
  void (*destroyAll)() = nullptr;                                 // first thing at game end
  void (*layoutAll)(const float area[4], int32_t kind) = nullptr;  // view passes (2) and the GUI pass (4)
  void (*reload)() = nullptr;                                     // game restart
  // For the layer builtins on UI layers (room layers of class 2 and 4):
  float* (*offset)(const CLayer* layer, int axis) = nullptr;  // the UI layer's x (0) or y (1) offset, or null
  void (*shown)(CLayer* layer) = nullptr;                     // made visible: lay it out now
  int32_t (*rootNodeId)(const char* name) = nullptr;          // the flexpanel node id of a UI layer, or -1
  // An element a UI layer placed, asked to sit at coordinate on axis (0 x, 1 y):
  // the UI element's offset is moved so that its next placement lands there.
  // False when no live UI element owns it (the caller then moves it itself).
  bool (*moveElement)(CLayerElementBase* element, int axis, float coordinate) = nullptr;
  // The same element's own scale on axis; false as above.
  bool (*scaleElement)(CLayerElementBase* element, int axis, float scale) = nullptr;
};
extern UILayerHooks g_UILayerHooks;
