/*
 * Compares the leading bytes with each known signature in turn and reports the first match; the
 * rest of the image is not checked.
 */
#include "runtime/gfx/image_kind.h"

#include <cstring>

ImageKind Image_Recognise(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Three bytes are enough for the JPEG test; the others need at least four, hence the second
  // length check.
  if (p == nullptr || length < 3) return ImageKind::Unknown;
  if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageKind::JPEG;
  if (length < 4) return ImageKind::Unknown;
  if (std::memcmp(p, "\x89PNG", 4) == 0) return ImageKind::PNG;
  if (std::memcmp(p, "GIF8", 4) == 0) return ImageKind::GIF;
  if (std::memcmp(p, "fioq", 4) == 0) return ImageKind::QOIF;
  if (std::memcmp(p, "2zoq", 4) == 0) return ImageKind::QOZ2;
  if (Image_ReadLE32(p) == 0x5CA1AB13u) return ImageKind::ASTC;
  if (std::memcmp(p, "DDS ", 4) == 0) return ImageKind::DDS;
  if (std::memcmp(p, "RAW ", 4) == 0) return ImageKind::RAW;
  // The mark fills bytes 44 to 47, so 48 bytes must be there before it is read.
  if (length >= 48 && std::memcmp(p + 44, "PVR!", 4) == 0) return ImageKind::PVR;
  return ImageKind::Unknown;
}

bool Image_IsJobDecodable(ImageKind kind) {
  return kind == ImageKind::PNG || kind == ImageKind::GIF || kind == ImageKind::QOIF || kind == ImageKind::QOZ2 ||
         kind == ImageKind::JPEG;
}
