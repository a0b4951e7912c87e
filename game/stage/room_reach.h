// How far a received value may place something: anywhere in the room, or up to
// one room's size beyond any edge. A damaged or hostile message can carry a
// number that is finite yet so large that what the game computes from it (a
// position times a distance, the bounds of a sprite there) no longer fits in a
// float and ends the game; such a place is dropped instead.
#pragma once

#include "game/kwl/kwl.h"

namespace game::stage {

bool InRoomReach(double x, double y);
inline bool InRoomReach(const kwl::Num& x, const kwl::Num& y) { return InRoomReach(x.real(), y.real()); }

}  // namespace game::stage
