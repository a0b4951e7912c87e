// Colour conversion and the palette shift the shops tune custom palettes with,
// and the table of each owner's shiftable colours. Hue, saturation and value
// come out of rgb_to_hsv as fractions and go into hsv_to_rgb on a 0-255 scale
// (the hue wrapping at 256); scr_pallete_shift bridges the two.
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "game/palettes/palettes.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

RValue* kwl_Script_rgb_to_hsv(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_hsv_to_rgb(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_pallete_shift(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);

namespace game::palette {

namespace {

struct Shifts : View {
  Shifts() : View(Place::Global()) {}
  Field<"paletteShifts"> paletteShifts{*this};
  Field<"rgb_to_hsv"> rgb_to_hsv{*this};
  Field<"hsv_to_rgb"> hsv_to_rgb{*this};
  Field<"scr_pallete_shift"> scr_pallete_shift{*this};
};
const Shifts shifts;

const Script scr_palette("kwl_Script_scr_palette");

struct ShiftRow {
  int owner;
  std::initializer_list<uint32_t> colours;  // 0xBBGGRR
};
const ShiftRow kShiftRows[] = {
    {1, {0x000080, 0x0000E0}},
    {21, {0x000080, 0x0000E0}},
    {2, {0x000088, 0x0000F8}},
    {22, {0x000084, 0x0000E7}},
    {3, {0x00A0E0}},
    {23, {0x2B3764, 0x2B6E97}},
    {4, {0x000080, 0x0000E0, 0x7575FF}},
    {24, {0x0F0A26, 0x201A43, 0x332D63}},
    {5, {0x000080, 0x0000E0}},
    {25, {0x0F0A26, 0x201A43}},
    {6, {0x8F002D, 0xFF0036, 0xE06060, 0x8A5125}},
    {26, {0x42131B, 0x862820, 0x844747}},
    {40, {0x000094, 0x0000FF}},
    {41, {0x000094, 0x0000FF}},
    {42, {0x010094, 0x0100FF}},
    {43, {0xFF7A17, 0xC0470F, 0x762610}},
};

constexpr double kThird = 0.3333333333333333, kTwoThirds = 0.6666666666666666;

Value Triple(Num a, Num b, Num c) {
  Value out = Call(kFn<"array_create">, 3);
  array_set(out, 0, a);
  array_set(out, 1, b);
  array_set(out, 2, c);
  return out;
}

Num Arg(int argc, RValue** args, int k) { return k < argc ? Value::Of(*args[k]).num() : Num(0); }

}  // namespace

Hsv RgbToHsv(Num r, Num g, Num b) {
  const Num top = max(max(r, g), b), bottom = min(min(r, g), b);
  const Num d = top - bottom;
  Hsv out{0, 0, top};
  if (d != 0) {
    out.s = d / top;
    const Num dr = ((top - r) / 6 + d / 2) / d;
    const Num dg = ((top - g) / 6 + d / 2) / d;
    const Num db = ((top - b) / 6 + d / 2) / d;
    if (r == top) {
      out.h = db - dg;
    } else if (g == top) {
      out.h = Num(kThird) + dr - db;
    } else if (b == top) {
      out.h = Num(kTwoThirds) + dg - dr;
    }
    if (out.h < 0) out.h = out.h + 1;
    if (out.h > 1) out.h = out.h - 1;
  }
  return out;
}

Rgb HsvToRgb(Num h, Num s, Num v) {
  const Num hue = mod(h, 256) / 255;
  const Num sat = clamp(s / 255, 0, 1), val = clamp(v / 255, 0, 1);
  const Num c = val * sat;
  const Num x = c * (1 - std::abs((mod(hue * 6, 2) - 1).real()));
  const Num m = val - c;
  Num r1 = c, g1 = 0, b1 = x;
  if (hue < 0.16666666666666666) {
    r1 = c, g1 = x, b1 = 0;
  } else if (hue < kThird) {
    r1 = x, g1 = c, b1 = 0;
  } else if (hue < 0.5) {
    r1 = 0, g1 = c, b1 = x;
  } else if (hue < kTwoThirds) {
    r1 = 0, g1 = x, b1 = c;
  } else if (hue < 0.8333333333333334) {
    r1 = x, g1 = 0, b1 = c;
  }
  // The runtime's round: to the nearest, halves to the even one.
  const auto round = [](Num n) { return Num(std::nearbyint(n.real())); };
  return {round((r1 + m) * 255), round((g1 + m) * 255), round((b1 + m) * 255)};
}

}  // namespace game::palette

// rgb_to_hsv(r, g, b): [h, s, v], fractions of 0 to 1.
RValue* kwl_Script_rgb_to_hsv(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  const Hsv c = RgbToHsv(Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2));
  const Value out = Triple(c.h, c.s, c.v);
  RValue_Assign(result, &out);
  return result;
}

// hsv_to_rgb(h, s, v) on the 0-255 scale: [r, g, b], whole numbers of 0 to 255.
RValue* kwl_Script_hsv_to_rgb(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  const Rgb c = HsvToRgb(Arg(argc, args, 0), Arg(argc, args, 1), Arg(argc, args, 2));
  const Value out = Triple(c.r, c.g, c.b);
  RValue_Assign(result, &out);
  return result;
}

// scr_pallete_shift(palette, dh, ds, dv): a new palette array, every colour
// turned in hue and moved in saturation and value; alphas pass unchanged.
RValue* kwl_Script_scr_pallete_shift(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  const Value palette = argc > 0 ? Value::Of(*args[0]) : Value();
  const Num dh = Arg(argc, args, 1), ds = Arg(argc, args, 2), dv = Arg(argc, args, 3);
  Value out = Call(kFn<"array_create">, 0);
  const int32_t length = palette.kindOf() == VALUE_ARRAY ? Real_ToInt32(array_length(palette).real()) : 0;
  for (int32_t i = 0; i < length; i += 4) {
    const Value r = array_get(palette, i), g = array_get(palette, i + 1), b = array_get(palette, i + 2);
    const Value a = array_get(palette, i + 3);
    const Hsv hsv = RgbToHsv(r.num(), g.num(), b.num());
    const Rgb rgb = HsvToRgb(hsv.h * 255 + dh, hsv.s * 255 + ds, hsv.v * 255 + dv);
    for (Num channel : {rgb.r, rgb.g, rgb.b}) Call(kFn<"array_push">, out, channel / 255);
    Call(kFn<"array_push">, out, a);
  }
  RValue_Assign(result, &out);
  return result;
}

// The script file's top-level code: the three scripts under their names.
RValue* kwl_GlobalScript_scr_pallete_shift(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  QkObjectBase* global = reinterpret_cast<QkObjectBase*>(self);
  shifts.rgb_to_hsv = MethodOf(&kwl_Script_rgb_to_hsv, global);
  shifts.hsv_to_rgb = MethodOf(&kwl_Script_hsv_to_rgb, global);
  shifts.scr_pallete_shift = MethodOf(&kwl_Script_scr_pallete_shift, global);
  return result;
}

// The shift table: each owner's shiftable colours as a palette array.
RValue* kwl_GlobalScript_scr_pallette_shifts(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  using namespace game::palette;
  Frame frame(__func__, self, other);
  const Value map = Call(kFn<"ds_map_create">);
  shifts.paletteShifts = map;
  for (const ShiftRow& row : kShiftRows) {
    Value colours = Call(kFn<"array_create">, 0);
    for (uint32_t c : row.colours) Call(kFn<"array_push">, colours, double(c));
    Call(kFn<"ds_map_set">, map, row.owner, scr_palette(colours));
  }
  return result;
}
