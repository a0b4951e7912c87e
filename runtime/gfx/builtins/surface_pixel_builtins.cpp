// Surface pixels: saving a surface (or part of it) as a PNG file or into a
// buffer, reading one pixel in the surface's own format, and copying between
// surfaces.
#include <algorithm>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/pixel_value.h"
#include "runtime/gfx/builtins/surface_builtins.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

constexpr int32_t kBufferRefTag = 0x08000001;

// surface_save and surface_save_part: the rectangle, written as an 8-bit RGBA
// PNG of its size.
void Save(const RValue* args, bool part) {
  const int32_t id = Surface_Arg(args, 0);
  const char* name = nullptr;
  int32_t buffer = -1;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    name = QkGetString(args, 1);
  } else {
    buffer = QkGetRef(args, 1, kBufferRefTag, Buffer_Capacity(), nullptr, false, false);
    if (Buffer_Get(buffer) == nullptr) return;
  }
  int32_t x = 0, y = 0, w = GR_Surface_GetWidth(id), h = GR_Surface_GetHeight(id);
  if (part) {
    x = QkGetInt32(args, 2), y = QkGetInt32(args, 3), w = QkGetInt32(args, 4), h = QkGetInt32(args, 5);
  }
  if (!GR_Surface_Exists(id)) {
    Code_Error("Trying to use non-existing surface.");
    return;
  }
  Texture* t = GR_Surface_GetDeviceTexture(id);
  const int32_t format = t != nullptr ? t->format : 0;
  if (format != kSurfaceRGBA8) {
    const char* formatName = GR_Surface_FormatName(format);
    if (part) {
      Code_Error("F_SurfaceSavePart: surface format is %s but must be %s", formatName, "surface_rgba8unorm");
    } else {
      Code_Error("F_SurfaceSave: surface format is %s but must be %s", formatName, "surface_rgba8unorm");
    }
    return;
  }
  // The PNG has the size asked for; what lies outside the surface's texture is
  // transparent black. A size no image may have is refused before the block is
  // asked for.
  if (w > kImageMaxSide || h > kImageMaxSide) {
    g_Console->Output("surface_save_part: the rectangle (%d x %d) is larger than %d pixels a side\n", w, h,
                      kImageMaxSide);
    return;
  }
  uint8_t* pixels = GR_Surface_ReadRect(t, x, y, w, h);
  if (pixels == nullptr) return;
  write_png_file(name, pixels, w, h, buffer);
  MemoryManager::Free(pixels);
}

BUILTIN(F_SurfaceSave) { Save(args, false); }
BUILTIN(F_SurfaceSavePart) { Save(args, true); }

// The pixel in the surface's format; real 0 outside the surface or when nothing
// could be read. The format is judged only once a pixel was read, so a point
// outside gives 0 whatever the format.
void GetPixelExt(RValue& result, const RValue* args) {
  Result_SetReal(result, 0);
  int32_t id;
  if (!Surface_ArgExisting(args, 0, &id)) return;
  const int32_t x = QkGetInt32(args, 1), y = QkGetInt32(args, 2);
  Texture* t = GR_Surface_GetDeviceTexture(id);
  if (t == nullptr) return;
  if (x < 0 || y < 0 || x >= GR_Surface_GetWidth(id) || y >= GR_Surface_GetHeight(id)) return;
  // Freed however the call ends (the format error raises).
  struct Read {
    uint8_t* pixel;
    ~Read() { MemoryManager::Free(pixel); }
  } read{Graphics::ReadSurfacePixels(t, x, y, 1, 1)};
  if (read.pixel == nullptr) return;
  if (Pixel_BytesOf(t->format) == 0) {
    Code_Error("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
               GR_Surface_FormatName(t->format));
    return;
  }
  RValue_FromPixel(&result, read.pixel, t->format);
}

BUILTIN(F_SurfaceGetPixelExt) { GetPixelExt(result, args); }

BUILTIN(F_SurfaceGetPixel) {
  GetPixelExt(result, args);
  Pixel_DropAlpha(&result);
}

// Every pixel of the source rectangle, alpha included, replaces the destination's.
// The destination is drawn into as the stage-0 target, so a source that was the
// target (the application surface in a Draw event) is read, not drawn into.
void Copy(const RValue* args, bool part) {
  int32_t dest, src;
  if (!Surface_ArgExisting(args, 0, &dest) || !Surface_ArgExisting(args, 3, &src)) return;
  if (!GR_Surface_SetTarget(0, dest, -1)) return;
  g_States.SaveStates();
  // The states and the target go back however the rest ends (an argument of
  // the wrong kind raises).
  struct Restore {
    ~Restore() {
      g_States.RestoreStates(false);
      GR_Surface_ResetTarget();
    }
  } restore;
  g_States.SetRenderState(kRS_BlendEnable, 0);
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  const int32_t x = QkGetInt32(args, 1), y = QkGetInt32(args, 2);
  int32_t sx = 0, sy = 0, w = GR_Surface_GetWidth(src), h = GR_Surface_GetHeight(src);
  if (part) sx = QkGetInt32(args, 4), sy = QkGetInt32(args, 5), w = QkGetInt32(args, 6), h = QkGetInt32(args, 7);
  Graphics::CopySurfaceRegion(GR_Surface_GetDeviceTexture(src), sx, sy, w, h, x, y);
}

BUILTIN(F_SurfaceCopy) { Copy(args, false); }
BUILTIN(F_SurfaceCopyPart) { Copy(args, true); }

const BuiltinRow kRows[] = {
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

}  // namespace

BuiltinGroup Surface_PixelBuiltins() { return BuiltinGroup_Of(kRows); }
