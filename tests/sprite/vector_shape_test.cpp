// Vector payloads: what the two forms read into a sprite (versions, dictionary
// items, fills, masks), gradients, and refusal of damaged payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"
#include "vector_payloads.h"
#include "tools/builder/image.h"
#include "tools/builder/page_encode.h"

namespace {

using vector_payload_test::Animation;
using vector_payload_test::Subshape;
using vector_payload_test::Words;

TEST(VectorPayload, AnimationVersionsReadTheirLayouts) {
  struct Case {
    int version;
    size_t edges;  // anti-alias edges read (versions 5 and later)
  } cases[] = {{4, 0}, {5, 6}, {6, 6}, {8, 6}};
  for (const Case& c : cases) {
    CSprite s;
    std::string error;
    const std::vector<uint8_t> p = Animation(c.version);
    ASSERT_TRUE(s.LoadVectorSWF(p.data(), p.size(), 0, 0, &error)) << c.version << ": " << error;
    ASSERT_NE(s.vector, nullptr);
    const VectorData& v = *s.vector;
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].type, VECTOR_ITEM_BITMAP);
    EXPECT_EQ(v.items[0].bitmap.pageEntry, c.version >= 8 ? 0 : -1);
    EXPECT_EQ(v.items[0].bitmap.pixels.size(), c.version >= 8 ? 0u : 1u);
    EXPECT_EQ(v.items[2].type, VECTOR_ITEM_EMPTY);
    const VectorShape& shape = *v.items[1].shape;
    const VectorPrimitive& pr = shape.subshapes[0].primitives[0];
    EXPECT_EQ(pr.fillEdges.size(), c.edges) << c.version;
    EXPECT_EQ(pr.fillTriangles.size(), 3u);
    // The bitmap fill found item 0 by its id; bitmap fills need texture coordinates.
    EXPECT_EQ(shape.subshapes[0].fills[1].bitmapItem, 0);
    EXPECT_TRUE(shape.needsTexCoords);
    EXPECT_EQ(shape.triangleVertexCount, 3u);
    EXPECT_EQ(shape.totalVertexCount, 3u + 3u * c.edges);
    // Twips become pixels for the timeline; no masks: the size is its far corner.
    EXPECT_EQ(s.frameCount, 1);
    EXPECT_EQ(s.width, 10);
    EXPECT_EQ(s.height, 20);
    EXPECT_FLOAT_EQ(v.timeline.frames[0].objects[0].bounds[1], 10.0f);
    EXPECT_EQ(v.timeline.frames[0].objects[0].item, 1);
  }
}

// An old-layout payload (version 6) whose only item is a bitmap of the given
// format with its three blocks, optional shared JPEG tables, and no frames.
std::vector<uint8_t> BitmapOnly(int32_t format, const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha,
                                const std::vector<uint8_t>& tables = {}, uint32_t statedW = 4, uint32_t statedH = 3) {
  Words w;
  w.u(0x80000000u | uint32_t(tables.size())).u(6);
  auto block = [&w](const std::vector<uint8_t>& b) {
    w.bytes.insert(w.bytes.end(), b.begin(), b.end());
    while (w.bytes.size() % 4 != 0) w.bytes.push_back(0);
  };
  block(tables);
  w.u(1).us({2, 1, uint32_t(format), statedW, statedH}).us({uint32_t(image.size()), uint32_t(alpha.size()), 0});
  std::vector<uint8_t> both = image;
  both.insert(both.end(), alpha.begin(), alpha.end());
  block(both);
  w.u(0).u(0).fs({0, 80, 0, 60}).us({0, 0, 0});
  return w.bytes;
}

// A complete JPEG split into a tables-only stream (quantisation and Huffman
// tables) and an image stream without them, as shared-table payloads store them.
void SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* tables, std::vector<uint8_t>* image) {
  *tables = {0xFF, 0xD8};
  *image = {0xFF, 0xD8};
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const size_t length = 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    const bool table = jpeg[at + 1] == 0xDB || jpeg[at + 1] == 0xC4;
    std::vector<uint8_t>& to = table ? *tables : *image;
    to.insert(to.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + length));
    at += length;
  }
  tables->insert(tables->end(), {0xFF, 0xD9});
  image->insert(image->end(), jpeg.begin() + long(at), jpeg.end());
}

