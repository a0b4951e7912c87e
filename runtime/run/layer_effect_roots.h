// Effects held by room layers are roots of each collection: a layer is not a
// collected object, so nothing else would keep an effect that only a layer
// holds (fx_create straight into layer_set_fx) alive.
#pragma once

// Adds the object effect of every layer of the room assets, the live rooms and
// the running room as a root (called by the run loop's root provider).
void LayerEffects_AddCollectorRoots();
