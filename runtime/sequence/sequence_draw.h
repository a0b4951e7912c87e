// Drawing a sequence instance from its evaluated nodes: graphic tracks as
// sprites and text tracks as text (with the effects their node sets) at their
// node's world transform, tinted by the element's colour and the node's colour;
// invisible tracks (and what lies under them) draw nothing. Instances of
// instance tracks draw themselves on their layer; particle tracks draw their
// systems; a clip mask draws its subject only where its mask covers.
#pragma once

#include <cstdint>

class CSequenceInstance;

void Sequence_DrawInstance(const CSequenceInstance* instance, uint32_t blend, float alpha, double gameSpeed);