TEST(VectorPayload, InlineJpegAndGifBitmapsDecode) {
  orvbuild::Image img(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) img.set(x, y, 0x30A050FFu);
  }
  img.set(0, 0, 0x30A05000u);  // transparent corner (GIF keeps it; JPEG has no alpha)
  const std::vector<uint8_t> jpeg = orvbuild::EncodeJpeg(img, 100);
  const std::vector<uint8_t> gif = orvbuild::EncodeGif(img);
  std::vector<uint8_t> tables, image;
  SplitJpeg(jpeg, &tables, &image);
  // Alpha plane: one byte per pixel, zlib-compressed.
  std::vector<uint8_t> plane(12);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 20);
  std::vector<uint8_t> packed(compressBound(uLong(plane.size())));
  uLongf packedSize = uLongf(packed.size());
  ASSERT_EQ(compress(packed.data(), &packedSize, plane.data(), uLong(plane.size())), Z_OK);
  packed.resize(packedSize);

  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool decodes;
    int alphaStep;  // alpha of pixel i is i * alphaStep; 0: opaque
  } cases[] = {
      {"whole JPEG", BitmapOnly(1, jpeg, {}), true, 0},
      {"format 0 without tables", BitmapOnly(0, jpeg, {}), true, 0},
      {"format 0 with shared tables", BitmapOnly(0, image, {}, tables), true, 0},
      {"image alone cannot decode", BitmapOnly(1, image, {}), false, 0},
      {"JPEG with an alpha plane", BitmapOnly(2, jpeg, packed), true, 20},
      {"damaged alpha plane keeps the colours", BitmapOnly(2, jpeg, {1, 2, 3}), true, 0},
      {"GIF", BitmapOnly(4, gif, {}), true, -1},
      {"format past the table", BitmapOnly(10, jpeg, {}), false, 0},
  };
  for (const Case& c : cases) {
    CSprite s;
    std::string error;
    ASSERT_TRUE(s.LoadVectorSWF(c.payload.data(), c.payload.size(), 0, 0, &error)) << c.name << ": " << error;
    const VectorBitmap& b = s.vector->items[0].bitmap;
    if (!c.decodes) {
      EXPECT_TRUE(b.pixels.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(b.pixels.size(), 12u) << c.name;
    EXPECT_EQ(b.width, 4) << c.name;
    EXPECT_EQ(b.height, 3) << c.name;
    for (size_t i = 1; i < 12; ++i) {
      const uint32_t p = b.pixels[i];  // red in the lowest byte
      EXPECT_NEAR(int(p & 0xFF), 0x30, 6) << c.name << " pixel " << i;
      EXPECT_NEAR(int(p >> 8 & 0xFF), 0xA0, 6) << c.name << " pixel " << i;
      EXPECT_NEAR(int(p >> 16 & 0xFF), 0x50, 6) << c.name << " pixel " << i;
      const int alpha = c.alphaStep > 0 ? int(i) * c.alphaStep : 255;
      EXPECT_EQ(int(p >> 24), alpha) << c.name << " pixel " << i;
    }
    if (c.alphaStep < 0) {
      EXPECT_EQ(b.pixels[0] >> 24, 0u) << c.name;
    }
  }
}

// PNG, JPEG and GIF bitmaps take their size from the image, whatever size the
// item states; the palette and raw formats need a stated size their block holds.
TEST(VectorPayload, EncodedBitmapsDecodeWhateverSizeTheyState) {
  orvbuild::Image img(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) img.set(x, y, 0x30A050FFu);
  }
  const std::vector<uint8_t> png = orvbuild::EncodePng(img);
  const std::vector<uint8_t> jpeg = orvbuild::EncodeJpeg(img, 100);
  const std::vector<uint8_t> gif = orvbuild::EncodeGif(img);
  const std::vector<uint8_t> raw(4 * 3 * 4, 0x7F);
  const struct {
    const char* name;
    int32_t format;
    const std::vector<uint8_t>* image;
    uint32_t w, h;
    size_t pixels;
  } cases[] = {
      {"PNG stated 5000 x 5000", 3, &png, 5000, 5000, 12},
      {"PNG stated 0 x 0", 3, &png, 0, 0, 12},
      {"JPEG stated 4097 x 4097", 1, &jpeg, 4097, 4097, 12},
      {"JPEG stated -1 x 3", 1, &jpeg, 0xFFFFFFFFu, 3, 12},
      {"GIF stated 70000 x 1", 4, &gif, 70000, 1, 12},
      {"raw stated as its block", 6, &raw, 4, 3, 12},
      {"raw stated 0 x 0", 6, &raw, 0, 0, 0},
      {"raw stated past its block", 6, &raw, 4, 4, 0},
      {"palette stated past its block", 5, &raw, 4096, 4096, 0},
  };
  for (const auto& c : cases) {
    CSprite s;
    std::string error;
    const std::vector<uint8_t> payload = BitmapOnly(c.format, *c.image, {}, {}, c.w, c.h);
    ASSERT_TRUE(s.LoadVectorSWF(payload.data(), payload.size(), 0, 0, &error)) << c.name << ": " << error;
    const VectorBitmap& b = s.vector->items[0].bitmap;
    EXPECT_EQ(b.pixels.size(), c.pixels) << c.name;
    if (c.pixels == 0) continue;
    EXPECT_EQ(b.width, 4) << c.name;
    EXPECT_EQ(b.height, 3) << c.name;
  }
}

