// Effects that room layers receive at game start: the effect a layer's room
// data names (with its parameter values and single-layer switch), or, for a
// layer named "effect_..." or "filter_..." without one, the effect named "_"
// plus the layer's name. Live rooms copy their layers' effects from these.
#pragma once

// Game start: every room asset's layers (a name that makes no effect leaves the
// layer without one, and nothing is reported).
void LayerEffects_AttachAll();
// Game end: every room asset's effect layers lose their effect.
void LayerEffects_DetachAll();
