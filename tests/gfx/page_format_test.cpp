// Texture page image formats: recognition by the first bytes, the packed page
// format's chunk stream (hand-written streams against the pixels they must give),
// a known-answer page per format, damaged pages (truncated, wrong sizes, bad run
// codes) refused with a console line, the halving filters and the texture scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "held_decodes.h"
#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/platform/console.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "tools/builder/image.h"
#include "tools/builder/page_encode.h"

using gfxtest::CaptureConsole;
using gfxtest::g_console;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes QoifPage(int w, int h, const Bytes& stream) {
  Bytes out = {'f', 'i', 'o', 'q', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0};
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// A deterministic test picture: gradients, a flat band, transparent corners.
orvbuild::Image TestImage(int w, int h) {
  orvbuild::Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = y < h / 2 ? 40 : uint8_t((x * 7 + y * 3) & 0xFF);
      p[3] = (x < 2 && y < 2) ? 0 : 255;
    }
  }
  return img;
}

uint64_t Fnv(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

struct Decoded {
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  ~Decoded() { Image_FreePixels(pixels); }
};

class PageFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryManager::Init();
    g_console.clear();
    g_ConsoleLogHook = CaptureConsole;
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    GR_Texture_SetGlobalScale(1);
  }
};

TEST_F(PageFormat, KindsAreRecognisedByTheirFirstBytes) {
  struct Case {
    Bytes bytes;
    ImageKind kind;
  };
  Bytes pvr(48, 0);
  std::memcpy(pvr.data() + 44, "PVR!", 4);
  const Case cases[] = {
      {{0x89, 'P', 'N', 'G', 13, 10}, ImageKind::PNG},
      {{'G', 'I', 'F', '8', '9', 'a'}, ImageKind::GIF},
      {{0xFF, 0xD8, 0xFF}, ImageKind::JPEG},
      {{'f', 'i', 'o', 'q', 1, 0}, ImageKind::QOIF},
      {{'2', 'z', 'o', 'q', 1, 0}, ImageKind::QOZ2},
      {{0x13, 0xAB, 0xA1, 0x5C}, ImageKind::ASTC},
      {{'D', 'D', 'S', ' '}, ImageKind::DDS},
      {{'R', 'A', 'W', ' '}, ImageKind::RAW},
      {pvr, ImageKind::PVR},
      {{0xFF, 0xD8}, ImageKind::Unknown},
      {{'f', 'i', 'o'}, ImageKind::Unknown},
      {{1, 2, 3, 4, 5}, ImageKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Image_Recognise(c.bytes.data(), c.bytes.size()), c.kind) << int(c.bytes[0]);
  EXPECT_EQ(Image_Recognise(nullptr, 10), ImageKind::Unknown);
}

// Hand-written chunk streams and the pixels they decode to (R, G, B, A each).
TEST_F(PageFormat, PackedChunksDecodeToTheirPixels) {
  struct Case {
    const char* what;
    int w, h;
    Bytes stream;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA
  };
  const Case cases[] = {
      {"short run of one from the start pixel", 1, 1, {0x40}, {0x000000FF}},
      {"short run of 32", 32, 1, {0x5F}, std::vector<uint32_t>(32, 0x000000FF)},
      {"small difference of -1 on every colour", 1, 1, {0xBF}, {0xFFFFFFFF}},
      {"small difference +1, -2, 0", 1, 1, {0x80 | (1 << 4) | (2 << 2) | 0}, {0x01FE00FF}},
      {"medium difference r -16, g +7, b -8", 1, 1, {0xC0 | 0x10, 0x78}, {0xF007F8FF}},
      {"large difference of +1 on all four (alpha wraps)", 1, 1, {0xE0, 0x84, 0x21}, {0x01010100}},
      {"literal, small difference, then the table slot the literal filled", 3, 1,
       {0xFF, 0x10, 0x20, 0x30, 0x40, 0xBF, 0x00}, {0x10203040, 0x0F1F2F40, 0x10203040}},
      {"literal of green only", 1, 1, {0xF4, 0x99}, {0x009900FF}},
      {"index of an empty table slot gives transparent black", 1, 1, {0x05}, {0x00000000}},
  };
  for (const Case& c : cases) {
    const Bytes page = QoifPage(c.w, c.h, c.stream);
    Decoded d;
    d.pixels = ReadQOIF(page.data(), page.size(), &d.w, &d.h);
    ASSERT_NE(d.pixels, nullptr) << c.what << ": " << g_console;
    ASSERT_EQ(d.w * d.h, int(c.pixels.size())) << c.what;
    for (size_t i = 0; i < c.pixels.size(); ++i) {
      const uint8_t* p = d.pixels + 4 * i;
      const uint32_t got = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
      EXPECT_EQ(got, c.pixels[i]) << c.what << " pixel " << i;
    }
  }
}

TEST_F(PageFormat, LongRunsCoverUpTo8224PixelsAndAreCutAtTheImageEnd) {
  // 7F FF: 31 x 256 + 255 + 33 = 8224 copies.
  Bytes page = QoifPage(8224, 1, {0x7F, 0xFF});
  Decoded d;
  d.pixels = ReadQOIF(page.data(), page.size(), &d.w, &d.h);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_EQ(d.pixels[8223 * 4 + 3], 255);
  // The same run in a 10-pixel image stops at the tenth pixel.
  Bytes small = QoifPage(10, 1, {0x7F, 0xFF});
  Decoded s;
  s.pixels = ReadQOIF(small.data(), small.size(), &s.w, &s.h);
  ASSERT_NE(s.pixels, nullptr);
  EXPECT_EQ(s.w, 10);
}

// One page per format: the decoded pixels are the page's pixels (JPEG within
// its loss), and the same checksum on every decode.
TEST_F(PageFormat, KnownAnswerPagePerFormat) {
  const orvbuild::Image img = TestImage(37, 21);
  const uint64_t source = Fnv(img.rgba.data(), img.rgba.size());
  struct Case {
    orvbuild::PageFormat format;
    bool lossless;
  };
  const Case cases[] = {{orvbuild::PageFormat::Png, true},
                        {orvbuild::PageFormat::Qoif, true},
                        {orvbuild::PageFormat::Qoz2, true},
                        {orvbuild::PageFormat::Gif, false},
                        {orvbuild::PageFormat::Jpeg, false}};
  for (const Case& c : cases) {
    const Bytes page = orvbuild::EncodePage(img, c.format);
    Decoded d;
    d.pixels = Image_Decode(page.data(), page.size(), &d.w, &d.h, false);
    ASSERT_NE(d.pixels, nullptr) << orvbuild::PageFormatName(c.format) << ": " << g_console;
    ASSERT_EQ(d.w, 37);
    ASSERT_EQ(d.h, 21);
    if (c.lossless) {
      EXPECT_EQ(Fnv(d.pixels, size_t(d.w) * size_t(d.h) * 4), source) << orvbuild::PageFormatName(c.format);
      continue;
    }
    if (c.format == orvbuild::PageFormat::Gif) {
      // More than 255 colours: a colour cube; transparent pixels keep alpha 0.
      EXPECT_EQ(d.pixels[3], 0);
      EXPECT_EQ(d.pixels[(5 * 37 + 5) * 4 + 3], 255);
      continue;
    }
    // JPEG: the red and green gradients survive within its loss; no alpha.
    int64_t error = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
      EXPECT_EQ(d.pixels[i + 3], 255);
      if ((i / 4) % 37 < 2 && (i / 4) / 37 < 2) continue;  // the transparent corner has no colour to keep
      error += std::abs(int(d.pixels[i]) - int(img.rgba[i])) + std::abs(int(d.pixels[i + 1]) - int(img.rgba[i + 1]));
    }
    EXPECT_LE(error / int64_t(2 * 37 * 21), 4) << "JPEG mean loss";
  }
}

