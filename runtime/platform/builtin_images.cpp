/*
 * Draws each built-in image by formula into one static table, so no image data has to be loaded.
 * Sizes are worked out at compile time by SizeOf, FileSize and TableSize, and
 * BuiltinImages_Register uses the same functions to lay out the files, so array and contents
 * agree. MakeImage writes one file and takes shape alpha from ShapeAlpha, which rests on the
 * soft-edge and noise helpers. The accessors read the finished table back and give nothing until
 * registration has set its flag.
 */
#include "runtime/platform/builtin_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct ImageSize {
  int32_t width, height;
};

constexpr int32_t kRawHeader = 16;
// The count word plus one 8-byte pair per image: 4 + 17 * 8 = 140, which is also the offset of
// image 0.
constexpr int32_t kTableHeader = 4 + kBuiltinImageCount * 8;

constexpr ImageSize SizeOf(int32_t index) {
  if (index == kBuiltinImageDebugDraw) return {256, 128};
  if (index == kBuiltinImageSmall) return {16, 16};
  return {kBuiltinImageShapeSize, kBuiltinImageShapeSize};
}

// A 64 x 64 image takes 16 + 64 * 64 * 4 = 16400 bytes. The result is a multiple of 4 for each
// image, which keeps the next one 4-byte aligned.
constexpr int32_t FileSize(int32_t index) { return kRawHeader + SizeOf(index).width * SizeOf(index).height * 4; }

constexpr int32_t TableSize() {
  int32_t total = kTableHeader;
  for (int32_t i = 0; i < kBuiltinImageCount; ++i) total += FileSize(i);
  return total;
}

alignas(4) uint8_t s_table[TableSize()];
bool s_registered = false;
int64_t s_totalSize = 0;

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

// 1 inside radius r, 0 outside, with a one-texel soft edge.
float Inside(float distance, float r) { return Saturate(r + 0.5f - distance); }

