// The effect calls of the running room, over its effect-layer list in list
// order. Once per step: each listed layer's pending effect switch takes
// effect, and every effect on a visible layer with its effect on is stepped
// once (a filter's clock, an effect struct's "step"), then the effects'
// surface pool is trimmed. At room start and end, every effect layer's effect
// hears "room_start" / "room_end".
#pragma once

struct CRoom;

void LayerEffects_Step(CRoom* room);
// `name` is "room_start" or "room_end" (visibleOnly false for both); with
// visibleOnly, hidden layers are passed over.
void LayerEffects_CallOnLayers(CRoom* room, const char* name, bool visibleOnly = false);
