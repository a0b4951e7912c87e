// Frames of sprites made at run time: strips cut into frames, background keying,
// the box and masks that follow the frames, and masks that follow a box moved
// on a sprite of the data file (its stored masks are laid over the old box).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/gfx/texture_table.h"
#include "runtime/sprite/sprite.h"
#include "runtime/platform/bitmap.h"
#include "support/capture_console.h"

namespace {

constexpr uint32_t kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u, kClear = 0;

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& px) {
  std::vector<uint8_t> out(px.size() * 4);
  std::memcpy(out.data(), px.data(), out.size());
  return out;
}

TEST(SpriteFrames, StripsAreCutIntoFramesOfTheIntegerWidth) {
  const struct {
    int32_t width, height, count;
    int32_t frames, frameWidth;
  } cases[] = {
      {96, 32, 3, 3, 32},
      {96, 32, 0, 1, 96},   // a count below 1 is one frame
      {100, 10, 3, 3, 33},  // the last column is left out
      {2, 4, 5, 2, 1},      // more frames than columns: one column each, as many as fit
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> px(size_t(c.width) * size_t(c.height));
    for (int32_t x = 0; x < c.width; ++x) {
      for (int32_t y = 0; y < c.height; ++y) px[size_t(y * c.width + x)] = 0xFF000000u | uint32_t(x);
    }
    CSprite s;
    s.LoadFromPixels(Bytes(px).data(), c.width, c.height, c.count, true, false, false, 0, 0, true);
    EXPECT_EQ(s.frameCount, c.frames) << c.width << " / " << c.count;
    EXPECT_EQ(s.width, c.frameWidth) << c.width << " / " << c.count;
    ASSERT_EQ(s.frameBitmaps.size(), size_t(c.frames));
    ASSERT_EQ(s.frameEntries.size(), size_t(c.frames));
    const CBitmap32& last = s.frameBitmaps.back();
    // Frame i starts at column i * width of the strip.
    EXPECT_EQ(last.Pixels()[0] & 0xFFu, uint32_t((c.frames - 1) * c.frameWidth)) << c.width << " / " << c.count;
    EXPECT_EQ(s.frameEntries.back()->cropWidth, c.frameWidth);
  }
}

// DDS data and the raw texture format (magic 0x5CA1AB13) make one frame of the
// header's size from the block as it is; the frame keeps no pixels.
TEST(SpriteFrames, DdsAndRawTextureDataMakeOneFrameOfTheirHeadersSize) {
  std::vector<uint8_t> dds(128 + 16, 0);
  std::memcpy(dds.data(), "DDS ", 4);
  dds[4] = 124;
  dds[12] = 8;   // height
  dds[16] = 12;  // width
  dds[76] = 32;
  dds[80] = 4;
  std::memcpy(&dds[84], "DXT5", 4);
  std::vector<uint8_t> raw(16, 0);
  raw[0] = 0x13, raw[1] = 0xAB, raw[2] = 0xA1, raw[3] = 0x5C;
  raw[7] = 0x00, raw[8] = 0x01;  // width 256
  raw[10] = 0x80;                // height 128
  const struct {
    const char* what;
    const std::vector<uint8_t>* bytes;
    int32_t width, height;
  } cases[] = {{"dds", &dds, 12, 8}, {"raw", &raw, 256, 128}};
  for (const auto& c : cases) {
    CSprite s;
    ASSERT_TRUE(s.LoadFromImageData(c.bytes->data(), c.bytes->size(), 4, true, false, false, 1, 2, true)) << c.what;
    EXPECT_EQ(s.frameCount, 1) << c.what;
    EXPECT_EQ(s.width, c.width) << c.what;
    EXPECT_EQ(s.height, c.height) << c.what;
    EXPECT_EQ(s.originX, 1) << c.what;
    EXPECT_TRUE(s.frameBitmaps.empty()) << c.what;
    ASSERT_EQ(s.frameEntries.size(), 1u) << c.what;
    EXPECT_EQ(s.frameEntries[0]->w, c.width) << c.what;
    EXPECT_EQ(s.frameEntries[0]->frameHeight, c.height) << c.what;
  }
  // A header that does not read is refused.
  dds[4] = 0;
  CSprite refused;
  EXPECT_FALSE(refused.LoadFromImageData(dds.data(), dds.size(), 1, true, false, false, 0, 0, true));
}