TEST(VectorPayload, UnresolvedBitmapFillsStayUnresolved) {
  CSprite s;
  const std::vector<uint8_t> p = Animation(6, 99);
  ASSERT_TRUE(s.LoadVectorSWF(p.data(), p.size(), 0, 0, nullptr));
  EXPECT_EQ(s.vector->items[1].shape->subshapes[0].fills[1].bitmapItem, -1);
}

TEST(VectorPayload, MasksComeFromTheirRunsAndSetTheSize) {
  CSprite s;
  const std::vector<uint8_t> p = Animation(6, 7, 2);
  ASSERT_TRUE(s.LoadVectorSWF(p.data(), p.size(), 0, 0, nullptr));
  // The mask header's size wins over the bounds.
  EXPECT_EQ(s.width, 2);
  EXPECT_EQ(s.height, 2);
  EXPECT_TRUE(s.separateMasks);
  ASSERT_EQ(s.ownedMasks.size(), 2u);
  // Box 0..10 x 0..20: 2 bytes a row; the run of 3 set bits fills row 0's first three.
  EXPECT_EQ(s.ownedMasks[1][0], 0xE0);
  EXPECT_EQ(s.ownedMasks[1][1], 0x00);
}

TEST(VectorPayload, DamagedPayloadsAreRefusedWhole) {
  const std::vector<uint8_t> good = Animation(8);
  // Every shorter payload ends early somewhere: refused, never read past.
  for (size_t n = 4; n < good.size(); n += 4) {
    CSprite s;
    std::vector<uint8_t> cut(good.begin(), good.begin() + ptrdiff_t(n));
    std::string error;
    EXPECT_FALSE(s.LoadVectorSWF(cut.data(), cut.size(), 0, 0, &error)) << n;
    EXPECT_FALSE(error.empty()) << n;
    EXPECT_EQ(s.vector, nullptr);
  }
  // A triangle naming a vertex that is not there.
  std::vector<uint8_t> bad = good;
  const uint32_t nine = 9;
  for (size_t at = 0; at + 12 <= bad.size(); at += 4) {
    // The triangle list 0, 1, 2 follows the three vertices.
    if (std::memcmp(&bad[at], "\0\0\0\0\1\0\0\0\2\0\0\0", 12) == 0) {
      std::memcpy(&bad[at + 8], &nine, 4);
      break;
    }
  }
  CSprite s;
  std::string error;
  EXPECT_FALSE(s.LoadVectorSWF(bad.data(), bad.size(), 0, 0, &error));
  EXPECT_NE(error.find("fill triangle index"), std::string::npos) << error;
  // A count far beyond the data.
  Words huge;
  huge.u(0x80000000u).u(8).u(0x7FFFFFFF);
  EXPECT_FALSE(s.LoadVectorSWF(huge.bytes.data(), huge.bytes.size(), 0, 0, &error));
  EXPECT_NE(error.find("runs past the data"), std::string::npos) << error;
  EXPECT_FALSE(s.LoadVectorSWF(nullptr, 0, 0, 0, &error));
}

