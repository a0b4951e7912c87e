// User primitives: up to 1001 vertices collected between draw_primitive_begin
// and draw_primitive_end, optionally textured.
#include "runtime/gfx/builtins/shape_builtins.h"

#include "runtime/gfx/primitives.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

float F(const RValue* args, int i) { return QkGetFloat(args, i); }
// Colours are read as signed and reinterpreted with their bits unchanged, so -1 becomes
// 0xFFFFFFFF.
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QkGetInt32(args, i)); }

// Passing -1 as the texture makes this the untextured case of the same call that
// draw_primitive_begin_texture uses.
BUILTIN(F_DrawPrimitiveBegin) { GR_Draw_PrimitiveBegin(QkGetInt32(args, 0), -1); }

// A texture id, -1, or a page entry the engine handed out (pointer or number
// alike); GR_Draw_PrimitiveBegin refuses the rest.
BUILTIN(F_DrawPrimitiveBeginTexture) { GR_Draw_PrimitiveBegin(QkGetInt32(args, 0), QkGetPtrOrInt(args, 1)); }

// The vertex handlers keep nothing here: the collected vertices live behind the GR_Draw calls, so
// a script has to call begin, then the vertices, then end.
BUILTIN(F_DrawVertex) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }
BUILTIN(F_DrawVertexColour) { GR_Draw_Vertex_Colour(F(args, 0), F(args, 1), C(args, 2), F(args, 3)); }
BUILTIN(F_DrawVertexTexture) { GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3)); }
// The texture coordinates come between position and colour, so the colour is argument 4 here but
// argument 2 in draw_vertex_colour.
BUILTIN(F_DrawVertexTextureColour) {
  GR_Draw_Vertex_Texture_Colour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}
BUILTIN(F_DrawPrimitiveEnd) { GR_Draw_PrimitiveEnd(); }

// Both spellings of colour point at one handler, so their argument counts must stay equal; the
// handlers index the arguments without checking a count.
const BuiltinRow kRows[] = {
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
};

}  // namespace

BuiltinGroup Primitive_Builtins() { return BuiltinGroup_Of(kRows); }