TEST(SpriteFrames, BackgroundKeyIsTheBottomLeftColour) {
  // Blue background around a red pixel; the key's pixels keep a neighbour's colour.
  std::vector<uint32_t> px = {kBlue, kBlue, kBlue,  //
                              kBlue, kRed, kBlue,   //
                              kBlue, kBlue, kBlue};
  const CBitmap32 b(px.data(), 3, 3, true, false, false);
  EXPECT_EQ(b.Pixels()[4], kRed);
  for (size_t i : {0u, 2u, 6u, 8u}) EXPECT_EQ(b.Pixels()[i] >> 24, 0u) << i;
  // Next to the red pixel, the keyed pixel takes its colour (alpha 0).
  EXPECT_EQ(b.Pixels()[3], kRed & 0x00FFFFFFu);
  // Softened: the red pixel loses 32 of alpha for each of its 8 transparent
  // neighbours while it has 32 left.
  const CBitmap32 soft(px.data(), 3, 3, true, true, false);
  EXPECT_EQ(soft.Pixels()[4] >> 24, 31u);
  // Without keying every alpha becomes opaque; keeping alpha (and nothing
  // to key) leaves it as it is.
  std::vector<uint32_t> half = {0x40102030u};
  const CBitmap32 opaque(half.data(), 1, 1, false, false, false);
  EXPECT_EQ(opaque.Pixels()[0], 0xFF102030u);
  const CBitmap32 kept(half.data(), 1, 1, false, false, true);
  EXPECT_EQ(kept.Pixels()[0], 0x40102030u);
  // A strip loaded keeping its alpha is neither keyed nor softened.
  CSprite strip;
  strip.LoadFromPixels(Bytes(px).data(), 3, 3, 1, true, true, true, 0, 0, true);
  ASSERT_EQ(strip.frameBitmaps.size(), 1u);
  EXPECT_EQ(strip.frameBitmaps[0].Pixels()[0], kBlue);
}

TEST(SpriteFrames, BoxAndPreciseMasksFollowTheOpaquePixels) {
  // 8 x 4 with opaque pixels at (2, 1) and (5, 2).
  std::vector<uint32_t> px(32, kClear);
  px[1 * 8 + 2] = kRed;
  px[2 * 8 + 5] = kRed;
  CSprite s;
  s.LoadFromPixels(Bytes(px).data(), 8, 4, 1, true, true, false, 0, 0, true);
  EXPECT_EQ(s.bboxLeft, 2);
  EXPECT_EQ(s.bboxTop, 1);
  EXPECT_EQ(s.bboxRight, 5);
  EXPECT_EQ(s.bboxBottom, 2);
  const uint8_t* mask = s.GetMaskData(0);
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(s.TestMaskPixel(mask, false, 2, 1));
  EXPECT_TRUE(s.TestMaskPixel(mask, false, 5, 2));
  EXPECT_FALSE(s.TestMaskPixel(mask, false, 3, 1));
  // A frame added later widens the box and gets its own mask.
  std::vector<uint32_t> second(32, kClear);
  second[3 * 8 + 7] = kRed;
  s.AddFrameFromBitmap(Sprite_PixelsAsBitmap(second.data(), 8, 4).get(), false, false, true);
  EXPECT_EQ(s.frameCount, 2);
  EXPECT_EQ(s.bboxRight, 7);
  EXPECT_EQ(s.bboxBottom, 3);
  EXPECT_TRUE(s.TestMaskPixel(s.GetMaskData(1), false, 7, 3));
  EXPECT_FALSE(s.TestMaskPixel(s.GetMaskData(0), false, 7, 3));
  // The full-image mode and back: the masks are laid over each box in turn.
  s.SetBBoxMode(SPRITE_BBOX_FULL_IMAGE);
  EXPECT_EQ(s.bboxLeft, 0);
  EXPECT_EQ(s.bboxRight, 7);
  EXPECT_TRUE(s.TestMaskPixel(s.GetMaskData(0), false, 2, 1));
  EXPECT_FALSE(s.TestMaskPixel(s.GetMaskData(0), false, 0, 0));
}

