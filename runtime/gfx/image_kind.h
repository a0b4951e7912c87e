// Encoded images in memory (texture pages, run-time sprite images, the splash and
// the icon), recognised by their first bytes. Decoders deliver 32-bit RGBA pixels
// (bytes R, G, B, A, rows top to bottom, no padding) in a memory-manager block the
// receiver frees; they never read past the end of the data they are given, and a
// damaged image gives a console line and null, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ImageKind : int32_t {
  Unknown,
  PNG,   // 89 50 4E 47
  GIF,   // "GIF8"
  JPEG,  // FF D8 FF
  QOIF,  // "fioq": the packed page format
  QOZ2,  // "2zoq": a packed page inside a bzip2 stream
  ASTC,  // u32 0x5CA1AB13: ASTC blocks (astc_decode)
  DDS,   // "DDS " (dds_decode)
  RAW,   // "RAW ": texels as they are
  PVR,   // "PVR!" at offset 44: size only
};

ImageKind Image_Recognise(const void* data, size_t length);
// Whether the page loader's decode jobs take this kind (PNG, GIF, qoif, qoz2, JPEG).
bool Image_IsJobDecodable(ImageKind kind);

// Sides above this are refused by every decoder rather than allocated.
constexpr int32_t kImageMaxSide = 16384;

// Little-endian reads used by the header readers.
inline uint32_t Image_ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint32_t Image_ReadLE16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }
