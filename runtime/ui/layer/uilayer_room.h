// UI layers in the room: each UI layer gets a room layer of its own at the first
// room start (carried from room to room after that), is laid out in the draw
// passes of its kind, and goes away at game end. The run loop reaches these
// through its hooks; the layer builtins through the lookups.
#pragma once

#include <cstdint>

#include "runtime/ui/layer/uilayer_container.h"

struct CLayerElementBase;

namespace kw::uilayer {

// Room-layer class of a UI type: 1 gives 4 (GUI), 2 gives 2 (view), 0 none (-1),
// any other an ordinary layer (1).
int32_t RoomLayerClass(int32_t uiType);

void UILayer_CreateRoomLayers();
void UILayer_LayoutAll(const Rect& area, int32_t displayKind);
UILayer* UILayer_FindByName(const char* name);
UILayer* UILayer_FindForLayer(const CLayer* roomLayer);
void UILayer_Relayout(UILayer* layer);
// {0, 0, width, height} of the first visible view (its camera's view size when it
// has one, else its surface's or port's), or of the room without views.
Rect UILayer_GetViewArea();

// Lays a UI layer out as the frame's pass of its kind does (types 1 and 2).
void UILayer_LayoutNow(UILayer* layer);

// After child was inserted below parent: its panels take creation orders just
// below the nearest ancestor's, and inside a UI layer's tree every node of it
// gets a panel, its elements are created on the layer's room layer (with their
// events) and the layer is laid out again at once.
void UILayer_AdoptChild(flex::Node* parent, flex::Node* child);

// The UI element that made a room element on a UI layer (and its UI layer), or
// null when none of that layer's UI elements owns it any longer.
UILayerElement* UILayer_ElementOwner(const CLayerElementBase* element, UILayer** layerOut);
// Layer builtins on such an element (axis 0 x, 1 y): the layer is laid out again
// and the UI element's offset moved by coordinate minus where the object now is,
// so the next pass puts it at coordinate; or the UI element's scale is set. False
// when no UI element owns it.
bool UILayer_MoveElement(CLayerElementBase* element, int axis, float coordinate);
bool UILayer_ScaleElement(CLayerElementBase* element, int axis, float scale);

// Installs the run loop's hooks (start-up) and removes them (shutdown).
void UILayer_InstallHooks();
void UILayer_RemoveHooks();

}  // namespace kw::uilayer