TEST(SpriteFrames, AddedFrameIsScaledToTheSpriteSize) {
  std::vector<uint32_t> big(32 * 32, kRed);
  CSprite s;
  s.LoadFromPixels(Bytes(big).data(), 32, 32, 1, true, false, false, 0, 0, true);
  std::vector<uint32_t> small(10 * 10, kBlue);
  s.AddFrameFromBitmap(Sprite_PixelsAsBitmap(small.data(), 10, 10).get(), false, false, true);
  ASSERT_EQ(s.frameBitmaps.size(), 2u);
  EXPECT_EQ(s.frameBitmaps[1].GetWidth(), 32);
  EXPECT_EQ(s.frameBitmaps[1].GetHeight(), 32);
  EXPECT_EQ(s.frameBitmaps[1].Pixels()[31 * 32 + 31], kBlue);
}

// A sprite as the data file gives it: a stored mask over the box 2..5 x 1..2 of
// an 8 x 4 frame, laid out in a block of exactly that size.
struct StoredMaskSprite {
  CSprite sprite;
  std::vector<uint8_t> stored;
  StoredMaskSprite() {
    sprite.width = 8;
    sprite.height = 4;
    sprite.frameCount = 1;
    sprite.fromGameData = sprite.onDataPages = true;
    sprite.bboxMode = SPRITE_BBOX_MANUAL;
    sprite.bboxLeft = 2, sprite.bboxTop = 1, sprite.bboxRight = 5, sprite.bboxBottom = 2;
    // Row 0 (y 1): pixels 2 and 5; row 1 (y 2): pixel 3. One byte per row.
    stored = {0x90, 0x40};
    sprite.storedMasks = stored.data();
    sprite.storedMaskCount = 1;
  }
};

TEST(SpriteFrames, MovedBoxOfADataFileSpriteKeepsItsPixelsSolid) {
  StoredMaskSprite s;
  CSprite& sprite = s.sprite;
  // A wider and taller box: the old layout would be read with the new row
  // length and past the stored block.
  sprite.SetManualBBox(0, 0, 7, 3);
  EXPECT_EQ(sprite.bboxRight, 7);
  const uint8_t* mask = sprite.GetMaskData(0);
  ASSERT_NE(mask, nullptr);
  ASSERT_NE(mask, s.stored.data());
  const struct {
    int x, y;
    bool solid;
  } pixels[] = {{2, 1, true}, {5, 1, true}, {3, 2, true}, {3, 1, false}, {0, 0, false}, {7, 3, false}, {4, 2, false}};
  for (const auto& p : pixels) {
    EXPECT_EQ(sprite.TestMaskPixel(mask, false, float(p.x), float(p.y)), p.solid) << p.x << "," << p.y;
  }
  // A smaller box keeps what it still covers.
  sprite.SetManualBBox(3, 2, 3, 2);
  EXPECT_TRUE(sprite.TestMaskPixel(sprite.GetMaskData(0), false, 3, 2));
  // Any box is stored, even one no mask can be laid over: that one reads as
  // its whole box, never past the masks held.
  for (const float right : {40000.0f, 2e9f, INFINITY, std::nanf("")}) {
    sprite.SetManualBBox(0, 0, right, 3);
    EXPECT_TRUE(sprite.bboxRight == right || (std::isnan(right) && std::isnan(sprite.bboxRight))) << right;
    EXPECT_EQ(sprite.GetMaskData(0), nullptr) << right;
    EXPECT_TRUE(sprite.TestMaskPixel(sprite.GetMaskData(0), false, 30000, 1)) << right;
  }
  // Nothing of the old layout survives such a box: a box that fits again starts clear.
  sprite.SetManualBBox(3, 2, 3, 2);
  ASSERT_NE(sprite.GetMaskData(0), nullptr);
  EXPECT_FALSE(sprite.TestMaskPixel(sprite.GetMaskData(0), false, 3, 2));
}

