// Fuzz target: images loaded into sprites at run time (sprite_add and its
// relatives). The first byte is the frame count, the second the flags (1
// precise, 2 remove background, 4 smooth); the rest is the image file (PNG,
// GIF or JPEG by its magic). Whatever the bytes, the load either builds frames
// that cover the strip or refuses, and the frames survive the editing steps
// that read them: a moved box, another frame, a merge, the hull.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/sprite/builtins/sprite_hull_builtins.h"
#include "runtime/sprite/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // An exact-size copy, so that any read past the end is caught.
  const std::vector<uint8_t> image(data + 2, data + size);
  // A GIF's whole screen is made before its frames are read, so a few bytes
  // can ask for a canvas of hundreds of megapixels: slow and large under the
  // sanitizers, not a memory error. Such screens are left out here.
  if (image.size() >= 10 && image[0] == 'G' && image[1] == 'I' && image[2] == 'F' &&
      int64_t(image[6] | image[7] << 8) * int64_t(image[8] | image[9] << 8) > int64_t(4096) * 4096) {
    return 0;
  }
  const bool precise = (data[1] & 1) != 0, removeBack = (data[1] & 2) != 0, smooth = (data[1] & 4) != 0;
  CSprite s;
  if (!s.LoadFromImageData(image.data(), image.size(), data[0], precise, removeBack, smooth, 1, 1, !removeBack)) {
    if (s.frameCount != 0) std::abort();
    return 0;
  }
  if (s.frameCount < 1 || s.frameBitmaps.size() != size_t(s.frameCount)) std::abort();
  for (const SpriteBitmap& b : s.frameBitmaps) {
    if (b.width != s.width || b.height != s.height || b.pixels.size() != size_t(b.width) * size_t(b.height)) {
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
  s.AddFrameFromBitmap(s.frameBitmaps.back(), removeBack, smooth, !removeBack);
  CSprite copy;
  copy.AssignFrom(s);
  copy.Merge(s);
  copy.SetAlphaFromSprite(s);
  return 0;
}
