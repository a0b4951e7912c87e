// scr_player_slow(seconds): the local player slowed for a time, with the lower
// acceleration and top speed of its character; the character's alarm 4 ends it.
// A second call restarts the time from the last length given.
#include "game/net/net.h"
#include "game/player/player.h"

using namespace kwl;

namespace game {

namespace {

struct Slowed : View {
  using View::View;
  Field<"isSlow"> isSlow{*this};
  Field<"acc"> acc{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
  Field<"alarm"> alarm{*this};
};

struct SlowSpeeds {
  double acc, maxHSpeed;
};
// By character number: the killer, then the six survivors.
constexpr SlowSpeeds kSlow[7] = {{0.034125, 7.2}, {0.028125, 6.6}, {0.028101, 6.6}, {0.027501, 5.4},
                                 {0.028125, 6.6}, {0.028125, 6.6}, {0.028125, 6.6}};

}  // namespace

}  // namespace game

RValue* kwl_Script_scr_player_slow(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value seconds = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value player = global.player.value();
  if (!instance_exists(player)) return result;
  for (int c = 0; c < 7; ++c) {
    if (!(global.character == c)) continue;
    const Slowed p(Place::Of(player));
    p.isSlow = true;
    p.acc = kSlow[c].acc;
    p.maxHSpeed = kSlow[c].maxHSpeed;
    p.alarm[4] = Value(60 * seconds.num());
    break;
  }
  return result;
}

// The script file's top-level code: the script as a method, under its name.
RValue* kwl_GlobalScript_scr_player_slow(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game;
  Frame frame(__func__, self, other);
  BindScripts(self, {{kVar<"scr_player_slow">, kwl_Script_scr_player_slow}});
  return result;
}
