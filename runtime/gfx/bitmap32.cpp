// 32-bit bitmaps: conversions from 24- and 32-bit bitmaps, background keying,
// softened edges, cutting, resizing, alpha masks and opaque bounds.
#include "runtime/gfx/bitmap32.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "runtime/platform/bitmap.h"
#include "runtime/platform/memory_manager.h"

namespace {

const char kTag[] = "Files/Graphics/Graphics_Bitmap32";

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

// With the alpha byte on top, every word up to 0x00FFFFFF has alpha 0; 0x01000000 already counts
// as not transparent.
bool Transparent(uint32_t p) { return p <= kColour; }

}  // namespace

// The old pixels go first, so a refusal leaves the bitmap empty, not unchanged. The limit is
// 536870911 pixels: 32768 by 16384 is one too many.
bool CBitmap32::Allocate(int32_t width, int32_t height) {
  Release();
  // The byte length is a 32-bit count: a larger image is no bitmap at all.
  if (width <= 0 || height <= 0 || int64_t(width) * height > INT32_MAX / 4) return false;
  const size_t bytes = size_t(width) * size_t(height) * 4;
  pixels_ = static_cast<uint32_t*>(MemoryManager::Alloc(bytes, kTag, __LINE__, false));
  if (pixels_ == nullptr) return false;
  hasPixels_ = true;
  width_ = width;
  height_ = height;
  byteLength_ = int32_t(bytes);
  return true;
}

// Every field returns to its empty state, so a second release has no old pointer left to free.
void CBitmap32::Release() {
  MemoryManager::Free(pixels_);
  pixels_ = nullptr;
  hasPixels_ = false;
  width_ = height_ = byteLength_ = 0;
}

CBitmap32::~CBitmap32() { Release(); }

// The member initialisers have already made this object empty, so the assignment's release finds
// no pixels to drop.
CBitmap32::CBitmap32(const CBitmap32& other) { *this = other; }

CBitmap32::CBitmap32(CBitmap32&& other) noexcept { *this = std::move(other); }

// A deep copy. The self test is needed because the release would otherwise destroy the source.
// When the allocation fails, this bitmap ends up empty.
CBitmap32& CBitmap32::operator=(const CBitmap32& other) {
  if (this == &other) return *this;
  Release();
  if (other.hasPixels_ && Allocate(other.width_, other.height_)) {
    std::memcpy(pixels_, other.pixels_, size_t(byteLength_));
  }
  return *this;
}

// After the release this object holds empty values, so the swaps hand those to the other bitmap
// and leave it valid and empty.
CBitmap32& CBitmap32::operator=(CBitmap32&& other) noexcept {
  if (this == &other) return *this;
  Release();
  std::swap(hasPixels_, other.hasPixels_);
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  std::swap(byteLength_, other.byteLength_);
  std::swap(pixels_, other.pixels_);
  return *this;
}

CBitmap32::CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!source.hasPixels_ || x < 0 || y < 0) return;
  // Summed in 64 bits, so a large x plus width cannot wrap round and pass. A zero or negative
  // width or height gets through here and is refused by Allocate.
  if (int64_t(x) + width > source.width_ || int64_t(y) + height > source.height_) return;
  if (!Allocate(width, height)) return;
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* from = source.pixels_ + size_t(y + row) * size_t(source.width_) + size_t(x);
    std::memcpy(pixels_ + size_t(row) * size_t(width), from, size_t(width) * 4);
  }
}

CBitmap32::CBitmap32(int32_t width, int32_t height, uint32_t colour) {
  if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
  // The colour's byte 0 is blue: turned round into the pixel's byte order.
  const uint32_t word = kAlpha | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  std::fill(pixels_, pixels_ + size_t(width_) * size_t(height_), word);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth)
    : CBitmap32(bitmap, removeBackground, smooth, false) {}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
  if (bitmap == nullptr) return;
  // A bitmap that cannot be copied leaves no pixels, which Convert accepts and ignores.
  CopyRowsFrom(bitmap, keepAlpha);
  Convert(removeBackground, smooth);
}

