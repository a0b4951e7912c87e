// Another player's quick effect (in-match message 125, the relay of what
// net_quick_effect sends): the same sprite, by its index in net_effs, replayed
// here with the sender's position, motion and facing.
#include <cmath>

#include "game/net/net_match.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

struct EffectGlobals : View {
  EffectGlobals() : View(Place::Global()) {}
  Field<"net_effs"> net_effs{*this};
};

struct Effect : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};

const Script scr_effect_quick("kwl_Script_scr_effect_quick");

}  // namespace

MatchResult OnQuickEffect(const NetClient&, const Value& buffer, const Value&) {
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value fade = buffer_read_s(buffer, buf::kBool);
  const Value xscale = buffer_read_s(buffer, buf::kS8);
  const Value index = buffer_read_s(buffer, buf::kU8);
  const Value hspeed = buffer_read_s(buffer, buf::kS8);
  const Value vspeed = buffer_read_s(buffer, buf::kS8);
  Value speed = buffer_read_s(buffer, buf::kF32);
  const Value table = EffectGlobals().net_effs.value();
  const double length = Call(kFn<"is_array">, table).truthy() ? array_length(table).real() : 0;
  // An index past the table (or cut off by the buffer's end) names no sprite.
  if (!(index >= 0) || !(index < length)) return MatchResult::kFinished;
  if (!std::isfinite(speed.num().real())) {
    Call(kFn<"show_debug_message">, "client: a relayed effect's speed is no number: played standing");
    speed = 0;
  }
  const Value made =
      scr_effect_quick(x, y, array_get(table, Real_ToInt32(index.num().real())), speed, fade, hspeed, vspeed);
  // Only an effect that was made takes the facing.
  if (instance_exists(made)) Effect(Place::Of(made)).image_xscale = xscale;
  return MatchResult::kFinished;
}

}  // namespace game