// Lattice noise in 0..1, smooth between the integer points (for the soft shapes).
float Lattice(int32_t x, int32_t y, uint32_t seed) {
  // Hashes the point and seed alone, so a shape comes out the same in each run. The casts to
  // unsigned make negative coordinates and overflowing products wrap in a defined way.
  uint32_t h = seed ^ (uint32_t(x) * 0x27D4EB2Du) ^ (uint32_t(y) * 0x165667B1u);
  h ^= h >> 15;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  return float(h & 0xFFFFu) / 65535.0f;
}
float SmoothNoise(float x, float y, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int32_t ix = int32_t(fx), iy = int32_t(fy);
  // The 3t² - 2t³ weight has zero slope at both ends, so neighbouring lattice cells join without a
  // visible crease; plain linear weights would show the grid.
  const float tx = (x - fx) * (x - fx) * (3 - 2 * (x - fx));
  const float ty = (y - fy) * (y - fy) * (3 - 2 * (y - fy));
  const float top = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * tx;
  const float low = Lattice(ix, iy + 1, seed) + (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * tx;
  return top + (low - top) * ty;
}
// Two octaves, for the billowing shapes.
float Billow(float x, float y, uint32_t seed) {
  // The weights add up to 1, which keeps the result in 0..1. The finer octave takes another seed
  // so that it does not repeat the coarse pattern.
  return 0.65f * SmoothNoise(x, y, seed) + 0.35f * SmoothNoise(2 * x, 2 * y, seed + 1);
}

// Alpha of particle shape s at (x, y), measured from the image's centre.
float ShapeAlpha(int32_t shape, float x, float y) {
  const float d = std::hypot(x, y);
  const float theta = std::atan2(y, x);
  // The middle of each image edge lies about 31.5 from the centre, so shapes scaled by this fade
  // out before the border cuts them.
  const float fall = Saturate(1 - d / 31.5f);  // 1 at the centre, 0 at the rim
  switch (shape) {
    case 0: return std::fabs(x) <= 2 && std::fabs(y) <= 2 ? 1.0f : 0.0f;  // pixel
    case 1: return Inside(d, 30);                                           // disk
    case 2: return std::fabs(x) <= 30 && std::fabs(y) <= 30 ? 1.0f : 0.0f;  // square
    case 3: return Saturate(31.5f - std::fabs(x)) * Saturate(2.5f - std::fabs(y));  // line
    case 4: {                                                               // star
      const float sector = 2 * float(M_PI) / 5;
      // t is 0 along a point of the star and 1 midway between two points, so the outline radius
      // runs from 30 down to 12.
      const float t = std::fabs(std::remainder(theta + float(M_PI) / 2, sector)) / (sector / 2);
      return Inside(d, 30 - 18 * t);
    }
    case 5: return Inside(d, 30) * Saturate(d - 27.5f);                     // circle
    case 6: return Saturate(1 - std::fabs(d - 23) / 7);                     // ring
    case 7: return std::sqrt(Saturate(1 - (d / 30.5f) * (d / 30.5f)));      // sphere
    case 8: {                                                               // flare
      // The high power narrows the cosine to four thin rays along the axes; on the diagonals it is
      // 0.
      const float rays = std::pow(std::fabs(std::cos(2 * theta)), 24.0f) * fall;
      return Saturate(fall * fall * fall + 0.6f * rays);
    }
    case 9: {                                                               // spark
      // Distance to the nearer axis. The closest texels lie at 0.5 and get full strength, those at
      // 1.5 get none, so each arm is two texels wide.
      const float across = std::min(std::fabs(x), std::fabs(y));
      return Saturate(1.5f - across) * fall;
    }
    case 10: return Saturate(fall * (0.4f + Billow(x / 7 + 20, y / 7 + 20, 101)) * 1.4f);  // explosion
    case 11: return fall * Billow(x / 11 + 40, y / 11 + 40, 202);                       // cloud
    case 12: return fall * fall * (0.2f + 0.8f * Billow(x / 6 + 60, y / 6 + 60, 303));   // smoke
    case 13: {                                                              // snow
      const float arm = std::fabs(std::sin(3 * theta)) * d;  // distance from the nearest arm
      // The sine is 0 at six angles, giving six arms. The added core can push the sum above 1;
      // MakeImage clamps it.
      return Inside(d, 30) * Saturate(2 - arm / 2) + Inside(d, 4);
    }
    default: return 0;
  }
}

// Writes image i's "RAW " file at p.
void MakeImage(int32_t index, uint8_t* p) {
  const ImageSize size = SizeOf(index);
  std::memcpy(p, "RAW ", 4);
  PutLE32(p + 4, uint32_t(size.width));
  PutLE32(p + 8, uint32_t(size.height));
  PutLE32(p + 12, 0);
  uint8_t* texel = p + kRawHeader;
  const bool shape = index >= kBuiltinImageFirstShape && index < kBuiltinImageFirstShape + kBuiltinImageShapeCount;
  for (int32_t y = 0; y < size.height; ++y) {
    for (int32_t x = 0; x < size.width; ++x, texel += 4) {
      // Colour stays white even where alpha is 0, so the shape is carried by alpha alone.
      texel[0] = texel[1] = texel[2] = 255;
      float alpha = 1;
      if (shape) {
        // Centres the coordinates between texels: 64 / 2 - 0.5 = 31.5, so x runs from -31.5 to
        // 31.5 and the shapes come out symmetric.
        const float half = float(kBuiltinImageShapeSize) / 2 - 0.5f;
        alpha = Saturate(ShapeAlpha(index - kBuiltinImageFirstShape, float(x) - half, float(y) - half));
      }
      texel[3] = uint8_t(std::lround(alpha * 255));
    }
  }
}

}  // namespace

void BuiltinImages_Register() {
  if (s_registered) return;
  PutLE32(s_table, kBuiltinImageCount);
  int32_t offset = kTableHeader;
  s_totalSize = 0;
  for (int32_t i = 0; i < kBuiltinImageCount; ++i) {
    // Image 1 has its pair at bytes 12 and 16, holding size 16400 and offset 140 + 16400 = 16540.
    PutLE32(s_table + 4 + i * 8, uint32_t(FileSize(i)));
    PutLE32(s_table + 8 + i * 8, uint32_t(offset));
    MakeImage(i, s_table + offset);
    offset += FileSize(i);
    s_totalSize += FileSize(i);
  }
  s_registered = true;
}

const uint8_t* BuiltinImages_Data(int32_t index) {
  // The flag is tested first because the table holds no usable count or offsets until it has been
  // filled.
  if (!s_registered || index < 0 || index >= int32_t(GetLE32(s_table))) return nullptr;
  return s_table + GetLE32(s_table + 8 + index * 8);
}

int32_t BuiltinImages_Size(int32_t index) {
  if (!s_registered || index < 0 || index >= int32_t(GetLE32(s_table))) return 0;
  return int32_t(GetLE32(s_table + 4 + index * 8));
}

// Counts the image files with their 16-byte headers but not the table's own 140 bytes.
int64_t BuiltinImages_TotalSize() { return s_totalSize; }

// Compares addresses as integers, since ordering pointers to unrelated objects is unspecified. It
// depends on the address range alone, so it also works before registration.
bool Graphics_IsBuiltinImage(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto table = reinterpret_cast<uintptr_t>(s_table);
  return at >= table + kTableHeader && at < table + sizeof(s_table);
}
