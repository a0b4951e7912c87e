/*
 * Unpacks texture pages in two packed forms, told apart by their first four bytes, into 32-bit
 * RGBA. ReadQOIF checks the header and side limits, then decodes a plain page directly or first
 * unpacks a bzip2 one into a temporary buffer that must itself hold a plain page of the same size.
 * Both ways end in QOIF_DecodeStream, which rebuilds pixels from the previous pixel and a table of
 * 64 recent ones. On failure the result is null and the sizes -1; on success the caller owns the
 * pixels and frees them with QOIF_FreePixels.
 */
#include "runtime/gfx/qoif_decode.h"

#include <bzlib.h>

#include <cstring>

#include "runtime/gfx/image_kind.h"
#include "runtime/platform/memory_manager.h"

namespace {
constexpr uint8_t kQoifMagic[4] = {'f', 'i', 'o', 'q'};
constexpr uint8_t kQoz2Magic[4] = {'2', 'z', 'o', 'q'};

struct Pixel {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Table slot from 0 to 63. Different pixels can share a slot, and the later one replaces the
// earlier.
inline uint32_t IndexOf(const Pixel& p) { return uint32_t(p.r ^ p.g ^ p.b ^ p.a) & 63u; }
// Two's-complement value of the low `bits` bits of v.
inline int32_t Signed(uint32_t v, int bits) {
  // Flipping the sign bit and subtracting its weight extends the sign: with 2 bits, 3 gives (3 ^
  // 2) - 2 = -1 and 2 gives -2. The mask lets callers pass values with higher bits still set.
  const uint32_t m = 1u << (bits - 1);
  v &= (1u << bits) - 1;
  return int32_t(v ^ m) - int32_t(m);
}
inline void Put(uint8_t* out, const Pixel& p) {
  out[0] = p.r;
  out[1] = p.g;
  out[2] = p.b;
  out[3] = p.a;
}

bool SizeOk(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= kImageMaxSide && h <= kImageMaxSide; }

// A page that does not decode says nothing here: the device texture's upload
// and the page loader report it; `reason` names the refusal for the reader.
uint8_t* Fail([[maybe_unused]] const char* reason, int32_t* width, int32_t* height) {
  if (width != nullptr) *width = -1;
  if (height != nullptr) *height = -1;
  return nullptr;
}

uint8_t* DecodeQoif(const uint8_t* p, size_t n, int32_t w, int32_t h, int32_t* width, int32_t* height) {
  // Both sides come from 16-bit fields, so w * h is at most 65535 * 65535, which still fits the
  // uint32_t pixel count passed below.
  const size_t bytes = size_t(w) * size_t(h) * 4;
  auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
  if (out == nullptr) return Fail("out of memory", width, height);
  if (!QOIF_DecodeStream(p + kQoifHeaderSize, n - kQoifHeaderSize, out, uint32_t(w) * uint32_t(h))) {
    MemoryManager::Free(out);
    return Fail("the pixel data ends before the image is complete", width, height);
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return out;
}
}  // namespace

bool QOIF_ReadHeader(const void* data, size_t length, int32_t* width, int32_t* height) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr || length < kQoifHeaderSize) return false;
  // Accepts either form, so a caller that needs a particular one must compare the magic itself.
  // The outputs are untouched on failure.
  if (std::memcmp(p, kQoifMagic, 4) != 0 && std::memcmp(p, kQoz2Magic, 4) != 0) return false;
  const int32_t w = int32_t(Image_ReadLE16(p + 4));
  const int32_t h = int32_t(Image_ReadLE16(p + 6));
  if (w == 0 || h == 0) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

// `out` must hold pixelCount * 4 bytes. Input is checked before each read; running out returns
// false with the earlier pixels already written, and bytes after the last pixel are ignored.
bool QOIF_DecodeStream(const uint8_t* s, size_t length, uint8_t* out, uint32_t pixelCount) {
  Pixel table[64] = {};
  // Unwritten slots are transparent black, while the starting pixel is opaque black.
  for (Pixel& e : table) e.a = 0;
  Pixel px;
  size_t at = 0;
  uint32_t emitted = 0;
  while (emitted < pixelCount) {
    if (at >= length) return false;
    const uint8_t b = s[at++];
    if (b < 0x40) {
      px = table[b];
    } else if (b < 0x80) {
      uint32_t run;
      // Short runs cover 1 to 32 pixels; long ones take a second byte and start at 33, so 0x60
      // 0x00 means 33 and 0x7F 0xFF means 8224. A run repeats the current pixel and leaves the
      // table alone.
      if (b < 0x60) {
        run = (b & 0x1Fu) + 1;
      } else {
        if (at >= length) return false;
        run = (b & 0x1Fu) * 256 + s[at++] + 33;
      }
      // A run reaching past the image is cut at its end.
      if (run > pixelCount - emitted) run = pixelCount - emitted;
      uint8_t* o = out + size_t(emitted) * 4;
      for (uint32_t i = 0; i < run; ++i, o += 4) Put(o, px);
      emitted += run;
      continue;
    } else if (b < 0xC0) {
      // Differences of -2 to 1 per channel; the cast wraps modulo 256, so 0 - 1 gives 255. Alpha
      // is kept.
      px.r = uint8_t(px.r + Signed(b >> 4, 2));
      px.g = uint8_t(px.g + Signed(b >> 2, 2));
      px.b = uint8_t(px.b + Signed(b, 2));
      table[IndexOf(px)] = px;
    } else if (b < 0xE0) {
      if (at >= length) return false;
      const uint8_t c = s[at++];
      px.r = uint8_t(px.r + Signed(b, 5));
      px.g = uint8_t(px.g + Signed(c >> 4, 4));
      px.b = uint8_t(px.b + Signed(c, 4));
      table[IndexOf(px)] = px;
    } else if (b < 0xF0) {
      if (length - at < 2) return false;
      // Four 5-bit differences packed below the tag, red highest and alpha lowest, each from -16
      // to 15.
      const uint32_t w = (uint32_t(b) << 16) | (uint32_t(s[at]) << 8) | s[at + 1];
      at += 2;
      px.r = uint8_t(px.r + Signed(w >> 15, 5));
      px.g = uint8_t(px.g + Signed(w >> 10, 5));
      px.b = uint8_t(px.b + Signed(w >> 5, 5));
      px.a = uint8_t(px.a + Signed(w, 5));
      table[IndexOf(px)] = px;
    } else {
      // The low four bits say which channels follow as whole bytes; the others keep their value.
      // 0xF9 needs two bytes, red then alpha. The total is checked first, so the reads below need
      // no test of their own.
      const size_t need = size_t((b >> 3) & 1) + ((b >> 2) & 1) + ((b >> 1) & 1) + (b & 1);
      if (length - at < need) return false;
      if (b & 8) px.r = s[at++];
      if (b & 4) px.g = s[at++];
      if (b & 2) px.b = s[at++];
      if (b & 1) px.a = s[at++];
      table[IndexOf(px)] = px;
    }
    Put(out + size_t(emitted) * 4, px);
    ++emitted;
  }
  return true;
}

uint8_t* ReadQOIF(const void* data, size_t length, int32_t* width, int32_t* height) {
  if (width != nullptr) *width = -1;
  if (height != nullptr) *height = -1;
  const auto* p = static_cast<const uint8_t*>(data);
  int32_t w = 0;
  int32_t h = 0;
  if (!QOIF_ReadHeader(p, length, &w, &h)) return Fail("not a packed page, or a side of 0", width, height);
  if (!SizeOk(w, h)) return Fail("page too large", width, height);
  if (std::memcmp(p, kQoifMagic, 4) == 0) return DecodeQoif(p, length, w, h, width, height);

  // qoz2: the unpacked size is bounded by the largest qoif page of this size (every
  // pixel a five-byte literal), so a damaged size field cannot ask for more.
  const uint32_t unpacked = Image_ReadLE32(p + 8);
  const uint64_t limit = kQoifHeaderSize + uint64_t(w) * uint64_t(h) * 5;
  if (unpacked < kQoifHeaderSize || unpacked > limit) return Fail("unpacked size out of range", width, height);
  // The bzip2 call takes its input length as an unsigned int, so a longer one would be cut by the
  // cast.
  if (length - kQoifHeaderSize > 0xFFFFFFFFu) return Fail("page too large", width, height);
  auto* inner = static_cast<uint8_t*>(MemoryManager::Alloc(unpacked, __FILE__, __LINE__, false));
  if (inner == nullptr) return Fail("out of memory", width, height);
  // Holds the buffer's capacity going in and the number of bytes produced coming out; the checks
  // below use it, so unfilled bytes are never parsed.
  unsigned int got = unpacked;
  const int rc = BZ2_bzBuffToBuffDecompress(reinterpret_cast<char*>(inner), &got,
                                            const_cast<char*>(reinterpret_cast<const char*>(p + kQoifHeaderSize)),
                                            static_cast<unsigned int>(length - kQoifHeaderSize), 1, 0);
  uint8_t* out = nullptr;
  int32_t iw = 0;
  int32_t ih = 0;
  // The inner magic is compared separately because QOIF_ReadHeader would also accept a second
  // bzip2 layer.
  if (rc != BZ_OK) {
    Fail("the bzip2 stream is damaged", width, height);
  } else if (got < kQoifHeaderSize || std::memcmp(inner, kQoifMagic, 4) != 0 || !QOIF_ReadHeader(inner, got, &iw, &ih)) {
    Fail("the unpacked data is not a packed page", width, height);
  } else if (iw != w || ih != h) {
    Fail("the unpacked page's size differs from the outer header", width, height);
  } else {
    out = DecodeQoif(inner, got, w, h, width, height);
  }
  // Every outcome after the allocation passes here, and the pixels have a buffer of their own, so
  // the temporary one is freed exactly once.
  MemoryManager::Free(inner);
  return out;
}

void QOIF_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }
