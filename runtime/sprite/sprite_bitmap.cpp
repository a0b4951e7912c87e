// Frame bitmap conversions. Pixels are words with red in the low byte and
// alpha in the top byte; a pixel is transparent when its alpha is 0.
#include "runtime/sprite/sprite_bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

bool Transparent(uint32_t p) { return (p & kAlpha) == 0; }

}  // namespace

// A null pointer or a side of zero or less gives an empty bitmap.
SpriteBitmap SpriteBitmap_FromRGBA(const uint8_t* rgba, int32_t width, int32_t height) {
  SpriteBitmap b;
  if (rgba == nullptr || width <= 0 || height <= 0) return b;
  b.width = width;
  b.height = height;
  b.pixels.resize(size_t(width) * size_t(height));
  // The bytes are copied as they lie, so red lands in the low byte only on a little-endian
  // machine: FF 00 00 80 reads as 0x800000FF.
  std::memcpy(b.pixels.data(), rgba, b.pixels.size() * 4);
  return b;
}

SpriteBitmap SpriteBitmap_Cut(const SpriteBitmap& source, int32_t x, int32_t y, int32_t width, int32_t height) {
  SpriteBitmap b;
  if (source.Empty() || x < 0 || y < 0 || width <= 0 || height <= 0) return b;
  // Summed in 64 bits, so an x near INT32_MAX cannot wrap around and pass the check.
  if (int64_t(x) + width > source.width || int64_t(y) + height > source.height) return b;
  b.width = width;
  b.height = height;
  b.pixels.resize(size_t(width) * size_t(height));
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* from = source.pixels.data() + size_t(y + row) * size_t(source.width) + size_t(x);
    std::copy(from, from + width, b.pixels.data() + size_t(row) * size_t(width));
  }
  return b;
}

void SpriteBitmap_RemoveBackground(SpriteBitmap* b) {
  if (b->Empty()) return;
  const int32_t w = b->width, h = b->height;
  uint32_t* px = b->pixels.data();
  // Rows run from the top, so the last row's first pixel is the bottom-left one. The key is its
  // colour without alpha.
  const uint32_t key = px[size_t(h - 1) * size_t(w)] & kColour;
  for (uint32_t& p : b->pixels) {
    // Storing the bare key also clears the alpha: with key 0x00FF00, 0xFF00FF00 becomes
    // 0x0000FF00.
    if ((p & kColour) == key) p = key;
  }
  auto at = [&](int32_t x, int32_t y) -> uint32_t& { return px[size_t(y) * size_t(w) + size_t(x)]; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!Transparent(at(x, y))) continue;
      // Left, right, above, below: the first opaque neighbour wins. A filled pixel keeps alpha 0
      // and so is never a source itself; colour spreads one pixel only, and working in place is
      // independent of the scan order.
      const uint32_t* from = nullptr;
      if (x > 0 && !Transparent(at(x - 1, y))) from = &at(x - 1, y);
      else if (x + 1 < w && !Transparent(at(x + 1, y))) from = &at(x + 1, y);
      else if (y > 0 && !Transparent(at(x, y - 1))) from = &at(x, y - 1);
      else if (y + 1 < h && !Transparent(at(x, y + 1))) from = &at(x, y + 1);
      if (from != nullptr) at(x, y) = *from & kColour;
    }
  }
}

// Alpha is lowered in place during the scan. From 255 it can fall seven times, to 31, and then
// stays, so an opaque pixel never turns transparent midway and wears down its own neighbours.
// Beside a straight edge a pixel has three transparent neighbours and ends at 255 - 96 = 159.
void SpriteBitmap_Soften(SpriteBitmap* b) {
  const int32_t w = b->width, h = b->height;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!Transparent(b->pixels[size_t(y) * size_t(w) + size_t(x)])) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
          uint32_t& p = b->pixels[size_t(ny) * size_t(w) + size_t(nx)];
          const uint32_t a = p >> 24;
          if (a >= 32) p = (p & kColour) | (a - 32) << 24;
        }
      }
    }
  }
}

void SpriteBitmap_Convert(SpriteBitmap* b, bool removeBack, bool smooth, bool keepAlpha) {
  if (keepAlpha) return;
  // Alpha from the source is dropped first, so after keying only 0 and 255 remain, as the
  // softening expects.
  for (uint32_t& p : b->pixels) p |= kAlpha;
  if (!removeBack) return;
  SpriteBitmap_RemoveBackground(b);
  if (smooth) SpriteBitmap_Soften(b);
}

void SpriteBitmap_Resize(SpriteBitmap* b, int32_t width, int32_t height) {
  if (b->Empty() || width <= 0 || height <= 0 || (width == b->width && height == b->height)) return;
  std::vector<uint32_t> out(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    // Rounds down and stays below the source height: 2 rows made 4 read rows 0, 0, 1, 1.
    const int64_t sy = int64_t(y) * b->height / height;
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = int64_t(x) * b->width / width;
      out[size_t(y) * size_t(width) + size_t(x)] = b->pixels[size_t(sy) * size_t(b->width) + size_t(sx)];
    }
  }
  // The size changes only now, because the loop needs the old width as the source's row length.
  b->pixels.swap(out);
  b->width = width;
  b->height = height;
}

void SpriteBitmap_OpaqueBounds(const SpriteBitmap& b, float out[4]) {
  // The edges start reversed so that the first opaque pixel sets them all. They are inclusive: a
  // lone pixel at (3, 2) gives 3, 2, 3, 2.
  int32_t l = b.width - 1, t = b.height - 1, r = 0, bottom = 0;
  bool any = false;
  for (int32_t y = 0; y < b.height && !b.Empty(); ++y) {
    for (int32_t x = 0; x < b.width; ++x) {
      if (Transparent(b.pixels[size_t(y) * size_t(b.width) + size_t(x)])) continue;
      any = true;
      l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), bottom = std::max(bottom, y);
    }
  }
  if (!any) l = t = r = bottom = 0;
  out[0] = float(l), out[1] = float(t), out[2] = float(r), out[3] = float(bottom);
}

void SpriteBitmap_ApplyAlphaMask(SpriteBitmap* b, const SpriteBitmap& mask) {
  if (b->Empty() || mask.Empty()) return;
  const int32_t w = std::min(b->width, mask.width), h = std::min(b->height, mask.height);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = b->pixels[size_t(y) * size_t(b->width) + size_t(x)];
      const uint32_t m = mask.pixels[size_t(y) * size_t(mask.width) + size_t(x)];
      // The mask's own alpha plays no part. Red 255, green 128, blue 0 gives 383 / 3 = 127.
      const uint32_t mean = ((m & 0xFF) + (m >> 8 & 0xFF) + (m >> 16 & 0xFF)) / 3;
      p = (p & kColour) | std::min(p >> 24, mean) << 24;
    }
  }
}