TEST_F(PageFormat, GifTransparentIndexAndEdgeFill) {
  // Opaque red with a transparent hole in the middle (few colours: exact palette).
  orvbuild::Image img(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) img.set(x, y, x == 2 && y == 2 ? 0x00000000u : (x < 2 ? 0xC80000FFu : 0x0000C8FFu));
  const Bytes gif = orvbuild::EncodeGif(img);
  Decoded plain;
  plain.pixels = ReadGIF(gif.data(), gif.size(), &plain.w, &plain.h, false);
  ASSERT_NE(plain.pixels, nullptr);
  const uint8_t* hole = plain.pixels + (2 * 5 + 2) * 4;
  EXPECT_EQ(hole[3], 0);
  Decoded filled;
  filled.pixels = ReadGIF(gif.data(), gif.size(), &filled.w, &filled.h, true);
  ASSERT_NE(filled.pixels, nullptr);
  const uint8_t* f = filled.pixels + (2 * 5 + 2) * 4;
  // Neighbours: columns 1 (red, 3 pixels) and 3 (blue, 3 pixels), column 2 above
  // and below (blue): 3 red, 5 blue.
  EXPECT_EQ(f[0], 200 * 3 / 8);
  EXPECT_EQ(f[2], 200 * 5 / 8);
  EXPECT_EQ(f[3], 0);
  EXPECT_EQ(filled.pixels[3], 255);  // opaque pixels are left alone
}

