// The tails projectile as the match server drives it (message 44): on the
// reliable channel it is made on every machine, the shooter's included, or
// broken everywhere; on the unreliable channel the server streams its position.
// At most one projectile exists on a machine: a second one is not made.
#include "game/net/net_match.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_tails_projectile;
constexpr int kActionCreate = 0, kActionMove = 1, kActionRemove = 2;

struct Shot : View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"charge"> charge{*this};
  Field<"dir"> dir{*this};
  Field<"dmg"> dmg{*this};
  Field<"isExe"> isExe{*this};
  Field<"isOwner"> isOwner{*this};
  Field<"isBreaking"> isBreaking{*this};
  Field<"_destroy"> _destroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

bool AnyShot() { return instance_exists(ObjectRef(obj_tails_projectile)); }

void Create(const NetClient& self, const Value& buffer) {
  if (AnyShot()) return;
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value owner = buffer_read_s(buffer, buf::kU16);
  const Value dir = buffer_read_s(buffer, buf::kS8);
  const Value dmg = buffer_read_s(buffer, buf::kU8);
  const Value isExe = buffer_read_s(buffer, buf::kBool);
  const Value charge = buffer_read_s(buffer, buf::kU8);
  const Shot shot(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_tails_projectile))));
  shot.image_index = charge;
  shot.image_xscale = dir;
  shot.charge = charge;
  shot.dir = dir;
  shot.dmg = dmg;
  shot.isExe = isExe;
  shot.isOwner = Equal(owner, self.nid.value());
}

}  // namespace

MatchResult OnTailsProjectile(const NetClient& self, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value action = buffer_read_s(buffer, buf::kU8);
  if (action == kActionCreate) {
    Create(self, buffer);
  } else if (action == kActionRemove && AnyShot()) {
    With(ObjectRef(obj_tails_projectile), [](CInstance* instance) {
      CallMethodOn(instance, Shot(instance)._destroy.value());
      return true;
    });
  }
  return MatchResult::kFinished;
}

void MoveTailsProjectile(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  if (!(buffer_read_s(buffer, buf::kU8) == kActionMove)) return;
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  if (!AnyShot()) return;
  With(ObjectRef(obj_tails_projectile), [&](CInstance* instance) {
    const Shot shot(instance);
    if (shot.isBreaking) return true;
    shot.x = x;
    shot.y = y;
    return false;
  });
}

}  // namespace game
