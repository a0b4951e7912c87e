// Palettes: the registry of every character's ready-made palettes (pattern and
// replacement colour lists as palette arrays: red, green, blue, alpha per
// colour, each 0 to 1) and the palette swap that draws with one.
#pragma once

#include "game/kwl/kwl.h"

namespace game::palette {

// The palette-swap shader of the data file.
using game::shader::sh_palette_swap;

// A palette array of a list of colours (0xBBGGRR).
kwl::Value Array(const kwl::Value& colours);

// The palette globals (palleteFrom, palleteTo, palleteName) from the
// unlockables' owned palette of `key` (a character, or a demon or killer key);
// left as they were when there is none.
void TakeOwned(kwl::Num key);

// A colour as hue, saturation and value (fractions of 0 to 1), and as red,
// green and blue (whole numbers on the 0-255 scale; a hue below 0 is not
// wrapped, so a channel may leave it).
struct Hsv {
  kwl::Num h, s, v;
};
struct Rgb {
  kwl::Num r, g, b;
};
Hsv RgbToHsv(kwl::Num r, kwl::Num g, kwl::Num b);
// h, s and v on the 0-255 scale; the hue wraps at 256.
Rgb HsvToRgb(kwl::Num h, kwl::Num s, kwl::Num v);

}  // namespace game::palette

RValue* kwl_GlobalScript_scr_palletes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_palette_list_push(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_palette(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_pallette_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_palette_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
