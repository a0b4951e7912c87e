// The effect calls of the running room. Once per step: each layer's pending
// effect switch takes effect, and every effect on a visible layer with its
// effect on is stepped once (a filter's clock, an effect struct's "step"),
// then the effects' surface pool is trimmed. At room start and end, every
// effect layer's effect hears "room_start" / "room_end".
#pragma once

struct CRoom;

void LayerEffects_Step(CRoom* room);
// `name` is "room_start" or "room_end".
void LayerEffects_CallOnLayers(CRoom* room, const char* name);