// A screen may be declared far larger than its image. The edge fill only ever
// changes pixels next to the image, so it must cost what the image costs: a
// 16384 x 16384 screen round a 5 x 5 image once took minutes to fill.
TEST_F(PageFormat, GifEdgeFillStaysNearTheImageOnAHugeScreen) {
  orvbuild::Image img(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) img.set(x, y, x == 2 && y == 2 ? 0x00000000u : 0xC80000FFu);
  const Bytes small = orvbuild::EncodeGif(img);
  const auto withScreen = [&](int side) {
    Bytes gif = small;
    gif[6] = gif[8] = uint8_t(side & 0xFF);
    gif[7] = gif[9] = uint8_t(side >> 8);
    return gif;
  };

  // On a modest screen the bounded fill matches the fill over every pixel.
  const Bytes modest = withScreen(64);
  Decoded whole;
  whole.pixels = ReadGIF(modest.data(), modest.size(), &whole.w, &whole.h, false);
  ASSERT_NE(whole.pixels, nullptr);
  GIF_FillTransparentEdges(whole.pixels, whole.w, whole.h);
  Decoded bounded;
  bounded.pixels = ReadGIF(modest.data(), modest.size(), &bounded.w, &bounded.h, true);
  ASSERT_NE(bounded.pixels, nullptr);
  EXPECT_EQ(std::memcmp(whole.pixels, bounded.pixels, size_t(64 * 64 * 4)), 0);
  EXPECT_EQ(bounded.pixels[(2 * 64 + 5) * 4], 200);  // right of the image: filled red

  // The fill's work is counted: the pixels it looked at.
  const Bytes huge = withScreen(kImageMaxSide);
  const uint64_t before = g_GifEdgeFillPixels.load();
  Decoded big;
  big.pixels = ReadGIF(huge.data(), huge.size(), &big.w, &big.h, true);
  const uint64_t looked = g_GifEdgeFillPixels.load() - before;
  ASSERT_NE(big.pixels, nullptr);
  EXPECT_EQ(big.w, kImageMaxSide);
  EXPECT_EQ(big.pixels[(size_t(2) * size_t(kImageMaxSide) + 5) * 4], 200);
  EXPECT_EQ(big.pixels[(size_t(100) * size_t(kImageMaxSide) + 100) * 4 + 3], 0);
  // The image and a pixel round it (a decode on another thread may add a few).
  EXPECT_LT(looked, 7u * 7u * 4u) << "the fill walked the whole screen: " << looked << " pixels";
}

