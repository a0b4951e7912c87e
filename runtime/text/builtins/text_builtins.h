// The draw font, text alignment, measuring and drawing builtins, and the per-font
// SDF, effect and glyph-cache builtins.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

// The Graphics family's text rows (draw_set_font .. draw_text_ext_transformed_colour).
BuiltinGroup Text_DrawBuiltins();
// The Resource family's font rows.
BuiltinGroup Font_Builtins();

// Typed shortcuts of compiled code.
void Draw_SetFont(int32_t font);
void Draw_SetHAlign(int32_t value);
void Draw_SetVAlign(int32_t value);
