// Decoding one texture page (1024 x 1024 of placeholder art: flat shapes,
// gradients, labels and transparent gaps) in each page format through the
// runtime's decoders, against libpng's own simplified decoder reading the same
// pixels as PNG in the same run.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "harness.h"
#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/platform/memory_manager.h"
#include "tools/builder/image.h"
#include "tools/builder/page_encode.h"

namespace {

constexpr int kSide = 1024;

// Sprites of several looks packed in a grid, as the builder would lay out a page.
orvbuild::Image MakePage() {
  orvbuild::Image page(kSide, kSide);
  const orvbuild::Shape shapes[] = {orvbuild::Shape::Rect, orvbuild::Shape::Ellipse, orvbuild::Shape::Diamond,
                                    orvbuild::Shape::SlopeUp, orvbuild::Shape::Outline};
  int k = 0;
  for (int y = 0; y + 64 <= kSide; y += 66) {
    for (int x = 0; x + 64 <= kSide; x += 66, ++k) {
      orvbuild::Placeholder look(shapes[k % 5]);
      look.label = std::to_string(k);
      const orvbuild::Image s = orvbuild::MakePlaceholder(64, 64, look, "spr_" + std::to_string(k % 40), 0, 1);
      for (int row = 0; row < 64; ++row) std::memcpy(page.at(x, y + row), s.at(0, row), 64 * 4);
    }
  }
  // A gradient band, like a background image sharing the page.
  for (int y = kSide - 96; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) page.set(x, y, (uint32_t(x / 4) << 24) | (uint32_t(y & 0xFF) << 16) | 0x40FFu);
  return page;
}

void LibpngDecode(const std::vector<uint8_t>& png, std::vector<uint8_t>& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, png.data(), png.size());
  image.format = PNG_FORMAT_RGBA;
  out.resize(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, out.data(), 0, nullptr);
}

}  // namespace

int main() {
  MemoryManager::Init();
  const orvbuild::Image page = MakePage();
  const std::vector<uint8_t> png = orvbuild::EncodePage(page, orvbuild::PageFormat::Png);
  std::vector<uint8_t> scratch;
  const double base = bench::ns_per_op([&] { LibpngDecode(png, scratch); }, 1);
  bench::keep(scratch[0]);
  std::printf("page %d x %d; libpng simplified read: %.2f ms\n", kSide, kSide, base / 1e6);
  struct Format {
    orvbuild::PageFormat format;
    const char* name;
  };
  const Format formats[] = {{orvbuild::PageFormat::Png, "PNG page (ReadPNG)"},
                            {orvbuild::PageFormat::Qoif, "qoif page (ReadQOIF)"},
                            {orvbuild::PageFormat::Qoz2, "qoz2 page (bzip2 + ReadQOIF)"},
                            {orvbuild::PageFormat::Jpeg, "JPEG page (ReadJPEG)"},
                            {orvbuild::PageFormat::Gif, "GIF page (ReadGIF)"}};
  for (const Format& f : formats) {
    const std::vector<uint8_t> bytes = orvbuild::EncodePage(page, f.format);
    const double ours = bench::ns_per_op(
        [&] {
          int32_t w = 0, h = 0;
          uint8_t* pixels = Image_Decode(bytes.data(), bytes.size(), &w, &h, false);
          bench::keep(pixels);
          Image_FreePixels(pixels);
        },
        1);
    bench::report(f.name, ours, "libpng decode of the page", base);
    std::printf("  %zu bytes encoded (PNG %zu)\n", bytes.size(), png.size());
  }
  return 0;
}