CBitmap32::CBitmap32(const void* pixels, int32_t width, int32_t height, bool removeBackground, bool smooth,
                     bool keepAlpha) {
  if (pixels == nullptr || !Allocate(width, height)) return;
  // The source must hold width * height * 4 bytes with no padding between rows.
  std::memcpy(pixels_, pixels, size_t(byteLength_));
  if (!keepAlpha) {
    for (int32_t i = 0, n = width_ * height_; i < n; ++i) pixels_[i] |= kAlpha;
  }
  Convert(removeBackground, smooth);
}

void CBitmap32::CopyRowsFrom(IBitmap* bitmap, bool keepAlpha) {
  const int32_t format = bitmap->GetFormat();
  const bool threeBytes = format == BITMAP_FORMAT_24;
  // A 24-bit bitmap has no alpha to keep, so keepAlpha narrows the accepted formats to 32-bit.
  if (format != BITMAP_FORMAT_32 && (keepAlpha || !threeBytes)) return;
  if (!Allocate(bitmap->GetWidth(), bitmap->GetHeight())) return;
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  // A pitch shorter than a row, or a negative one, is refused, as the row copies would read the
  // wrong bytes. Three 24-bit pixels need a pitch of at least 9.
  if (bitmap->Lock(0, &rows, &pitch) == nullptr || rows == nullptr ||
      int64_t(pitch) < int64_t(width_) * (threeBytes ? 3 : 4)) {
    bitmap->Unlock();
    Release();
    return;
  }
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* from = rows + int64_t(y) * pitch;
    uint32_t* to = pixels_ + size_t(y) * size_t(width_);
    if (keepAlpha) {
      std::memcpy(to, from, size_t(width_) * 4);
      continue;
    }
    const int32_t step = threeBytes ? 3 : 4;
    for (int32_t x = 0; x < width_; ++x, from += step) {
      // Byte order is kept and alpha forced to 255: the bytes 10 20 30 (hex) become 0xFF302010. A
      // 32-bit source's fourth byte is skipped.
      to[x] = kAlpha | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
    }
  }
  bitmap->Unlock();
}

void CBitmap32::Convert(bool removeBackground, bool smooth) {
  if (!removeBackground || !hasPixels_) return;
  RemoveBackground();
  if (smooth) SoftenEdges();
}

void CBitmap32::RemoveBackground() {
  const int32_t w = width_, h = height_;
  uint32_t* px = pixels_;
  // The first pixel of the last row gives the key. Alpha is masked off here and in the comparison,
  // so colour alone decides.
  const uint32_t key = px[size_t(h - 1) * size_t(w)] & kColour;
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
    // Storing the bare key clears alpha. Matches are cleared wherever they lie, even when enclosed
    // by other colours.
    if ((px[i] & kColour) == key) px[i] = key;
  }
  // Transparent pixels take an opaque neighbour's colour, so filtering at the
  // cut-out edge does not bleed the key colour in.
  auto at = [&](int32_t x, int32_t y) -> uint32_t& { return px[size_t(y) * size_t(w) + size_t(x)]; };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!Transparent(at(x, y))) continue;
      const uint32_t* from = nullptr;
      if (x > 0 && !Transparent(at(x - 1, y))) from = &at(x - 1, y);
      else if (x + 1 < w && !Transparent(at(x + 1, y))) from = &at(x + 1, y);
      else if (y > 0 && !Transparent(at(x, y - 1))) from = &at(x, y - 1);
      else if (y + 1 < h && !Transparent(at(x, y + 1))) from = &at(x, y + 1);
      // The copied colour keeps alpha 0, so a filled pixel is not taken as a source later. The
      // fill therefore reaches one pixel from the edge, whatever the scan order.
      if (from != nullptr) at(x, y) = *from & kColour;
    }
  }
}

