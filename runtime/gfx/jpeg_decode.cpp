/*
 * Reads a JPEG's size by walking its marker segments, or decodes it whole through libjpeg.
 * ReadJPEG wraps Decode, which sets up the error handler and memory source before reading the
 * header and then the rows. A failure inside the library or in Decode's own checks jumps back to
 * the one setjmp, where everything is released and the reason is copied out for the console.
 */
#include "runtime/gfx/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include "runtime/gfx/image_kind.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct ErrorManager {
  // Must stay the first member: the library knows only this part, and ErrorExit casts its address
  // back to the whole ErrorManager.
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The library's standard handler would end the process; a damaged page must not.
void ErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

// Drops the library's warnings, which its standard handler would print to stderr.
void QuietMessage(j_common_ptr) {}

// A memory source that treats running out of data as an error: the library's own
// would pad a truncated image with an end marker and decode grey rows.
void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr cinfo) {
  // The whole image is in the buffer from the start, so a request for more means the data ended
  // early. ERREXIT does not return here; the return below only satisfies the signature.
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}
void SkipInput(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // Checked before the subtraction, as the unsigned bytes_in_buffer would otherwise wrap to a huge
  // count.
  if (static_cast<size_t>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

// Kept apart from C++ objects because of the long jump.
bool Decode(const uint8_t* data, size_t length, uint8_t** out, int32_t* outWidth, int32_t* outHeight, char* reason,
            size_t reasonSize) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_source_mgr src;
  // Both pointers change after setjmp, and without volatile their values would be indeterminate
  // once longjmp has returned there.
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  cinfo.mem = nullptr;  // what destroy tests when create itself failed
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = QuietMessage;
  // Has to come before the first library call that can fail, since ErrorExit jumps to this point.
  // Either pointer may still be null then.
  if (setjmp(err.jump)) {
    std::snprintf(reason, reasonSize, "%s", err.message);
    jpeg_destroy_decompress(&cinfo);
    MemoryManager::Free(row);
    MemoryManager::Free(pixels);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  src.init_source = InitSource;
  src.fill_input_buffer = FillInput;
  src.skip_input_data = SkipInput;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = TermSource;
  src.next_input_byte = data;
  src.bytes_in_buffer = length;
  cinfo.src = &src;
  jpeg_read_header(&cinfo, TRUE);
  // Tested before anything is allocated for the pixels; at the limit, 16384 x 16384 x 4 bytes make
  // 1 GiB.
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > uint32_t(kImageMaxSide) ||
      cinfo.image_height > uint32_t(kImageMaxSide)) {
    std::snprintf(err.message, sizeof err.message, "image size out of range");
    longjmp(err.jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  const uint32_t w = cinfo.output_width;
  const uint32_t h = cinfo.output_height;
  const int comps = cinfo.output_components;
  if (comps != 1 && comps != 3 && comps != 4) {
    std::snprintf(err.message, sizeof err.message, "%d colour components", comps);
    longjmp(err.jump, 1);
  }
  pixels = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * h * 4, __FILE__, __LINE__, false));
  row = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(comps), __FILE__, __LINE__, false));
  if (pixels == nullptr || row == nullptr) {
    std::snprintf(err.message, sizeof err.message, "out of memory");
    longjmp(err.jump, 1);
  }
  while (cinfo.output_scanline < h) {
    // Worked out before the read, because jpeg_read_scanlines advances output_scanline.
    uint8_t* o = pixels + size_t(cinfo.output_scanline) * w * 4;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (uint32_t x = 0; x < w; ++x, o += 4) {
      const uint8_t* s = row + size_t(x) * size_t(comps);
      if (comps == 1) {
        o[0] = o[1] = o[2] = s[0];
        o[3] = 255;
      } else if (comps == 3) {
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
        o[3] = 255;
      } else {
        o[0] = s[0];
        o[1] = s[1];
        o[2] = s[2];
        o[3] = s[3];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Freed only after the finishing call, which can still fail and jump to the cleanup that frees
  // `row` itself.
  MemoryManager::Free(row);
  *out = pixels;
  *outWidth = int32_t(w);
  *outHeight = int32_t(h);
  return true;
}

}  // namespace

bool JPEG_ReadHeader(const void* data, size_t n, int32_t* width, int32_t* height) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr || n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  size_t i = 2;
  while (i + 9 < n) {
    if (p[i] != 0xFF) return false;
    const uint8_t marker = p[i + 1];
    const size_t length = (size_t{p[i + 2]} << 8) | p[i + 3];
    // The range C0 to CF holds the frame headers except for C4 (Huffman tables), C8 (reserved) and
    // CC (arithmetic coding conditioning).
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // Height comes before width, both big-endian: bytes 01 2C at i + 5 give a height of 300.
    if (sof) {
      *height = (p[i + 5] << 8) | p[i + 6];
      *width = (p[i + 7] << 8) | p[i + 8];
      return true;
    }
    if (length < 2) return false;
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 puts
    // the next marker at 20.
    i += 2 + length;
  }
  return false;
}

uint8_t* ReadJPEG(const void* data, size_t length, int32_t* width, int32_t* height) {
  if (width != nullptr) *width = -1;
  if (height != nullptr) *height = -1;
  uint8_t* pixels = nullptr;
  int32_t w = 0;
  int32_t h = 0;
  // This text is printed when the null or empty test skips Decode.
  char reason[JMSG_LENGTH_MAX] = "no data";
  if (data == nullptr || length == 0 ||
      !Decode(static_cast<const uint8_t*>(data), length, &pixels, &w, &h, reason, sizeof reason)) {
    g_Console->Output("ReadJPEG :: a JPEG error occured (%s)\n", reason);
    return nullptr;
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return pixels;
}

void JPEG_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }
