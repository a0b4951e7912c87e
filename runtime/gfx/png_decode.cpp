/*
 * Turns PNG data in memory into rows of 8-bit RGBA with libpng, either as one block or in bands
 * handed to a sink. PNG_Decode and PNG_DecodeBands check the signature and share DecodeInto, which
 * sets up the conversion through ReadHeaderAsRGBA8 and pulls bytes through ReadBytes. A libpng
 * error leaves by a long jump to a single clean-up in DecodeInto, which then returns false.
 * PNG_ReadHeader finds the size from the first bytes without decoding. No decoder state is kept
 * between calls.
 */
#include "runtime/gfx/png_decode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {
constexpr size_t kSignatureSize = 8;

// A cursor over the caller's bytes, which must outlive the decode. The position stays at or below
// length.
struct ReadState {
  const uint8_t* data;
  size_t length;
  size_t position;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  // Comparing with what is left cannot wrap, as position + count could. png_error does not return,
  // so the copy is not reached.
  if (count > state->length - state->position) png_error(png, "truncated PNG data");
  std::memcpy(out, state->data + state->position, count);
  state->position += count;
}

// libpng requires that an error handler does not return; the jump lands at the setjmp in
// DecodeInto.
void ReportError(png_structp png, png_const_charp) {
  g_Console->Output("ReadPNG :: a PNG error occured\n");
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Most significant byte first: 00 00 01 02 gives 258. Widening before the shift keeps a high first
// byte out of a sign bit.
uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Reads the header and sets the transforms to 8-bit RGBA; the number of passes.
int32_t ReadHeaderAsRGBA8(png_structp png, png_infop info, uint32_t* outWidth, uint32_t* outHeight) {
  png_read_info(png, info);
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  // Checked before any pixel memory is asked for; it also makes the later casts to int32_t fit.
  if (width == 0 || height == 0 || width > uint32_t(kImageMaxSide) || height > uint32_t(kImageMaxSide)) {
    png_error(png, "image size out of range");
  }
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Images without alpha get an opaque fourth byte. Where the tRNS step has already produced
  // alpha, libpng adds no filler.
  if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  const int32_t passes = png_set_interlace_handling(png);
  // Has to follow every transform, as it recomputes the row size tested next: a width of 100 must
  // give 400 bytes.
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row size");
  *outWidth = width;
  *outHeight = height;
  return passes;
}

// Decodes into `*out` (whole), or with a sink a band of `bandRows` rows at a
// time into one band's block (an interlaced image, whose passes revisit every
// row, as one band of all its rows). Kept apart from C++ objects because of the
// long jump.
bool DecodeInto(const uint8_t* bytes, size_t length, PNG_BandSink* sink, int32_t bandRows, uint8_t** out,
                uint32_t* outWidth, uint32_t* outHeight) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReportError, IgnoreWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  ReadState state{bytes, length, 0};
  // Volatile because both pointers change after setjmp; otherwise their values would be
  // indeterminate in the clean-up after a long jump.
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  // Errors from here to the end of the decode arrive in this branch, with either pointer still
  // null if the failure came before its allocation.
  if (setjmp(png_jmpbuf(png))) {
    MemoryManager::Free(rows);
    MemoryManager::Free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state, ReadBytes);
  uint32_t width = 0, height = 0;
  const int32_t passes = ReadHeaderAsRGBA8(png, info, &width, &height);
  // A height of 1000 with bandRows 64 gives bands of 64 rows; no sink, an interlaced image or
  // bandRows of 0 gives one of 1000.
  const uint32_t band = sink == nullptr || passes > 1 || bandRows <= 0 ? height : std::min(height, uint32_t(bandRows));
  pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t{width} * band * 4, __FILE__, __LINE__, false));
  rows = static_cast<png_bytep*>(MemoryManager::Alloc(sizeof(png_bytep) * band, __FILE__, __LINE__, false));
  if (pixels == nullptr || rows == nullptr) png_error(png, "out of memory");
  for (uint32_t y = 0; y < band; ++y) rows[y] = pixels + size_t{y} * width * 4;
  if (band == height) {
    png_read_image(png, rows);
    if (sink != nullptr) {
      sink->Begin(int32_t(width), int32_t(height));
      sink->Rows(pixels, 0, int32_t(height));
    }
  } else {
    // Begin comes once, ahead of the rows. An error in a later band still returns false, so a sink
    // may have taken part of an image by then.
    sink->Begin(int32_t(width), int32_t(height));
    for (uint32_t y = 0; y < height; y += band) {
      // The last band may be short: 1000 rows in bands of 64 end with 40.
      const uint32_t count = std::min(band, height - y);
      png_read_rows(png, rows, nullptr, count);
      // The next band overwrites this block, so the sink must use or copy the rows during the
      // call.
      sink->Rows(pixels, int32_t(y), int32_t(count));
    }
  }
  // Reads the chunks after the image, so data cut off there fails the decode although the rows
  // were complete.
  png_read_end(png, nullptr);
  MemoryManager::Free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  // With a sink the block was just a work area; otherwise it passes to the caller, who releases it
  // with PNG_FreePixels.
  if (sink != nullptr) {
    MemoryManager::Free(pixels);
  } else {
    *out = pixels;
  }
  *outWidth = width;
  *outHeight = height;
  return true;
}
}  // namespace

bool PNG_IsPNG(const void* bytes, size_t length) {
  return bytes != nullptr && length >= kSignatureSize &&
         png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, kSignatureSize) == 0;
}

bool PNG_ReadHeader(const void* bytes, size_t length, int32_t* width, int32_t* height) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (!PNG_IsPNG(bytes, length) || length < 24) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (std::memcmp(p + 12, "IHDR", 4) != 0) return false;
  const uint32_t w = ReadBE32(p + 16);
  const uint32_t h = ReadBE32(p + 20);
  if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide)) return false;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

// A failed decode returns null and leaves the size at -1 by -1. Either size pointer may be null.
uint8_t* PNG_Decode(const void* bytes, size_t length, int32_t* width, int32_t* height, int32_t halve) {
  if (width != nullptr) *width = -1;
  if (height != nullptr) *height = -1;
  if (!PNG_IsPNG(bytes, length)) {
    g_Console->Output("Not a PNG\n");
    return nullptr;
  }
  uint8_t* pixels = nullptr;
  uint32_t w = 0;
  uint32_t h = 0;
  if (!DecodeInto(static_cast<const uint8_t*>(bytes), length, nullptr, 0, &pixels, &w, &h)) return nullptr;
  int32_t sw = static_cast<int32_t>(w);
  int32_t sh = static_cast<int32_t>(h);
  // Scales within the same block and updates sw and sh, so the size returned can be smaller than
  // the header's.
  if (halve != 0) Texture_ApplyGlobalScale(pixels, &sw, &sh);
  if (width != nullptr) *width = sw;
  if (height != nullptr) *height = sh;
  return pixels;
}

bool PNG_DecodeBands(const void* bytes, size_t length, int32_t bandRows, PNG_BandSink& sink) {
  if (!PNG_IsPNG(bytes, length)) {
    g_Console->Output("Not a PNG\n");
    return false;
  }
  uint8_t* unused = nullptr;
  uint32_t w = 0, h = 0;
  return DecodeInto(static_cast<const uint8_t*>(bytes), length, &sink, bandRows, &unused, &w, &h);
}

void PNG_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }

// Empty because DecodeInto destroys its libpng structures on every path.
void PNG_FreeDecoder() {}
