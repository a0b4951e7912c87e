// The layer passes of room drawing: the draw-type events (draw begin, draw end,
// pre- and post-draw, the GUI events) run through the layers whose type is in a
// mask, and the draw pass draws every element of those layers (performing the
// Draw event of their instances). Around each layer: its effect, shader, begin
// and end scripts and, for view layers, view-local coordinates.
//
// Pass order: the room's layer list backwards (room layers from the greatest
// depth to the smallest, then view and GUI layers likewise); within a layer the
// elements forwards.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;
struct CLayer;

// Type masks: 3 room and view layers, 4 GUI layers.
constexpr int32_t kLayerMaskRoomAndView = 3;
constexpr int32_t kLayerMaskGui = 4;

// area: left, top, right, bottom of the view being drawn.
void Room_LayerEventPass(const float area[4], int32_t type, int32_t number, int32_t mask);
// True when that pass would run nothing now (no instance has the event, and
// no layer script host exists): it would neither draw nor call a script.
bool Room_LayerEventPassRunsNothing(int32_t type, int32_t number);
// The pre-draw variant; true when it cleared the back buffer (just before the
// first event it performed).
bool Room_PreDrawPass(const float area[4], int32_t type, int32_t number, bool clear);
void Room_DrawLayers(const float area[4], int32_t mask);
// A layer's begin or end script (a method value or a script index; -1 none).
void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t number);

// The view being drawn, to which filters cut their quad (x, y, width, height):
// the whole of its surface, or its port in window pixels; false when the room
// draws no view (installed as g_FilterViewScissor).
bool Layer_FilterViewScissor(int32_t out[4]);

// The layer id, event type and number scripts see while a layer's script or
// effect method runs.
int32_t Layer_GetCurrentLayerId();
// The instance numeric layer scripts run on (an instance of the internal
// object): made on first need and kept for the rest of the run. Once it exists
// every event pass runs the layers' scripts.
CInstance* Layer_GetScriptHost();  // null before it is made
CInstance* Layer_EnsureScriptHost();
// A room copied from its asset, or read from a saved game, makes the host ahead
// of time when a layer's begin or end script names a script (a number of 0 or
// more, or a script function); storing a script on a layer alone does not.
void Layer_PrepareScriptHost(const CLayer* layer);
// The same for one script: the layer-script builtins make the host when the
// script they store names one, a method included.
void Layer_PrepareScriptHostFor(const RValue& script);
// Forgets the host, leaving it to the collector (shutdown).
void Layer_ResetScriptHost();
