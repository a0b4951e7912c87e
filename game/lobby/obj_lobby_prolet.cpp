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

constexpr int32_t kShaderBlackWhite = 4;
constexpr double kScreenWidth = 480, kScreenHeight = 270;
constexpr int kMapSlowPan = 7, kMapPatternOnly = 20;

// One map's backdrop: its pictures in order, which of them pan vertically,
// and the pattern behind them.
struct Backdrop {
  int tiles[4];
  bool side[4];
  int count;
  int bg;
};
constexpr Backdrop kBackdrops[kMaps] = {
    {{699, 700, 701}, {true, false, false}, 3, 702},       {{731, 732}, {false, false}, 2, 733},
    {{680, 681, 682}, {false, false, false}, 3, 19},       {{683, 684, 685}, {false, true, false}, 3, 686},
    {{746, 747, 748}, {false, false, true}, 3, 749},       {{707, 708, 709}, {false, false, false}, 3, 710},
    {{723, 724, 725, 726}, {false, true, false, true}, 4, 727},
    {{703, 704, 705}, {false, false, false}, 3, 706},      {{674, 675, 676}, {false, true, false}, 3, 2},
    {{719, 720, 721}, {false, false, false}, 3, 722},      {{728, 729, 730}, {false, false, false}, 3, 63},
    {{738, 739, 740}, {false, false, false}, 3, 741},      {{687, 688, 689}, {false, false, false}, 3, 690},
    {{715, 716, 717}, {false, false, false}, 3, 718},      {{695, 696, 697}, {false, false, false}, 3, 698},
    {{734, 735, 736}, {false, false, false}, 3, 737},      {{677, 678, 679}, {false, false, false}, 3, 18},
    {{691, 692, 693}, {false, false, false}, 3, 694},      {{742, 743, 744}, {false, false, true}, 3, 745},
    {{711, 712, 713}, {false, false, false}, 3, 714},      {{691, 692, 693}, {false, false, false}, 3, 67},
};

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
  prolet.index = Call(kFn<"irandom_range">, 0, array_length(entry.tiles.value()) - 1);
  prolet.scroll = 0;
  prolet.map = map;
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
  self.map = 6;
  self.side = false;
  self.blackwhite = false;
}

void kwl_Object_obj_lobby_prolet_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Prolet self(selfInstance);
  Value found;
  if (!EntryOf(self, &found)) return;
  const Entry entry(Place::Of(found));
  if (self.blackwhite) Call(kFn<"shader_set">, ShaderRef(kShaderBlackWhite));
  const Value tiles = entry.tiles.value();
  const Value picture = array_get(tiles, Real_ToInt32(self.index.num().real()));
  const Num length = self.side ? Call(kFn<"sprite_get_height">, picture).num()
                               : Call(kFn<"sprite_get_width">, picture).num();
  self.scroll += 0.8;
  if (self.map == kMapSlowPan) self.scroll -= 0.38;
  if (self.scroll <= 56) self.image_alpha = self.scroll / 32;
  const double screen = self.side ? kScreenHeight : kScreenWidth;
  const Num fadeFrom = length - (screen + 48);
  if (self.scroll >= fadeFrom) self.image_alpha = 1.5 - (self.scroll - fadeFrom) / 32;
  if (self.scroll > length - screen) {
    self.scroll = 0;
    self.index += 1;
    if (self.index >= array_length(tiles)) self.index = 0;
    self.side = array_get(entry.side.value(), Real_ToInt32(self.index.num().real()));
  }
  const Value bg = entry.bg.value();
  const double w = Call(kFn<"sprite_get_width">, bg).num().real();
  const double h = Call(kFn<"sprite_get_height">, bg).num().real();
  const Num frameOf = Clock().current_time.num() / 100;
  const Num shift = -self.scroll / 10;
  const bool vertical = self.side.value().truthy();
  // A pattern without a size has no tiles to lay.
  if (w > 0 && h > 0) {
    for (int i = 0; Num(i) < kScreenWidth / w + 2; ++i) {
      for (int j = 0; Num(j) < kScreenHeight / h + 2; ++j) {
        const Num x = vertical ? Num(i * w) : shift + i * w;
        const Num y = vertical ? shift + j * h : Num(j * h);
        Call(kFn<"draw_sprite_ext">, bg, frameOf, x, y, 1, 1, 0, self.image_blend, self.image_alpha - 0.5);
      }
    }
  }
  if (!(self.map == kMapPatternOnly)) {
    const Num px = vertical ? Num(0) : -self.scroll;
    const Num py = vertical ? -self.scroll : Num(0);
    Call(kFn<"draw_sprite_ext">, picture, 0, px, py, 1, 1, 0, self.image_blend, self.image_alpha);
  }
  if (self.blackwhite) Call(kFn<"shader_reset">);
}