TEST_F(PageFormat, JpegGreyAndColourPixels) {
  orvbuild::Image img(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.set(x, y, 0x0A141EFFu);  // (10, 20, 30)
  const Bytes jpeg = orvbuild::EncodeJpeg(img, 100);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(JPEG_ReadHeader(jpeg.data(), jpeg.size(), &w, &h));
  EXPECT_EQ(w, 16);
  Decoded d;
  d.pixels = ReadJPEG(jpeg.data(), jpeg.size(), &d.w, &d.h);
  ASSERT_NE(d.pixels, nullptr);
  EXPECT_NEAR(d.pixels[0], 10, 2);
  EXPECT_NEAR(d.pixels[1], 20, 2);
  EXPECT_NEAR(d.pixels[2], 30, 2);
  EXPECT_EQ(d.pixels[3], 255);
}

// Damaged pages of every format: null, -1 x -1 and the decoder's one line on the
// console (qoif and qoz2 decode silently: their users report), never a read past
// the end (the sanitizer build checks that).
TEST_F(PageFormat, DamagedPagesAreRefusedWithAClearError) {
  const orvbuild::Image img = TestImage(24, 16);
  const Bytes png = orvbuild::EncodePage(img, orvbuild::PageFormat::Png);
  const Bytes qoif = orvbuild::EncodeQoif(img);
  const Bytes qoz2 = orvbuild::EncodeQoz2(img);
  const Bytes gif = orvbuild::EncodeGif(img);
  const Bytes jpeg = orvbuild::EncodeJpeg(img);
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)); };
  auto with = [](Bytes b, size_t at, std::initializer_list<uint8_t> v) {
    std::copy(v.begin(), v.end(), b.begin() + std::ptrdiff_t(at));
    return b;
  };
  // A qoz2 page whose inner page is 8 x 8 under an outer 24 x 16 header.
  Bytes mismatched = orvbuild::EncodeQoz2(TestImage(8, 8));
  mismatched = with(mismatched, 4, {24, 0, 16, 0});
  struct Case {
    const char* what;
    Bytes page;
    const char* message;  // how the decoder's one line begins; "" when it prints none
  };
  const Case cases[] = {
      {"PNG cut in half", cut(png, png.size() / 2), "ReadPNG :: a PNG error occured\n"},
      {"PNG header only", cut(png, 33), "ReadPNG :: a PNG error occured\n"},
      {"qoif cut in half", cut(qoif, qoif.size() / 2), ""},
      {"qoif header only", cut(qoif, 12), ""},
      {"qoif shorter than its header", cut(qoif, 11), ""},
      {"qoif of width 0", with(qoif, 4, {0, 0}), ""},
      {"qoif claiming a larger image", with(qoif, 4, {0xFF, 0x00, 0xFF, 0x00}), ""},
      {"qoif long run without its count byte", QoifPage(40, 1, {0x40, 0x60}), ""},
      {"qoif medium difference without its second byte", QoifPage(2, 1, {0x40, 0xC5}), ""},
      {"qoif large difference cut short", QoifPage(2, 1, {0x40, 0xE1, 0x00}), ""},
      {"qoif literal without its bytes", QoifPage(2, 1, {0x40, 0xFF, 1, 2}), ""},
      {"qoif page beyond the size limit", QoifPage(0xFFFF, 0xFFFF, {0x7F, 0xFF}), ""},
      {"qoz2 cut in half", cut(qoz2, qoz2.size() / 2), ""},
      {"qoz2 with a damaged stream", with(qoz2, 20, {0xAA, 0x55, 0xAA, 0x55}), ""},
      {"qoz2 unpacked size too small", with(qoz2, 8, {20, 0, 0, 0}), ""},
      {"qoz2 unpacked size beyond any page of its size", with(qoz2, 8, {0xFF, 0xFF, 0xFF, 0x7F}),
       ""},
      {"qoz2 whose inner size differs", mismatched, ""},
      {"GIF cut in half", cut(gif, gif.size() / 2), "ReadGIF :: a GIF error occured\n"},
      {"GIF header only", cut(gif, 13), "ReadGIF :: a GIF error occured\n"},
      {"GIF screen of 0 x 0", with(gif, 6, {0, 0, 0, 0}), "ReadGIF :: a GIF error occured\n"},
      {"JPEG cut in half", cut(jpeg, jpeg.size() / 2), "ReadJPEG :: a JPEG error occured"},
      {"JPEG start marker only", cut(jpeg, 4), "ReadJPEG :: a JPEG error occured"},
  };
  for (const Case& c : cases) {
    g_console.clear();
    Decoded d;
    d.pixels = Image_Decode(c.page.data(), c.page.size(), &d.w, &d.h, false);
    EXPECT_EQ(d.pixels, nullptr) << c.what;
    EXPECT_EQ(d.w, -1) << c.what;
    EXPECT_EQ(d.h, -1) << c.what;
    EXPECT_EQ(g_console.rfind(c.message, 0), 0u) << c.what << ": " << g_console;
    EXPECT_EQ(std::count(g_console.begin(), g_console.end(), '\n'), c.message[0] != '\0' ? 1 : 0) << c.what << ": " << g_console;
  }
}