TEST(SpriteFrames, ManualBoxBeyondTheFrameIsClearOutsideIt) {
  // A 1 x 2 opaque frame and a box reaching two pixels past it on every side:
  // positions left of, above or right of the frame must not wrap onto its pixels.
  std::vector<uint32_t> px = {kRed, kRed};
  CSprite s;
  s.LoadFromPixels(Bytes(px).data(), 1, 2, 1, true, true, false, 0, 0, true);
  s.transparent = true;
  s.SetBBoxMode(SPRITE_BBOX_MANUAL);
  s.SetManualBBox(-2, -2, 2, 3);
  const uint8_t* mask = s.GetMaskData(0);
  ASSERT_NE(mask, nullptr);
  for (int y = -2; y <= 3; ++y) {
    for (int x = -2; x <= 2; ++x) {
      EXPECT_EQ(s.TestMaskPixel(mask, false, float(x), float(y)), x == 0 && (y == 0 || y == 1)) << x << "," << y;
    }
  }
}

TEST(SpriteFrames, ReplacedDataFileSpriteDropsItsStoredMasks) {
  // An 8 x 4 run-time frame, opaque except one pixel, tested as a rectangle.
  std::vector<uint32_t> px(32, kRed);
  px[3 * 8 + 7] = kClear;
  CSprite source;
  source.LoadFromPixels(Bytes(px).data(), 8, 4, 1, false, false, false, 0, 0, true);
  const struct {
    const char* what;
    void (*replace)(CSprite* target, const CSprite& source);
  } ways[] = {
      {"assigned", [](CSprite* t, const CSprite& s) { t->AssignFrom(s); }},
      {"loaded", [](CSprite* t, const CSprite& s) {
         t->LoadFromPixels(reinterpret_cast<const uint8_t*>(s.frameBitmaps[0].Pixels()), 8, 4, 1, false, false,
                           false, 0, 0, true);
       }},
      {"replaced", [](CSprite* t, const CSprite& s) {
         t->ReplaceFromBitmap(std::unique_ptr<TBitmap>(s.frameBitmaps[0].ToTBitmap()).get(), false, false, false, true, 0, 0, true);
       }},
  };
  for (const auto& w : ways) {
    StoredMaskSprite data;
    w.replace(&data.sprite, source);
    // Its frames are its own now; it still came from the data file.
    EXPECT_FALSE(data.sprite.onDataPages) << w.what;
    EXPECT_TRUE(data.sprite.fromGameData) << w.what;
    // The stored mask was laid over 2..5 x 1..2; the new box is the whole frame.
    EXPECT_EQ(data.sprite.GetMaskData(0), nullptr) << w.what;
    EXPECT_TRUE(data.sprite.TestMaskPixel(data.sprite.GetMaskData(0), false, 7, 3)) << w.what;
  }
}

TEST(SpriteFrames, MergeAppendsFramesAndRefusesADataFileDestination) {
  std::vector<uint32_t> a(4 * 4, kRed), b(2 * 2, kBlue);
  CSprite to, from;
  to.LoadFromPixels(Bytes(a).data(), 4, 4, 1, true, false, false, 0, 0, true);
  from.LoadFromPixels(Bytes(b).data(), 2, 2, 1, true, false, false, 0, 0, true);
  ASSERT_TRUE(to.Merge(from));
  EXPECT_EQ(to.frameCount, 2);
  EXPECT_EQ(to.frameBitmaps[1].GetWidth(), 4);
  EXPECT_EQ(to.frameBitmaps[1].Pixels()[15], kBlue);
  // Into itself: the frames it had are appended once.
  ASSERT_TRUE(to.Merge(to));
  EXPECT_EQ(to.frameCount, 4);
  StoredMaskSprite data;
  EXPECT_FALSE(data.sprite.Merge(from));
  EXPECT_EQ(data.sprite.frameCount, 1);
  EXPECT_EQ(data.sprite.width, 8);
}

TEST(SpriteFrames, AlphaFromSpriteCyclesTheSourceFrames) {
  // Destination: 5 opaque white frames of 1 x 1; source: grey 90 then 30.
  std::vector<uint32_t> white(5, 0xFFFFFFFFu), grey = {0xFF5A5A5Au, 0xFF1E1E1Eu};
  CSprite d, s;
  d.LoadFromPixels(Bytes(white).data(), 5, 1, 5, true, false, false, 0, 0, true);
  s.LoadFromPixels(Bytes(grey).data(), 2, 1, 2, true, false, false, 0, 0, true);
  ASSERT_TRUE(d.SetAlphaFromSprite(s));
  const uint32_t expected[] = {90, 30, 90, 30, 90};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(d.frameBitmaps[i].Pixels()[0] >> 24, expected[i]) << i;
}