// Each transparent pixel takes 32 from the alpha of every pixel around it. Beside a straight edge
// an opaque pixel has three such neighbours and ends at 255 - 96 = 159.
void CBitmap32::SoftenEdges() {
  const int32_t w = width_, h = height_;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!Transparent(pixels_[size_t(y) * size_t(w) + size_t(x)])) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
          uint32_t& p = pixels_[size_t(ny) * size_t(w) + size_t(nx)];
          const uint32_t a = p >> 24;
          // Alphas below 32 stay as they are, which prevents wrapping. A pixel starting at 255
          // stops at 31 after seven steps, so softening does not make it transparent.
          if (a >= 32) p = (p & kColour) | (a - 32) << 24;
        }
      }
    }
  }
}

void CBitmap32::ApplyAlphaMask(const CBitmap32* mask) {
  if (!hasPixels_ || mask == nullptr || !mask->hasPixels_) return;
  const int32_t w = std::min(width_, mask->width_), h = std::min(height_, mask->height_);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = pixels_[size_t(y) * size_t(width_) + size_t(x)];
      const uint32_t m = mask->pixels_[size_t(y) * size_t(mask->width_) + size_t(x)];
      // The mask's own alpha plays no part. A pure red mask pixel gives 255 / 3 = 85, so a pixel
      // alpha of 200 becomes 85 and one of 50 stays 50.
      const uint32_t mean = ((m & 0xFF) + (m >> 8 & 0xFF) + (m >> 16 & 0xFF)) / 3;
      p = (p & kColour) | std::min(p >> 24, mean) << 24;
    }
  }
}

void CBitmap32::Resize(int32_t width, int32_t height) {
  if (!hasPixels_ || width <= 0 || height <= 0 || (width == width_ && height == height_)) return;
  CBitmap32 out;
  // When the new size cannot be allocated, the bitmap keeps its old size and pixels.
  if (!out.Allocate(width, height)) return;
  for (int32_t y = 0; y < height; ++y) {
    // Rounds down, so the source row stays below height_. Going from 4 rows to 2 takes rows 0 and
    // 2; from 2 to 4 takes 0, 0, 1, 1.
    const int64_t sy = int64_t(y) * height_ / height;
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = int64_t(x) * width_ / width;
      out.pixels_[size_t(y) * size_t(width) + size_t(x)] = pixels_[size_t(sy) * size_t(width_) + size_t(sx)];
    }
  }
  *this = std::move(out);
}

void CBitmap32::GetBoundingBox(float* left, float* top, float* right, float* bottom) const {
  // The box starts inside out, so the first opaque pixel sets all four sides. Right and bottom are
  // inclusive: one pixel at (3, 2) gives 3, 2, 3, 2.
  int32_t l = width_ - 1, t = height_ - 1, r = 0, b = 0;
  // Counted rather than read off left > right: a one-column bitmap with
  // nothing opaque would keep its starting top.
  bool any = false;
  for (int32_t y = 0; y < height_ && hasPixels_; ++y) {
    const uint32_t* row = pixels_ + size_t(y) * size_t(width_);
    for (int32_t x = 0; x < width_; ++x) {
      if (Transparent(row[x])) continue;
      any = true;
      l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    }
  }
  if (!any) l = t = r = b = 0;
  *left = float(l), *top = float(t), *right = float(r), *bottom = float(b);
}

// The caller owns the result.
TBitmap* CBitmap32::ToTBitmap() const {
  if (!hasPixels_) return nullptr;
  TBitmap* out = TBitmap::Create();
  if (out == nullptr) return nullptr;
  out->SetFormat(BITMAP_FORMAT_32);
  out->SetWidth(width_);
  out->SetHeight(height_);
  uint8_t* rows = nullptr;
  int32_t pitch = 0;
  if (out->Lock(0, &rows, &pitch) == nullptr || rows == nullptr) {
    delete out;
    return nullptr;
  }
  for (int32_t y = 0; y < height_; ++y) {
    // Copied row by row, because the target's pitch need not equal width * 4.
    std::memcpy(rows + int64_t(y) * pitch, pixels_ + size_t(y) * size_t(width_), size_t(width_) * 4);
  }
  out->Unlock();
  return out;
}