// The RGB halving and the nearest-texel scaling say what they do on the main
// console, on every call.
TEST_F(PageFormat, TheRgbHalvingAndTheScalingSayWhatTheyDo) {
  std::vector<uint8_t> rgb(2 * 2 * 3, 90);
  HalfTextureRGB(1, 1, rgb.data(), 2, 2, rgb.data());
  HalfTextureRGB(1, 1, rgb.data(), 2, 2, rgb.data());
  EXPECT_EQ(rgb[0], 90);
  std::vector<uint32_t> from(4, 7), to(16);
  ScaleTexture(4, 4, reinterpret_cast<uint8_t*>(to.data()), 2, 2, reinterpret_cast<const uint8_t*>(from.data()));
  EXPECT_EQ(to[15], 7u);
  size_t halvings = 0;
  for (size_t at = g_console.find("HalfTextureRGB( 1, 1, 0x"); at != std::string::npos;
       at = g_console.find("HalfTextureRGB( 1, 1, 0x", at + 1)) {
    ++halvings;
  }
  EXPECT_EQ(halvings, 2u) << g_console;
  EXPECT_NE(g_console.find("ScaleTexture( 4, 4, 0x"), std::string::npos) << g_console;
}

TEST_F(PageFormat, HalvingAverages2x2BlocksAndFollowsTheTextureScale) {
  // 4 x 2 texels: left block (0, 4, 8, 12 in red), right block all 100.
  std::vector<uint8_t> px(4 * 2 * 4, 100);
  const uint8_t reds[4] = {0, 4, 8, 12};
  px[0] = reds[0];
  px[4] = reds[1];
  px[16] = reds[2];
  px[20] = reds[3];
  HalfTexture32(2, 1, px.data(), 4, 2, px.data());
  EXPECT_EQ(px[0], 6);    // (0 + 4 + 8 + 12) / 4
  EXPECT_EQ(px[4], 100);  // the right block

  struct Case {
    int32_t scale, w, h, ew, eh;
  };
  const Case cases[] = {
      {1, 256, 256, 256, 256}, {2, 256, 256, 128, 128}, {4, 256, 256, 64, 64},
      {8, 256, 256, 32, 32},   {4, 3, 2, 1, 1},        {8, 1, 64, 1, 64},
  };
  for (const Case& c : cases) {
    GR_Texture_SetGlobalScale(c.scale);
    std::vector<uint8_t> pixels(size_t(c.w) * size_t(c.h) * 4, 7);
    int32_t w = c.w, h = c.h;
    Texture_ApplyGlobalScale(pixels.data(), &w, &h);
    EXPECT_EQ(w, c.ew) << c.scale << " " << c.w;
    EXPECT_EQ(h, c.eh) << c.scale << " " << c.w;
    EXPECT_EQ(pixels[0], 7);
  }
}

