// Light builtins: the lighting switch, the ambient colour and the eight lights,
// kept script-side for draw_light_get and handed to the back end's light set.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Light_Builtins();
// Back to the start state (lighting off, every light zero); the back end's own
// light set is reset apart (GR_ResetLights).
void Light_ResetScriptLights();
