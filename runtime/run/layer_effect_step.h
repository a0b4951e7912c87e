// The effect step of the running room, once per step: each layer's pending
// effect switch takes effect, every filter on a visible layer with its effect
// on is stepped once (its clock), and the effects' surface pool is trimmed.
#pragma once

struct CRoom;

void LayerEffects_Step(CRoom* room);
