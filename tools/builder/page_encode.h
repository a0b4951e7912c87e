// Texture page encodings the runtime reads: PNG, the engine's packed page format
// (qoif) and its bzip2-wrapped form (qoz2), JPEG and GIF. All are deterministic:
// the same pixels give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace orvbuild {

enum class PageFormat { Png, Qoif, Qoz2, Jpeg, Gif };

// "png", "qoif", "qoz2", "jpeg", "gif"; false for another name.
bool ParsePageFormat(const std::string& name, PageFormat& out);
const char* PageFormatName(PageFormat f);

std::vector<uint8_t> EncodeQoif(const Image& img);
std::vector<uint8_t> EncodeQoz2(const Image& img);
// Alpha is dropped (JPEG has none); quality 1..100.
std::vector<uint8_t> EncodeJpeg(const Image& img, int quality = 92);
// Up to 255 colours exactly (more are reduced to a 6 x 7 x 6 colour cube); pixels
// with alpha below 128 use the transparent index.
std::vector<uint8_t> EncodeGif(const Image& img);

std::vector<uint8_t> EncodePage(const Image& img, PageFormat format);

}  // namespace orvbuild
