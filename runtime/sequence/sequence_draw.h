// Drawing a sequence instance from its evaluated nodes: graphic tracks as
// sprites and text tracks as text at their node's world transform, tinted by
// the element's colour and the node's colour; invisible tracks (and what lies
// under them) draw nothing. Instances of instance tracks draw themselves on
// their layer; a clip mask draws its subject unclipped and not its mask; particle
// tracks are not drawn yet.
#pragma once

#include <cstdint>

class CSequenceInstance;

void Sequence_DrawInstance(const CSequenceInstance* instance, uint32_t blend, float alpha, double gameSpeed);
