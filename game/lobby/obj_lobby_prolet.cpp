// obj_lobby_prolet: the map backdrop behind the lobby and results screens. A
// large picture of one map pans across the screen, fades out and gives way to
// the map's next picture, over a tiled animated pattern moving at a tenth of
// the pan; `setZone` picks the map, callers tint it, show it and may turn it
// black and white.
#include <cmath>

#include "game/lobby/lobby.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::lobby {

namespace {

using game::shader::sh_blackwhite;
constexpr double kScreenWidth = 480, kScreenHeight = 270;
// Both are positions in `kBackdrops`, which serves as the map id, so they must move with their
// rows if the table is reordered.
constexpr int kMapSlowPan = 7, kMapPatternOnly = 20;

// One map's backdrop: its pictures in order, which of them pan vertically,
// and the pattern behind them.
struct Backdrop {
  // Only the first `count` slots are meaningful; the rest are zero-filled, as in the second row,
  // which has two pictures. `side` runs parallel to `tiles`, and a fifth picture would need both
  // arrays enlarged.
  int tiles[4];
  bool side[4];
  int count;
  int bg;
};
// A row's position is its map id, because Create copies row k to `mapData[k]`. New maps therefore
// go at the end.
constexpr Backdrop kBackdrops[kMaps] = {
    {{game::sprite::spr_699, game::sprite::spr_700, game::sprite::spr_701},
     {true, false, false},
     3,
     game::sprite::spr_702},
    {{game::sprite::spr_731, game::sprite::spr_732}, {false, false}, 2, game::sprite::spr_733},
    {{game::sprite::spr_680, game::sprite::spr_681, game::sprite::spr_682},
     {false, false, false},
     3,
     game::sprite::spr_dotdotdot_floor1},
    {{game::sprite::spr_683, game::sprite::spr_684, game::sprite::spr_685},
     {false, true, false},
     3,
     game::sprite::spr_686},
    {{game::sprite::spr_746, game::sprite::spr_747, game::sprite::spr_748},
     {false, false, true},
     3,
     game::sprite::spr_749},
    {{game::sprite::spr_707, game::sprite::spr_708, game::sprite::spr_709},
     {false, false, false},
     3,
     game::sprite::spr_710},
    {{game::sprite::spr_723, game::sprite::spr_724, game::sprite::spr_725, game::sprite::spr_726},
     {false, true, false, true},
     4,
     game::sprite::spr_727},
    {{game::sprite::spr_703, game::sprite::spr_704, game::sprite::spr_705},
     {false, false, false},
     3,
     game::sprite::spr_706},
    {{game::sprite::spr_674, game::sprite::spr_675, game::sprite::spr_676},
     {false, true, false},
     3,
     game::sprite::spr_2},
    {{game::sprite::spr_719, game::sprite::spr_720, game::sprite::spr_721},
     {false, false, false},
     3,
     game::sprite::spr_722},
    {{game::sprite::spr_728, game::sprite::spr_729, game::sprite::spr_730},
     {false, false, false},
     3,
     game::sprite::spr_63},
    {{game::sprite::spr_738, game::sprite::spr_739, game::sprite::spr_740},
     {false, false, false},
     3,
     game::sprite::spr_741},
    {{game::sprite::spr_687, game::sprite::spr_688, game::sprite::spr_689},
     {false, false, false},
     3,
     game::sprite::spr_690},
    {{game::sprite::spr_715, game::sprite::spr_716, game::sprite::spr_717},
     {false, false, false},
     3,
     game::sprite::spr_718},
    {{game::sprite::spr_695, game::sprite::spr_696, game::sprite::spr_697},
     {false, false, false},
     3,
     game::sprite::spr_698},
    {{game::sprite::spr_734, game::sprite::spr_735, game::sprite::spr_736},
     {false, false, false},
     3,
     game::sprite::spr_737},
    {{game::sprite::spr_677, game::sprite::spr_678, game::sprite::spr_679},
     {false, false, false},
     3,
     game::sprite::spr_18},
    {{game::sprite::spr_691, game::sprite::spr_692, game::sprite::spr_693},
     {false, false, false},
     3,
     game::sprite::spr_694},
    {{game::sprite::spr_742, game::sprite::spr_743, game::sprite::spr_744},
     {false, false, true},
     3,
     game::sprite::spr_745},
    {{game::sprite::spr_711, game::sprite::spr_712, game::sprite::spr_713},
     {false, false, false},
     3,
     game::sprite::spr_714},
    {{game::sprite::spr_691, game::sprite::spr_692, game::sprite::spr_693},
     {false, false, false},
     3,
     game::sprite::spr_67},
};

// A view of the instance's own variables. Create, `setZone` and Draw each build their own
// `Prolet`, yet share state through these fields, and that is why a `const Prolet` can still be
// assigned through.
struct Prolet : View {
  using View::View;
  Field<"mapData"> mapData{*this};
  Field<"setZone"> setZone{*this};
  Field<"index"> index{*this};
  Field<"scroll"> scroll{*this};
  Field<"map"> map{*this};
  Field<"side"> side{*this};
  Field<"blackwhite"> blackwhite{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
};

struct Entry : View {
  using View::View;
  Field<"tiles"> tiles{*this};
  Field<"bg"> bg{*this};
  Field<"side"> side{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

Value NewArray() { return Call(kFn<"@@NewKwLArray@@">); }

// Builds the runtime struct that `Entry` reads. Just `count` elements are copied, so the array
// lengths equal the number of pictures; `setZone` and Draw rely on that to pick and wrap `index`.
Value MakeEntry(const Backdrop& b) {
  const Value entry = Call(kFn<"@@NewKwLObject@@">);
  Value tiles = NewArray(), side = NewArray();
  for (int k = 0; k < b.count; ++k) {
    array_set(tiles, k, SpriteRef(b.tiles[k]));
    array_set(side, k, Value(b.side[k]));
  }
  const Entry e(Place::Of(entry));
  e.tiles = tiles;
  e.bg = SpriteRef(b.bg);
  e.side = side;
  return entry;
}

// The entry of the map shown; a map id outside the table shows nothing.
bool EntryOf(const Prolet& self, Value* entry) {
  const Value data = self.mapData.value();
  const Num map = self.map;
  // The array test comes first so that `array_length` is not reached for a value that is no array.
  if (!Call(kFn<"is_array">, data).truthy() || map < 0 || map >= array_length(data)) return false;
  *entry = array_get(data, Real_ToInt32(map.real()));
  return Call(kFn<"is_struct">, *entry).truthy();
}

}  // namespace

}  // namespace game::lobby

using namespace game::lobby;

// setZone(map): the backdrop of that map from a random one of its pictures.
static RValue* ProletSetZone(CInstance* self, CInstance* other, RValue* result, int argc,
                                                 RValue** args) {
  Frame frame(__func__, self, other);
  const Prolet prolet(self);
  const Value map = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value data = prolet.mapData.value();
  const Num m = map.num();
  // An id beyond the table (a newer server's map) keeps the backdrop shown.
  if (!Call(kFn<"is_numeric">, map).truthy() || m < 0 || m >= array_length(data)) return result;
  const Entry entry(Place::Of(array_get(data, Real_ToInt32(m.real()))));
  // `irandom_range` includes both ends, hence the minus one: three pictures give 0 to 2.
  prolet.index = Call(kFn<"irandom_range">, 0, array_length(entry.tiles.value()) - 1);
  prolet.scroll = 0;
  prolet.map = map;
  // Must follow the choice of `index`, since the pan axis belongs to the picture and not to the
  // map. Draw repeats this lookup whenever it moves to the next picture.
  prolet.side = array_get(entry.side.value(), Real_ToInt32(prolet.index.num().real()));
  return result;
}

void kwl_Object_obj_lobby_prolet_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Prolet self(selfInstance);
  Value data = NewArray();
  for (int k = 0; k < kMaps; ++k) array_set(data, k, MakeEntry(kBackdrops[k]));
  self.mapData = data;
  self.setZone = MethodOf(&ProletSetZone, reinterpret_cast<QkObjectBase*>(selfInstance));
  self.index = 0;
  self.scroll = 0;
  // Map 6 starts with a horizontally panning picture, so `index` 0 and `side` false below agree
  // with its row. Changing the starting map means checking its first `side` value too.
  self.map = 6;
  self.side = false;
  self.blackwhite = false;
}

void kwl_Object_obj_lobby_prolet_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Prolet self(selfInstance);
  Value found;
  // Leaves before the shader is set, so an early return cannot skip the matching `shader_reset` at
  // the end.
  if (!EntryOf(self, &found)) return;
  const Entry entry(Place::Of(found));
  if (self.blackwhite) Call(kFn<"shader_set">, ShaderRef(sh_blackwhite));
  const Value tiles = entry.tiles.value();
  const Value picture = array_get(tiles, Real_ToInt32(self.index.num().real()));
  // The picture's size along its pan axis, from which both the fade-out and the swap are timed.
  const Num length = self.side ? Call(kFn<"sprite_get_height">, picture).num()
                               : Call(kFn<"sprite_get_width">, picture).num();
  // The pan advances per draw, not per unit of time. The slow map nets 0.8 - 0.38 = 0.42 pixels a
  // draw.
  self.scroll += 0.8;
  if (self.map == kMapSlowPan) self.scroll -= 0.38;
  // Alpha passes 1 at scroll 32 and climbs on to about 1.75, because the pattern is drawn with 0.5
  // less and needs 1.5 to be opaque. Between the two fades `image_alpha` keeps its last value.
  if (self.scroll <= 56) self.image_alpha = self.scroll / 32;
  const double screen = self.side ? kScreenHeight : kScreenWidth;
  const Num fadeFrom = length - (screen + 48);
  // Spreads the fade over the last 48 pixels. For a picture 1000 wide, `fadeFrom` is 1000 - 528 =
  // 472: alpha is 1.5 there, 1 at 488 and 0 at 520, just as the picture's far edge reaches the
  // screen's. The pattern, 0.5 lower, is gone by 504.
  if (self.scroll >= fadeFrom) self.image_alpha = 1.5 - (self.scroll - fadeFrom) / 32;
  // Runs after the alpha is set, so on the draw that swaps, alpha is already about zero. `picture`
  // still holds the old sprite, and its jump back to offset 0 goes unseen. Pictures must be longer
  // than the screen along their pan axis, or this would swap on every draw.
  if (self.scroll > length - screen) {
    self.scroll = 0;
    self.index += 1;
    if (self.index >= array_length(tiles)) self.index = 0;
    self.side = array_get(entry.side.value(), Real_ToInt32(self.index.num().real()));
  }
  const Value bg = entry.bg.value();
  const double w = Call(kFn<"sprite_get_width">, bg).num().real();
  const double h = Call(kFn<"sprite_get_height">, bg).num().real();
  // `current_time` is in milliseconds, so the pattern plays ten frames a second regardless of the
  // pan.
  const Num frameOf = Clock().current_time.num() / 100;
  const Num shift = -self.scroll / 10;
  // Read after the possible swap, so it already describes the next picture on that draw.
  const bool vertical = self.side.value().truthy();
  // A pattern without a size has no tiles to lay.
  if (w > 0 && h > 0) {
    // The two extra tiles make up for `shift` pulling the pattern left or up. As `shift` is not
    // wrapped, they are sure to suffice while it stays within two tile sizes: with 64-pixel tiles,
    // up to a scroll of 1280.
    for (int i = 0; Num(i) < kScreenWidth / w + 2; ++i) {
      for (int j = 0; Num(j) < kScreenHeight / h + 2; ++j) {
        const Num x = vertical ? Num(i * w) : shift + i * w;
        const Num y = vertical ? shift + j * h : Num(j * h);
        Call(kFn<"draw_sprite_ext">, bg, frameOf, x, y, 1, 1, 0, self.image_blend, self.image_alpha - 0.5);
      }
    }
  }
  // The pattern-only map still needs pictures in its row, since their sizes drive the scroll, the
  // fades and the swap above.
  if (!(self.map == kMapPatternOnly)) {
    const Num px = vertical ? Num(0) : -self.scroll;
    const Num py = vertical ? -self.scroll : Num(0);
    Call(kFn<"draw_sprite_ext">, picture, 0, px, py, 1, 1, 0, self.image_blend, self.image_alpha);
  }
  if (self.blackwhite) Call(kFn<"shader_reset">);
}
