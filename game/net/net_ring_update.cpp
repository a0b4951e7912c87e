// The server's word on rings in the room (in-match message 57): a ring or a
// red ring placed at a spawn point (kind 0) or at a position (kind 2, as
// cream's placement asks for), and a ring removed once someone took it
// (kind 1), with a sparkle where it was for the survivors.
#include "game/net/net_match.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

constexpr int32_t obj_ring_spawner = 210, obj_redring = 243, obj_ring = 249;
constexpr int32_t kSpriteSparkle = 770;
constexpr int kAtSpawner = 0, kRemoved = 1, kAtPosition = 2;

struct Ring : View {
  using View::View;
  Field<"iid"> iid{*this};
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

const Script scr_effect_quick("kwl_Script_scr_effect_quick");

Value RingObject(const Value& red) { return ObjectRef(red.truthy() ? obj_redring : obj_ring); }

MatchResult PlaceAtSpawner(const Value& buffer) {
  const Value spawner = buffer_read_s(buffer, buf::kU8);
  const Value id = buffer_read_s(buffer, buf::kU16);
  const Value red = buffer_read_s(buffer, buf::kBool);
  const Value at = Call(kFn<"instance_find">, ObjectRef(obj_ring_spawner), spawner);
  if (!instance_exists(at)) return MatchResult::kLeft;
  const Ring point(Place::Of(at));
  point.iid = spawner;
  const Ring ring(Place::Of(instance_create_depth(point.x, point.y, 0, RingObject(red))));
  ring.iid = spawner;
  ring.nid = id;
  return MatchResult::kFinished;
}

// The first ring of that id goes; a red ring is not among those walked.
MatchResult Remove(const Value& buffer) {
  buffer_read_s(buffer, buf::kU8);
  const Value id = buffer_read_s(buffer, buf::kU16);
  With(ObjectRef(obj_ring), [&](CInstance* instance) {
    const Ring ring(instance);
    if (!Equal(ring.nid.value(), id)) return true;
    if (global.character != 0) {
      const Value depth = ring.depth.value();
      const Value sparkle = scr_effect_quick(ring.x, ring.y, SpriteRef(kSpriteSparkle));
      if (instance_exists(sparkle)) Ring(Place::Of(sparkle)).depth = depth;
    }
    instance_destroy(Value(double(instance->i_id)));
    return false;
  });
  return MatchResult::kFinished;
}

MatchResult PlaceAtPosition(const Value& buffer) {
  const Value x = buffer_read_s(buffer, buf::kS16);
  const Value y = buffer_read_s(buffer, buf::kS16);
  const Value spawner = buffer_read_s(buffer, buf::kU8);
  const Value id = buffer_read_s(buffer, buf::kU16);
  const Value red = buffer_read_s(buffer, buf::kBool);
  const Ring ring(Place::Of(instance_create_depth(x.num(), y.num(), 0, RingObject(red))));
  ring.nid = id;
  ring.iid = spawner;
  return MatchResult::kFinished;
}

}  // namespace

MatchResult OnRingUpdate(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == kAtSpawner) return PlaceAtSpawner(buffer);
  if (kind == kRemoved) return Remove(buffer);
  if (kind == kAtPosition) return PlaceAtPosition(buffer);
  return MatchResult::kFinished;
}

}  // namespace game
