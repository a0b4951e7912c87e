#include "runtime/gfx/draw_helpers.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/input/loadsave_file.h"
#include "runtime/platform/console.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/value_operators.h"

void GR_RotatedRectBounds(float w, float h, float px, float py, float angle, float* minX, float* minY, float* maxX,
                          float* maxY) {
  if (std::fabs(double(angle)) <= g_MathEpsilon) {
    *minX = 0, *minY = 0, *maxX = w, *maxY = h;
    return;
  }
  const double r = double(angle) * 3.1415927 / 180.0;
  const float c = float(std::cos(r)), s = float(std::sin(r));
  const float xs[4] = {0, w, 0, w}, ys[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    const float x = px + (xs[i] - px) * c - (ys[i] - py) * s;
    const float y = py + (xs[i] - px) * s + (ys[i] - py) * c;
    *minX = i == 0 ? x : std::min(*minX, x);
    *minY = i == 0 ? y : std::min(*minY, y);
    *maxX = i == 0 ? x : std::max(*maxX, x);
    *maxY = i == 0 ? y : std::max(*maxY, y);
  }
}

void GR_SetOrthoView(float x, float y, float w, float h, float angle) {
  const float cx = x + 0.5f * w, cy = y + 0.5f * h;
  const float t = angle * -3.1415927f / 180.0f;
  const float eye[3] = {cx, cy, -16000.0f}, at[3] = {cx, cy, 0.0f}, up[3] = {std::sin(t), std::cos(t), 0.0f};
  float view[16], projection[16];
  Matrix_BuildLookAt(view, eye, at, up);
  GR_SetMatrix(kMatrixView, view);
  GR_D3D_SetProjection(true, 1.0f, 32000.0f);
  // The back buffer is bottom-up: its projection flips the height.
  Matrix_BuildOrtho(projection, w, -(float(Graphics::TargetFlip()) * h), 1.0f, 32000.0f);
  GR_SetMatrix(kMatrixProjection, projection);
  GR_SetSpriteCulling(false);
}

namespace {

struct PngOut {
  LoadSaveFile* file;
  int32_t buffer;
};

// A write that does not take every byte (a full disk, a fixed buffer) fails
// the stage it happens in.
void WriteOut(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
  const bool written = out->file != nullptr ? LoadSave_FWrite(data, 1, length, out->file) == length
                                            : Buffer_WriteRaw(out->buffer, data, int32_t(length)) == kBufferOk;
  if (!written) png_error(png, "write failed");
}
void FlushNothing(png_structp) {}
// Failures are reported by the stage they end; libpng itself stays quiet.
void QuietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// One libpng stage under its own landing point: false (after the message) when
// libpng jumped out of it.
template <typename Fn>
bool Stage(png_structp png, const char* failure, Fn fn) {
  if (setjmp(png_jmpbuf(png)) != 0) {
    g_Console->Output("%s", failure);
    return false;
  }
  fn();
  return true;
}

}  // namespace

namespace {

// The last two stages' messages: the buffer form's, then the bitmap form's,
// which end their line.
const char* const kBytesFailed[] = {"[write_png_file] Error during writing bytes",
                                    "[write_png_file] Error during writing bytes\n"};
const char* const kEndFailed[] = {"[write_png_file] Error during end of write",
                                  "[write_png_file] Error during end of write\n"};

// The stages of a PNG into an opened output.
bool WritePng(PngOut& out, const uint8_t* pixels, int32_t width, int32_t height, bool endLines) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  png_bytep* rows = nullptr;
  bool ok = false;
  if (png == nullptr) {
    g_Console->Output("[write_png_file] png_create_write_struct failed\n");
  } else if (info == nullptr) {
    g_Console->Output("[write_png_file] png_create_info_struct failed\n");
  } else {
    rows = static_cast<png_bytep*>(
        MemoryManager::Alloc(sizeof(png_bytep) * size_t(std::max(height, 1)), __FILE__, __LINE__, true));
    for (int32_t i = 0; rows != nullptr && i < height; ++i) {
      rows[i] = const_cast<png_bytep>(pixels + size_t(i) * size_t(width) * 4);
    }
    ok = rows != nullptr &&
         Stage(png, "[write_png_file] Error during init_io\n",
               [&] { png_set_write_fn(png, &out, WriteOut, FlushNothing); }) &&
         Stage(png, "[write_png_file] Error during writing header\n",
               [&] {
                 // Any size the format holds: the library's default limit is lower.
                 png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
                 png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                              PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
                 png_write_info(png, info);
               }) &&
         Stage(png, kBytesFailed[endLines], [&] { png_write_image(png, rows); }) &&
         Stage(png, kEndFailed[endLines], [&] { png_write_end(png, nullptr); });
  }
  MemoryManager::Free(rows);
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok;
}

}  // namespace

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t buffer) {
  PngOut out{nullptr, buffer};
  if (name != nullptr) {
    out.file = LoadSave_FOpen(name, "wb");
    if (out.file == nullptr) return false;
  }
  const bool ok = WritePng(out, pixels, width, height, false);
  // Bytes still held for the file count only once they reach it.
  return out.file == nullptr ? ok : LoadSave_FClose(out.file) && ok;
}

bool write_png_file(const CBitmap32& bitmap, const char* path) {
  PngOut out{path != nullptr ? LoadSave_FOpen(path, "wb") : nullptr, -1};
  const bool ok = out.file != nullptr &&
                  WritePng(out, reinterpret_cast<const uint8_t*>(bitmap.Pixels()), bitmap.GetWidth(),
                           bitmap.GetHeight(), true);
  // The file itself is opened when its bytes go to it, at the close.
  if (out.file == nullptr || !LoadSave_FClose(out.file)) {
    g_Console->Output("[write_png_file] File %s could not be opened for writing\n", path != nullptr ? path : "");
    return false;
  }
  return ok;
}
