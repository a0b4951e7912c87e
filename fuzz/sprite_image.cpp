// Fuzz target: images loaded into sprites at run time (sprite_add and its
// relatives). The first byte is the frame count, the second the flags (1
// precise, 2 remove background, 4 smooth); the rest is the image file (PNG,
// GIF, JPEG, DDS or raw texture data by its magic). Whatever the bytes, the load either builds frames
// that cover the strip or refuses, and the frames survive the editing steps
// that read them: a moved box, another frame, a merge, the hull.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/gfx/png_decode.h"
#include "runtime/platform/bitmap.h"
#include "runtime/sprite/builtins/sprite_hull_builtins.h"
#include "runtime/sprite/sprite.h"

namespace {

// A few bytes can ask for an image of hundreds of megapixels: a JPEG whose end
// marker comes early is decoded whole, in grey, and a GIF's whole screen is
// made before its frames are read. That is slow and large under the
// sanitizers, not a memory error: a load of 16 megapixels takes seconds, so
// such inputs met the time limit on a busy machine only some of the time.
// Images above one megapixel (under a second a load) are left out here.
constexpr int64_t kMaxPixels = int64_t(1024) * 1024;

bool TooLarge(const std::vector<uint8_t>& image) {
  const size_t n = image.size();
  if (n < 10) return false;
  const uint8_t* p = image.data();
  if (p[0] == 'G' && p[1] == 'I' && p[2] == 'F') {
    return int64_t(p[6] | p[7] << 8) * int64_t(p[8] | p[9] << 8) > kMaxPixels;
  }
  if (n >= 24 && PNG_IsPNG(p, n)) {  // the header chunk comes first, at a fixed place
    const auto be32 = [p](size_t at) { return int64_t(p[at]) << 24 | p[at + 1] << 16 | p[at + 2] << 8 | p[at + 3]; };
    const int64_t w = be32(16), h = be32(20);
    return w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels;
  }
  if (p[0] == 0xFF && p[1] == 0xD8) {
    // The decoder skips stray bytes between segments, so its frame header may be
    // any FF Cx pair (x not 4, 8 or C): the largest any of them asks for counts.
    for (size_t i = 0; i + 8 < n; ++i) {
      const uint8_t m = p[i + 1];
      if (p[i] != 0xFF || m < 0xC0 || m > 0xCF || m == 0xC4 || m == 0xC8 || m == 0xCC) continue;
      if (int64_t(p[i + 5] << 8 | p[i + 6]) * int64_t(p[i + 7] << 8 | p[i + 8]) > kMaxPixels) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // An exact-size copy, so that any read past the end is caught.
  const std::vector<uint8_t> image(data + 2, data + size);
  if (TooLarge(image)) return 0;
  const bool precise = (data[1] & 1) != 0, removeBack = (data[1] & 2) != 0, smooth = (data[1] & 4) != 0;
  CSprite s;
  if (!s.LoadFromImageData(image.data(), image.size(), data[0], precise, removeBack, smooth, 1, 1, !removeBack)) {
    if (s.frameCount != 0) std::abort();
    return 0;
  }
  if (s.frameCount < 1) std::abort();
  // Raw texture and DDS data load their frames into the texture alone: no
  // bitmaps to check or edit.
  if (s.frameBitmaps.empty()) return 0;
  if (s.frameBitmaps.size() != size_t(s.frameCount)) std::abort();
  for (const CBitmap32& b : s.frameBitmaps) {
    if (b.GetWidth() != s.width || b.GetHeight() != s.height || !b.HasPixels() ||
        b.GetBitsRecord().byteLength != b.GetWidth() * b.GetHeight() * 4) {
      std::abort();
    }
  }
  for (int32_t f = 0; f < s.frameCount; ++f) {
    const uint8_t* mask = s.GetMaskData(f);
    s.TestMaskPixel(mask, true, s.bboxRight, s.bboxBottom);
  }
  SpriteHull_Compute(s.frameBitmaps[0], s.originX, s.originY, data[0] % 5);
  s.SetBBoxMode(SPRITE_BBOX_MANUAL);
  s.SetManualBBox(-3, -2, float(s.width + 2), float(s.height) / 2);
  s.TestMaskPixel(s.GetMaskData(0), true, 0, 0);
  const std::unique_ptr<TBitmap> last(s.frameBitmaps.back().ToTBitmap());
  s.AddFrameFromBitmap(last.get(), removeBack, smooth, !removeBack);
  CSprite copy;
  copy.AssignFrom(s);
  copy.Merge(s);
  copy.SetAlphaFromSprite(s);
  return 0;
}