TEST_F(PageFormat, PngDecodedByAJobIsReducedByTheTextureScale) {
  const orvbuild::Image img = TestImage(256, 256);
  const Bytes png = orvbuild::EncodePage(img, orvbuild::PageFormat::Png);
  GR_Texture_SetGlobalScale(4);
  Decoded halved;
  halved.pixels = Image_Decode(png.data(), png.size(), &halved.w, &halved.h, true);
  ASSERT_NE(halved.pixels, nullptr);
  EXPECT_EQ(halved.w, 64);
  EXPECT_EQ(halved.h, 64);
  Decoded whole;
  whole.pixels = Image_Decode(png.data(), png.size(), &whole.w, &whole.h, false);
  ASSERT_NE(whole.pixels, nullptr);
  EXPECT_EQ(whole.w, 256);
}

// What decode jobs reported to their callback, under the held decodes' lock.
struct JobReports {
  gfxtest::HeldDecodes& held;
  struct Report {
    intptr_t job;
    bool pixels;
    int32_t w, h;
  };
  std::vector<Report> reports;
};
JobReports* g_reports = nullptr;

void Report(uint8_t* pixels, int32_t w, int32_t h, void* user) {
  std::lock_guard<std::mutex> lock(g_reports->held.mutex);
  g_reports->reports.push_back({reinterpret_cast<intptr_t>(user), pixels != nullptr, w, h});
  g_reports->held.changed.notify_all();
  Image_FreePixels(pixels);
}

// Every queued decode job reports exactly once: the one the job manager takes
// back before it ran as a failure at once, the running one with its pixels.
TEST_F(PageFormat, ADecodeJobTakenBackBeforeItRanReportsOnceAsAFailure) {
  const Bytes png = orvbuild::EncodePage(TestImage(8, 8), orvbuild::PageFormat::Png);
  gfxtest::HeldDecodes held;
  JobReports reports{held, {}};
  // On every way out the jobs still held run and report before the reports go.
  struct Restore {
    gfxtest::HeldDecodes& held;
    ~Restore() {
      held.Open();
      held.worker.StopAll();
      g_reports = nullptr;
    }
  } restore{held};
  g_reports = &reports;

  int64_t running = -1, queued = -1;
  ASSERT_TRUE(PNG_QueueDecode(png.data(), png.size(), Report, reinterpret_cast<void*>(1), -1, false, &running));
  ASSERT_TRUE(held.WaitEntered(1));
  ASSERT_TRUE(PNG_QueueDecode(png.data(), png.size(), Report, reinterpret_cast<void*>(2), -1, false, &queued));
  EXPECT_GE(running, 0);
  EXPECT_NE(queued, running);
  ASSERT_TRUE(held.worker.CancelJob(queued));
  {
    std::lock_guard<std::mutex> lock(held.mutex);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].job, 2);
    EXPECT_FALSE(reports.reports[0].pixels);
    EXPECT_EQ(reports.reports[0].w, -1);
    EXPECT_EQ(reports.reports[0].h, -1);
  }
  held.Open();
  {
    std::unique_lock<std::mutex> lock(held.mutex);
    ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(60), [&] { return reports.reports.size() == 2; }));
    EXPECT_EQ(reports.reports[1].job, 1);
    EXPECT_TRUE(reports.reports[1].pixels);
    EXPECT_EQ(reports.reports[1].w, 8);
  }
  EXPECT_EQ(held.entered, 1);  // the taken-back job never ran
}

}  // namespace
