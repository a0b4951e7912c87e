// Debug drawing of the spatial index's trees (lines in the current transform).
#pragma once

#include <cstdint>

#include "runtime/run/rtree.h"

// Leaves: the entries overlapping the view rectangle outlined in white; inner
// nodes: every entry outlined in its level's colour (the last colour for deeper
// levels), the walk going down into those that overlap the view. Each outline
// is the entry's rectangle grown by its node's level. The draw colour is left
// as the last one set.
void SpatialIndex_DrawTree(const InstanceRTree::Node* node, const InstanceRTree::Rect& view, const uint32_t* levelColours,
                           int32_t colourCount);
