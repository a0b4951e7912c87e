// The sprite drawing builtins (draw_self, draw_sprite and its forms) and the
// entry points compiled game code calls without the builtin table.
//
// Errors: a missing sprite or a sprite kind a form cannot draw raises a runtime
// error and draws nothing; argument errors are the argument readers'.
#pragma once

#include "runtime/builtins/builtin_rows.h"

class CInstance;

BuiltinGroup Sprite_DrawBuiltins();

// Compiled-code forms: self is the calling instance or struct. A negative frame
// stands for self's image_index and needs self to be an instance.
void Draw_Self(CInstance* self);
void Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y);
void Draw_SpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha);
void Draw_SpritePart(CInstance* self, int32_t sprite, float frame, float left, float top, float width, float height,
                     float x, float y);