TEST(SpriteFrames, CollisionMaskOfARunTimeSpriteReadsItsFrameBitmaps) {
  // No page to read back: the frames' own pixels decide the automatic box.
  std::vector<uint32_t> px(32, kClear);
  px[1 * 8 + 3] = kRed;
  px[3 * 8 + 6] = 0x30FFFFFFu;  // below the tolerance
  CSprite s;
  s.LoadFromPixels(Bytes(px).data(), 8, 4, 1, true, false, false, 0, 0, true);
  s.SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_PRECISE, 0x40u << 24);
  EXPECT_EQ(s.bboxLeft, 3);
  EXPECT_EQ(s.bboxTop, 1);
  EXPECT_EQ(s.bboxRight, 3);
  EXPECT_EQ(s.bboxBottom, 1);
  EXPECT_TRUE(s.TestMaskPixel(s.GetMaskData(0), false, 3, 1));
}

TEST(SpriteFrames, AutomaticBoxTrimsOwnFramesToTheirVisiblePixels) {
  // Frame 0: pixels at (2, 1) and (5, 2), one faint (any alpha counts for the
  // trim, whatever the tolerance); frame 1: nothing visible.
  std::vector<uint32_t> px(2 * 8 * 4, kClear);
  px[1 * 16 + 2] = kRed;
  px[2 * 16 + 5] = 0x01FFFFFFu;
  CSprite s;
  s.LoadFromPixels(Bytes(px).data(), 16, 4, 2, true, false, false, 0, 0, true);
  ASSERT_EQ(s.frameCount, 2);
  s.SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, 0, 0, 0, 0, MASK_KIND_RECTANGLE, 0x40u << 24);
  struct Trim {
    int16_t x, y, w, h, xOffset, yOffset, cropWidth, cropHeight;
  };
  const Trim wanted[] = {{2, 1, 4, 2, 2, 1, 4, 2}, {0, 0, 1, 1, 0, 0, 1, 1}};
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const TPageEntry* e = s.GetFrameTPE(f);
    ASSERT_NE(e, nullptr);
    const Trim& w = wanted[f];
    EXPECT_EQ((std::vector<int>{e->x, e->y, e->w, e->h, e->xOffset, e->yOffset, e->cropWidth, e->cropHeight}),
              (std::vector<int>{w.x, w.y, w.w, w.h, w.xOffset, w.yOffset, w.cropWidth, w.cropHeight}));
    EXPECT_EQ(e->frameWidth, 8);
  }
  // Another mode leaves the entries as they are.
  s.BuildOwnedEntries();
  s.SetCollisionMask(true, SPRITE_BBOX_FULL_IMAGE, 0, 0, 0, 0, MASK_KIND_RECTANGLE, 0);
  EXPECT_EQ(s.GetFrameTPE(0)->cropWidth, 8);
}

TEST(SpriteFrames, CopiesGetNineSliceSettingsOfTheirOwn) {
  std::vector<uint32_t> px(16, kRed);
  CSprite source, copy;
  source.LoadFromPixels(Bytes(px).data(), 4, 4, 1, true, false, false, 0, 0, true);
  auto* n = new CNineSliceData;
  source.SetNineSlice(n);
  n->SetInsets(1, 2, 1, 0);
  n->SetTileMode(NINESLICE_CENTRE, NINESLICE_MIRROR);
  n->enabled = true;
  copy.AssignFrom(source);
  ASSERT_NE(copy.nineSlice, nullptr);
  EXPECT_NE(copy.nineSlice, source.nineSlice);
  EXPECT_EQ(copy.nineSlice->top, 2);
  EXPECT_EQ(copy.nineSlice->tilemode[NINESLICE_CENTRE], NINESLICE_MIRROR);
  EXPECT_TRUE(copy.nineSlice->enabled);
  n->SetInsets(0, 0, 0, 0);
  EXPECT_EQ(copy.nineSlice->top, 2);
}

}  // namespace

