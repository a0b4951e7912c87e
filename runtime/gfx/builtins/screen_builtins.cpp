/*
 * Reads pixels back from the screen, either to write them to a PNG file or to hand a single one to
 * a script. The two save builtins work out a rectangle and share SaveRect, while
 * Command_ScreenShot takes the whole back buffer. The pixel builtins share GetPixel, which maps a
 * room position to the window first. Saving accepts just the 8-bit RGBA format; a single pixel can
 * be of whatever format RValue_FromPixel decodes.
 */
#include "runtime/gfx/builtins/screen_builtins.h"

#include <algorithm>
#include <cstring>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/pixel_value.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/runner_data.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// The pixels read back, freed however the save ends (the format error raises).
struct ReadPixels {
  uint8_t* pixels = nullptr;
  // Copying is barred because two holders would free the same block.
  ReadPixels(const ReadPixels&) = delete;
  ReadPixels& operator=(const ReadPixels&) = delete;
  ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format)
      : pixels(Graphics::ReadScreenPixels(x, y, w, h, format)) {}
  ~ReadPixels() { MemoryManager::Free(pixels); }
};

// A screenshot is opaque whatever the back buffer's alpha says.
// `refused` is the error for a target format other than 8-bit RGBA (one %s, the format's name).
void SaveRect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, const char* refused) {
  if (name == nullptr) return;
  int32_t format = 0;
  const ReadPixels read(x, y, w, h, &format);
  if (read.pixels == nullptr) return;
  // Checked before the loop, which assumes four bytes per pixel and would step wrongly through
  // another format.
  if (format != kSurfaceRGBA8) {
    Code_Error(refused, GR_Surface_FormatName(format));
    return;
  }
  // Widened before multiplying, so the count is not limited to the range of a 32-bit int.
  const size_t count = size_t(w) * size_t(h);
  for (size_t i = 0; i < count; ++i) read.pixels[i * 4 + 3] = 0xFF;
  write_png_file(name, read.pixels, w, h, -1);
}

// The area of the window the application surface fills, opaque.
BUILTIN(F_ScreenSave) {
  const char* name = QkGetString(args, 0);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  Window_GetLetterbox(&left, &top, &right, &bottom);
  // The letterbox comes as edges while SaveRect takes a size, hence the subtractions.
  SaveRect(name, left, top, right - left, bottom - top,
           "screen_save() trying to save screen from surface with unsupported format %s");
}

BUILTIN(F_ScreenSavePart) {
  const char* name = QkGetString(args, 0);
  // 64-bit values keep the clipping sums from overflowing on extreme arguments.
  int64_t x = QkGetInt32(args, 1), y = QkGetInt32(args, 2), w = QkGetInt32(args, 3), h = QkGetInt32(args, 4);
  // The part left of the window is cut from the width before x is zeroed: x = -10 with w = 50
  // becomes x = 0 with w = 40. The order matters, since w needs the old x.
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  w = std::min<int64_t>(w, Window_GetWidth() - x);
  h = std::min<int64_t>(h, Window_GetHeight() - y);
  // A rectangle wholly outside the window, or with no size, writes no file and raises no error.
  if (w <= 0 || h <= 0) return;
  SaveRect(name, int32_t(x), int32_t(y), int32_t(w), int32_t(h),
           "screen_save_part() trying to save screen from surface with unsupported format %s");
}

// The back-buffer pixel under a room position, as a real with alpha (or an array
// for float targets); real 0 outside the window or when nothing could be read.
void GetPixel(RValue& result, const RValue* args) {
  // Set before the checks, so that each early return leaves 0.
  Result_SetReal(result, 0);
  int32_t x, y;
  // The arguments are room coordinates; the current view decides which window pixel they fall on.
  Window_RoomToView(g_RoomViewCurrent, &x, &y, QkGetReal(args, 0), QkGetReal(args, 1));
  if (x < 0 || y < 0 || x >= Window_GetWidth() || y >= Window_GetHeight()) return;
  int32_t format = 0;
  uint8_t* pixel = Graphics::ReadScreenPixels(x, y, 1, 1, &format);
  if (pixel == nullptr) return;
  RValue_FromPixel(&result, pixel, format);
  // The value has been decoded by now, so the read-back block can go.
  MemoryManager::Free(pixel);
  if (RValue_Kind(&result) == VALUE_REAL) Result_SetReal(result, double(static_cast<uint32_t>(result.real)));
}

BUILTIN(F_DrawGetPixelExt) { GetPixel(result, args); }

BUILTIN(F_DrawGetPixel) {
  GetPixel(result, args);
  // Also runs after a failed read, where the 0 stays 0.
  Pixel_DropAlpha(&result);
}

const BuiltinRow kRows[] = {
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
};

}  // namespace

// Refuses a null or empty name with an error, where SaveRect returns silently on a null one.
void Command_ScreenShot(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    Code_Error("Trying to save screen to empty image file name.");
    return;
  }
  const int32_t w = Window_GetBackBufferWidth(), h = Window_GetBackBufferHeight();
  int32_t format = kSurfaceRGBA8;
  const ReadPixels read(0, 0, w, h, &format);
  if (read.pixels == nullptr) return;
  if (format != kSurfaceRGBA8) {
    Code_Error("Command_ScreenShot() trying to save screen from surface with unsupported format %s",
               GR_Surface_FormatName(format));
    return;
  }
  write_png_file(name, read.pixels, w, h, -1);
}

BuiltinGroup Screen_Builtins() { return BuiltinGroup_Of(kRows); }
