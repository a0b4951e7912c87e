// Palettes: the registry of every character's ready-made palettes (pattern and
// replacement colour lists as palette arrays: red, green, blue, alpha per
// colour, each 0 to 1) and the palette swap that draws with one.
#pragma once

#include "game/kwl/kwl.h"

namespace game::palette {

// The palette-swap shader of the data file.
constexpr int32_t kShaderPaletteSwap = 5;

// A palette array of a list of colours (0xBBGGRR).
kwl::Value Array(const kwl::Value& colours);

// The palette globals (palleteFrom, palleteTo, palleteName) from the
// unlockables' owned palette of `key` (a character, or a demon or killer key);
// left as they were when there is none.
void TakeOwned(kwl::Num key);

}  // namespace game::palette

RValue* kwl_GlobalScript_scr_palletes(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_palette_list_push(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_palette(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_pallette_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_palette_swap(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
