// Act9's walls placed where the server has closed them in (message 59,
// unreliable). The server sends how far each wall has come; the left wall (1)
// and the wall above (0) stand that far from their own edge, the right wall
// (2) that far from the room's right edge.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_act9_wall;
constexpr double kLeftOrigin = -2240, kAboveOrigin = -768;

struct Wall : View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

void MoveAct9Wall(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value nid = buffer_read_s(buffer, buf::kU8);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  With(ObjectRef(obj_act9_wall), [&](CInstance* i) {
    const Wall wall(i);
    if (!(wall.nid == nid)) return true;
    if (wall.nid == 0) {
      wall.x = kLeftOrigin;
      wall.y = y.num() + kAboveOrigin;
    } else if (wall.nid == 1) {
      wall.x = x.num() + kLeftOrigin;
      wall.y = y;
    } else if (wall.nid == 2) {
      wall.x = builtin.room_width - x.num();
      wall.y = y;
    }
    return false;
  });
}

}  // namespace game::stage
