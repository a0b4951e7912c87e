// The draw font, text alignment, measuring and drawing builtins, and the per-font
// SDF, effect and glyph-cache builtins.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

// The Graphics family's text rows (draw_set_font .. draw_text_ext_transformed_colour),
// its font information rows (texture, UVs, info) and its SDF and effect rows.
BuiltinGroup Text_DrawBuiltins();
BuiltinGroup Font_InfoBuiltins();
BuiltinGroup Font_EffectBuiltins();
// The Resource family's font rows (adding fonts).
BuiltinGroup Font_Builtins();

// Typed shortcuts of compiled code.
void Draw_SetFont(int32_t font);
void Draw_SetHAlign(int32_t value);
void Draw_SetVAlign(int32_t value);