TEST(VectorPayload, ShapeListVersions) {
  // Version 3: one shape, no frame table.
  Words w3;
  w3.u(0).fs({2, 12, 4, 9}).u(1);
  Subshape(w3, 13, 0, 0, false);
  w3.us({0, 0, 0});
  CSprite old;
  ASSERT_TRUE(old.LoadVectorSVG(w3.bytes.data(), w3.bytes.size(), 0, 0, 3, nullptr));
  EXPECT_EQ(old.frameCount, 1);
  EXPECT_EQ(old.width, 10);
  EXPECT_EQ(old.height, 5);
  EXPECT_FALSE(old.vector->shapes[0]->needsTexCoords);  // its bitmap fill is not used
  // Version 4: three frames over two shapes; a frame naming shape 5 is refused.
  Words w4;
  w4.u(3).us({1, 0, 1}).u(2);
  for (int k = 0; k < 2; ++k) {
    w4.u(0).fs({0, 8, 0, 8}).u(1);
    Subshape(w4, 13, 0, 0, false);
  }
  w4.us({0, 0, 0});
  CSprite s;
  ASSERT_TRUE(s.LoadVectorSVG(w4.bytes.data(), w4.bytes.size(), 4, 4, 4, nullptr));
  EXPECT_EQ(s.frameCount, 3);
  EXPECT_EQ(s.vector->frameShapes[2], 1);
  EXPECT_EQ(s.originX, 4);
  EXPECT_EQ(s.boundingRadius, 6);  // corner distance from (4, 4), rounded up
  std::vector<uint8_t> bad = w4.bytes;
  const uint32_t five = 5;
  std::memcpy(&bad[8], &five, 4);
  CSprite refused;
  std::string error;
  EXPECT_FALSE(refused.LoadVectorSVG(bad.data(), bad.size(), 0, 0, 4, &error));
  EXPECT_NE(error.find("names shape 5"), std::string::npos) << error;
}

TEST(VectorGradient, SamplesBetweenAndBeyondStops) {
  VectorFill g;
  g.type = VECTOR_FILL_GRADIENT;
  g.stops = {{64, 0xFF000000u}, {192, 0xFF0000FFu}};
  struct Case {
    int32_t ratio;
    uint32_t colour;
  } cases[] = {{0, 0xFF000000u}, {64, 0xFF000000u}, {192, 0xFF0000FFu}, {255, 0xFF0000FFu},
               {128, 0xFE00007Fu}, {-20, 0xFF000000u}, {900, 0xFF0000FFu}};
  for (const Case& c : cases) EXPECT_EQ(VectorGradient_Sample(g, c.ratio), c.colour) << c.ratio;
  EXPECT_EQ(VectorGradient_Sample(VectorFill{}, 10), 0u);
  int32_t w, h;
  const std::vector<uint32_t> linear = VectorGradient_Ramp(g, &w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(linear[200], 0xFF0000FFu);
  g.gradientKind = 1;
  const std::vector<uint32_t> radial = VectorGradient_Ramp(g, &w, &h);
  ASSERT_EQ(radial.size(), 64u * 64u);
  EXPECT_EQ(radial[31 * 64 + 31], 0xFF000000u);  // the centre: ratio 0
  EXPECT_EQ(radial[0], 0xFF0000FFu);             // a corner lies beyond radius 31
  g.gradientKind = 5;
  EXPECT_TRUE(VectorGradient_Ramp(g, &w, &h).empty());
}

}  // namespace
