// The draw_surface* builtins: each checks the surface (the part forms leave that
// to the back end) and draws its colour texture like a sprite frame.
#include "runtime/gfx/builtins/surface_builtins.h"

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

// Each function below gets its signature from this macro. Drawing a surface does not depend on the
// calling instance, so both instance parameters stay unnamed.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// The blend colour of the forms that take none. White leaves the texture's own colours unchanged.
constexpr uint32_t kWhite = 0xFFFFFF;

float F(const RValue* args, int i) { return QkGetFloat(args, i); }
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QkGetInt32(args, i)); }

BUILTIN(F_DrawSurface) {
  int32_t id;
  // The error is already raised inside the call, so the function only has to stop.
  if (!Surface_ArgExisting(args, 0, &id)) return;
  GR_Surface_Draw_Simple(id, F(args, 1), F(args, 2));
}

BUILTIN(F_DrawSurfaceExt) {
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  // The colour moves to the front, which is why argument 6 is read before the rest and the list
  // skips from 5 to 7.
  GR_Surface_Draw_Ext(id, C(args, 6), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 7));
}

BUILTIN(F_DrawSurfacePart) {
  const int32_t id = Surface_Arg(args, 0);
  // White, a scale of 1 in both directions and the current draw alpha fill the places of the
  // arguments that the ext form takes from the script.
  GR_Surface_Draw_Part(id, kWhite, F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6), 1, 1,
                       GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfacePartExt) {
  const int32_t id = Surface_Arg(args, 0);
  GR_Surface_Draw_Part(id, C(args, 9), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                       F(args, 7), F(args, 8), F(args, 10));
}

BUILTIN(F_DrawSurfaceGeneral) {
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  // Arguments 10 to 13 are four separate colours and go in front; 14, the alpha, stays last.
  GR_Surface_Draw_General(id, C(args, 10), C(args, 11), C(args, 12), C(args, 13), F(args, 1), F(args, 2), F(args, 3),
                          F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), F(args, 9), F(args, 14));
}

BUILTIN(F_DrawSurfaceStretched) {
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  // Without an alpha argument the current draw alpha applies; the ext form uses the one it is
  // given and ignores the draw alpha.
  GR_Surface_Draw_Stretched(id, kWhite, F(args, 1), F(args, 2), F(args, 3), F(args, 4), GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceStretchedExt) {
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  GR_Surface_Draw_Stretched(id, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 6));
}

// Tiles cover the running room; without one there is nothing to cover.
void DrawTiled(int32_t id, uint32_t colour, float x, float y, float xs, float ys, float alpha) {
  // g_RunRoom is read here without a test, so each caller must have checked it first. The area
  // runs from (0, 0) to the room's width and height, so the tiles follow the room's size and not
  // that of the view or target.
  GR_Surface_Draw_Tiled(id, true, true, colour, 0, 0, x, y, xs, ys, 0, 0, float(g_RunRoom->width),
                        float(g_RunRoom->height), alpha);
}

BUILTIN(F_DrawSurfaceTiled) {
  // Comes before the surface check, so without a running room even an unknown surface raises no
  // error.
  if (g_RunRoom == nullptr) return;
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  // The plain form draws the tiles at scale 1, untinted and with the current draw alpha.
  DrawTiled(id, kWhite, F(args, 1), F(args, 2), 1, 1, GR_Draw_GetAlpha());
}

BUILTIN(F_DrawSurfaceTiledExt) {
  if (g_RunRoom == nullptr) return;
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  DrawTiled(id, C(args, 5), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 6));
}

// Each count is one more than the highest argument index its function reads: draw_surface_general
// reads up to args[14] and so takes 15. The functions do not test argc, so the two have to change
// together.
const BuiltinRow kRows[] = {
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
};

}  // namespace

BuiltinGroup Surface_DrawBuiltins() { return BuiltinGroup_Of(kRows); }