namespace {

// A loader of several images, each a copy of the pixels it was given.
class ImagesLoader : public IBitmapLoader {
 public:
  struct Image {
    std::vector<uint32_t> pixels;
    int32_t width, height;
  };
  explicit ImagesLoader(std::vector<Image> images) : m_images(std::move(images)) {}
  int32_t Query() override { return 0; }
  int32_t GetCount() override { return int32_t(m_images.size()); }
  IBitmap* GetBitmap(int32_t index) override {
    if (index < 0 || index >= GetCount()) return nullptr;
    const Image& i = m_images[size_t(index)];
    std::unique_ptr<BitmapLoader> one(BitmapLoader::Create(i.pixels.data(), i.width, i.height));
    return one != nullptr ? one->GetBitmap(0) : nullptr;
  }

 private:
  std::vector<Image> m_images;
};

// A multi-frame loader gives one frame per image, the sprite's size from the
// first; each image is converted with the background keyed out.
TEST(SpriteFrames, MultiFrameLoadersGiveAFramePerImage) {
  ImagesLoader loader({{std::vector<uint32_t>(6, kRed), 3, 2}, {{kBlue, kRed, kBlue, kBlue}, 2, 2}});
  CSprite s;
  s.name = "kept";
  s.LoadFrames(&loader, true, false);
  EXPECT_STREQ(s.name, "kept");
  EXPECT_EQ(s.frameCount, 2);
  ASSERT_EQ(s.frameBitmaps.size(), 2u);
  EXPECT_EQ(s.width, 3);
  EXPECT_EQ(s.height, 2);
  EXPECT_TRUE(s.transparent);
  EXPECT_EQ(s.frameBitmaps[1].GetWidth(), 2);
  EXPECT_EQ(s.frameBitmaps[1].Pixels()[1], kRed);
  EXPECT_EQ(s.frameBitmaps[1].Pixels()[2] >> 24, 0u);  // the bottom-left colour is keyed out
}

// A strip loader without an image says so and leaves the sprite without frames.
TEST(SpriteFrames, AStripLoaderWithoutAnImageLeavesNoFrames) {
  ImagesLoader none({});
  CaptureConsole console;
  CSprite s;
  s.LoadStrip(&none, false, false, 3, true);
  EXPECT_EQ(console.text, "CSprite::LoadStrip :: Unable to load sprite data\n");
  EXPECT_EQ(s.frameCount, 0);
  EXPECT_TRUE(s.frameBitmaps.empty());
  // One that has it cuts image 0.
  ImagesLoader strip({{std::vector<uint32_t>(8, kRed), 4, 2}});
  s.LoadStrip(&strip, false, false, 2, true);
  EXPECT_EQ(s.frameCount, 2);
  EXPECT_EQ(s.width, 2);
}

// A copy of a sprite on the data file's pages shares its entries; bitmaps it
// has come along, and no textures or entries of the copy's own are made.
TEST(SpriteFrames, ACopyOfABorrowedSpriteSharesItsEntriesAndTakesItsBitmaps) {
  TPageEntry page{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 0};
  CSprite source;
  source.fromGameData = source.onDataPages = true;
  source.frameCount = 1;
  source.width = source.height = 2;
  source.frameEntries = {&page};
  source.frameBitmaps.emplace_back(2, 2, 0x0000FF);
  CSprite copy;
  copy.AssignFrom(source);
  EXPECT_TRUE(copy.onDataPages);
  EXPECT_FALSE(copy.fromGameData);  // the copy itself was not read from the data file
  ASSERT_EQ(copy.frameEntries.size(), 1u);
  EXPECT_EQ(copy.frameEntries[0], &page);
  ASSERT_EQ(copy.frameBitmaps.size(), 1u);
  EXPECT_EQ(copy.frameBitmaps[0].Pixels()[0], source.frameBitmaps[0].Pixels()[0]);
  EXPECT_TRUE(copy.ownedEntries.empty());
  EXPECT_TRUE(copy.frameTextures.empty());
  copy.frameEntries.clear();
}

}  // namespace
