// Sprites from image files, data URIs and damaged or hostile data, the Image
// Loaded event of sprite_add_ext, sprite_replace, and frames saved as PNG files
// read back pixel for pixel.
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/draw_helpers.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/base64.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/job_manager.h"
#include "runtime/sprite/sprite.h"
#include "support/file_areas.h"
#include "support/queued_event.h"
#include "tools/builder/image.h"
#include "tools/builder/page_encode.h"
#include "../vector_payloads.h"

using namespace builtin_test;

namespace {

constexpr uint32_t kRedPixel = 0xFF0000FFu, kGreenPixel = 0xFF00FF00u, kClearPixel = 0;

// An 8 x 2 strip: a red left half with one clear pixel, a green right half.
std::vector<uint32_t> Strip() {
  std::vector<uint32_t> px(16);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = x < 4 ? kRedPixel : kGreenPixel;
  }
  px[0] = kClearPixel;
  return px;
}

class SpriteFileBuiltins : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    Sprite_Init();
    Http_ClearQueue();
    // sprite_add_ext decodes on job workers.
    m_shared = g_pJobManager;
    m_workers.InitWithWorkers(2);
    g_pJobManager = &m_workers;
    const std::vector<uint32_t> px = Strip();
    ASSERT_TRUE(write_png_file("strip.png", reinterpret_cast<const uint8_t*>(px.data()), 8, 2, -1));
    png_ = Get("save", "strip.png");
  }
  void TearDown() override {
    TextureLoadManager::Get().FreeAll();
    m_workers.StopAll();
    g_pJobManager = m_shared;
    Http_ClearQueue();
    Sprite_Init();
    FileAreasTest::TearDown();
  }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  // The map of the next event posted by `body`: filename, id, http_status, status.
  template <typename Body>
  std::string NextEvent(Body body) {
    const int32_t id = Async_TakeRequestId() + 1;
    body();
    // The texture loader's frames, until its image requests have answered.
    TextureLoadManager& loader = TextureLoadManager::Get();
    for (int i = 0; i < 20000 && loader.ImageRequestCount() > 0; ++i) {
      TextureLoadManager_Pump();
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
    return testsupport::QueuedEventText(id);
  }
  std::string png_;
  JobManager m_workers;
  JobManager* m_shared = nullptr;
};

TEST_F(SpriteFileBuiltins, ImagesLoadFromTheSaveAreaTheBundleAndDataUris) {
  Put("bundle", "bundled.png", png_);
  std::string uri = "data:image/png;base64,";
  std::vector<char> text(Base64_EncodedSize(png_.size()));
  ASSERT_TRUE(base64_encode(png_.data(), png_.size(), text.data(), text.size()));
  uri += text.data();
  for (const std::string& path : {std::string("strip.png"), std::string("bundled.png"), uri}) {
    Held ref = Call("sprite_add", {Str(path.c_str()), Real(2), Real(0), Real(0), Real(3), Real(1)});
    const int32_t index = int32_t(Num(ref));
    ASSERT_GE(index, 0) << path.substr(0, 30);
    const CSprite* s = Sprite_Get(index);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->width, 4);
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->originX, 3);
    ASSERT_EQ(s->frameBitmaps.size(), 2u);
    // The image's own alpha is kept (no background removal asked for).
    EXPECT_EQ(s->frameBitmaps[0].Pixels()[0], kClearPixel);
    EXPECT_EQ(s->frameBitmaps[0].Pixels()[1], kRedPixel);
    EXPECT_EQ(s->frameBitmaps[1].Pixels()[0], kGreenPixel);
  }
}

TEST_F(SpriteFileBuiltins, GifAndJpegFilesLoadToo) {
  // 4 x 2: red, with a clear top-left pixel (GIF keeps it as its transparent index).
  orvbuild::Image img(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) img.set(x, y, x == 0 && y == 0 ? 0x00000000u : 0xFF0000FFu);  // 0xRRGGBBAA
  const std::vector<uint8_t> gif = orvbuild::EncodeGif(img), jpeg = orvbuild::EncodeJpeg(img, 95);
  Put("save", "pic.gif", std::string(gif.begin(), gif.end()));
  Put("save", "pic.jpg", std::string(jpeg.begin(), jpeg.end()));
  for (const char* name : {"pic.gif", "pic.jpg"}) {
    Held ref = Call("sprite_add", {Str(name), Real(2), Real(0), Real(0), Real(0), Real(0)});
    ASSERT_GE(Num(ref), 0) << name;
    const CSprite* s = Sprite_Get(int32_t(Num(ref)));
    EXPECT_EQ(s->frameCount, 2) << name;
    EXPECT_EQ(s->width, 2) << name;
    const uint32_t p = s->frameBitmaps[1].Pixels()[3];
    EXPECT_GT(p & 0xFFu, 200u) << name;          // red
    EXPECT_LT(p >> 8 & 0xFFu, 60u) << name;      // little green
    EXPECT_EQ(p >> 24, 255u) << name;
  }
  EXPECT_EQ(Sprite_Get(Sprite_Count() - 2)->frameBitmaps[0].Pixels()[0] >> 24, 0u);
}

TEST_F(SpriteFileBuiltins, UnreadableImagesGiveMinusOneAndLeaveTheTableAsItWas) {
  // A PNG header that declares 100000 x 100000 pixels and nothing after it.
  std::string huge = png_.substr(0, 33);
  huge[16] = 0, huge[17] = 1, huge[18] = char(0x86), huge[19] = char(0xA0);
  huge[20] = 0, huge[21] = 1, huge[22] = char(0x86), huge[23] = char(0xA0);
  std::filesystem::create_directories(root_ + "/save/sub");
  Put("", "outside.png", png_);
  const struct {
    const char* what;
    const char* path;
    std::string bytes;  // written to the save area under `path` unless empty
  } cases[] = {
      {"missing file", "nothing.png", ""},
      {"climbing out of the save area", "../outside.png", ""},
      {"climbing out from a folder", "sub/../../outside.png", ""},
      {"truncated PNG", "cut.png", png_.substr(0, png_.size() / 2)},
      {"PNG signature then noise", "noise.png", png_.substr(0, 8) + std::string(200, 'x')},
      {"huge declared PNG", "huge.png", huge},
      {"GIF magic then noise", "bad.gif", "GIF89a" + std::string(40, '\x7f')},
      {"JPEG magic then noise", "bad.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, '\x01')},
      {"not an image", "text.png", "hello, this is text"},
      {"empty file", "empty.png", std::string()},
      {"data URI without comma", "data:image/png;base64", ""},
      {"data URI of noise", "data:image/png;base64,!!!!AAAA", ""},
      {"data URI of a cut PNG", "data:image/png;base64,iVBORw0KGgo=", ""},
  };
  for (const auto& c : cases) {
    if (!c.bytes.empty() || std::strcmp(c.what, "empty file") == 0) Put("save", c.path, c.bytes);
    const int32_t before = Sprite_Count();
    CaptureConsole console;
    Held ref = Call("sprite_add", {Str(c.path), Real(1), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(Num(ref), -1) << c.what;
    EXPECT_EQ(Sprite_Count(), before) << c.what;
    // sprite_add_ext reports the same through its event, with id -1.
    const std::string event = NextEvent([&] {
      Held ext = Call("sprite_add_ext", {Str(c.path), Real(1), Real(0), Real(0), Bool(false)});
      if (Num(ext) >= 0) {
        EXPECT_EQ(Sprite_Get(int32_t(Num(ext)))->frameCount, 0) << c.what;
      }
    });
    EXPECT_NE(event.find("status -"), std::string::npos) << c.what << ": " << event;
  }
  // An absolute name is taken inside the save area, never where it points.
  const std::string absolute = root_ + "/outside.png";
  Held ref = Call("sprite_add", {Str(absolute.c_str()), Real(1), Real(0), Real(0), Real(0), Real(0)});
  EXPECT_EQ(Num(ref), -1);
}

TEST_F(SpriteFileBuiltins, AddExtAnswersThroughTheImageLoadedEvent) {
  const int32_t next = Sprite_Count();
  EXPECT_EQ(NextEvent([] { Call("sprite_add_ext", {Str("strip.png"), Real(2), Real(0), Real(0), Bool(true)}); }),
            "60 strip.png id " + std::to_string(next) + " http 200 status 0");
  EXPECT_EQ(Sprite_Get(next)->frameCount, 2);
  // The box covers the pixels with alpha: all but the clear top-left one's row
  // and column still hold opaque pixels, so it is the whole 4 x 2 frame.
  EXPECT_EQ(Sprite_Get(next)->bboxRight, 3);
  // A strip whose frames hold one opaque pixel each: (2, 1) and (1, 0).
  std::vector<uint32_t> dots(16, kClearPixel);
  dots[1 * 8 + 2] = kRedPixel;
  dots[0 * 8 + 4 + 1] = kGreenPixel;
  ASSERT_TRUE(write_png_file("dots.png", reinterpret_cast<const uint8_t*>(dots.data()), 8, 2, -1));
  NextEvent([] { Call("sprite_add_ext", {Str("dots.png"), Real(2), Real(0), Real(0), Bool(false)}); });
  const CSprite* d = Sprite_Get(next + 1);
  EXPECT_EQ(d->bboxLeft, 1);
  EXPECT_EQ(d->bboxTop, 0);
  EXPECT_EQ(d->bboxRight, 2);
  EXPECT_EQ(d->bboxBottom, 1);
  EXPECT_EQ(NextEvent([] { Call("sprite_add_ext", {Str("none.png"), Real(1), Real(0), Real(0), Bool(false)}); }),
            "60 none.png id -1 http 0 status -3");
  EXPECT_EQ(Sprite_Count(), next + 2);
  // Data URIs are for sprite_add only.
  EXPECT_EQ(NextEvent([] { Call("sprite_add_ext", {Str("data:,x"), Real(1), Real(0), Real(0), Bool(false)}); }),
            "60 data:,x id -1 http 0 status -3");
  Put("save", "noise.png", png_.substr(0, 8) + "noise");
  EXPECT_EQ(NextEvent([] { Call("sprite_add_ext", {Str("noise.png"), Real(1), Real(0), Real(0), Bool(false)}); }),
            "60 noise.png id " + std::to_string(next + 2) + " http 200 status -5");
}

TEST_F(SpriteFileBuiltins, VectorArtworkFilesMakeVectorSprites) {
  const std::vector<uint8_t> art = vector_payload_test::Animation(8);
  Put("save", "art.QKS", std::string(art.begin(), art.end()));
  Put("save", "cut.qks", std::string(art.begin(), art.begin() + long(art.size() / 2)));
  Held ref = Call("sprite_add", {Str("art.QKS"), Real(1), Real(0), Real(0), Real(0), Real(0)});
  ASSERT_GE(Num(ref), 0);
  const CSprite* s = Sprite_Get(int32_t(Num(ref)));
  EXPECT_EQ(s->kind, SPRITE_KIND_SWF);
  EXPECT_EQ(s->frameCount, 1);
  const int32_t count = Sprite_Count();
  CaptureConsole console;
  EXPECT_EQ(Num(Call("sprite_add", {Str("cut.qks"), Real(1), Real(0), Real(0), Real(0), Real(0)})), -1);
  EXPECT_EQ(Sprite_Count(), count);
  EXPECT_EQ(console.text.rfind("sprite_add: ", 0), 0u) << console.text;
  // The same bytes under another name are not an image.
  Put("save", "art.png", std::string(art.begin(), art.end()));
  EXPECT_EQ(Num(Call("sprite_add", {Str("art.png"), Real(1), Real(0), Real(0), Real(0), Real(0)})), -1);
}

TEST_F(SpriteFileBuiltins, ReplaceKeepsTheOldFramesWhenTheNewImageIsDamaged) {
  const int32_t index = Sprite_New("kept");
  Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(Strip().data()), 8, 2, 1, true, false, false,
                                    0, 0, true);
  Put("save", "cut.png", png_.substr(0, 40));
  Held failed = Call("sprite_replace", {Ref(kRefTagSprite, index), Str("cut.png"), Real(2), Real(0), Real(0),
                                        Real(0), Real(0)});
  EXPECT_EQ(Num(failed), 0);
  EXPECT_EQ(Sprite_Get(index)->width, 8);
  // The new frames play at the speed the sprite was given.
  Sprite_Get(index)->playbackSpeed = 12, Sprite_Get(index)->playbackSpeedType = 1;
  Held done = Call("sprite_replace", {Ref(kRefTagSprite, index), Str("strip.png"), Real(2), Real(0), Real(0),
                                      Real(1), Real(1)});
  EXPECT_EQ(Num(done), 1);
  EXPECT_EQ(Sprite_Get(index)->width, 4);
  EXPECT_EQ(Sprite_Get(index)->frameCount, 2);
  EXPECT_EQ(Sprite_Get(index)->playbackSpeed, 12);
  EXPECT_EQ(Sprite_Get(index)->playbackSpeedType, 1);
  EXPECT_STREQ(Sprite_GetName(index), "kept");
  EXPECT_EQ(ErrorOf("sprite_replace", {Real(99), Str("strip.png"), Real(1), Real(0), Real(0), Real(0), Real(0)}),
            "sprite_replace argument 1 invalid reference to (sprite) - requested 99 max is 1");
}

TEST_F(SpriteFileBuiltins, SavedFramesReadBackPixelForPixel) {
  Held ref = Call("sprite_add", {Str("strip.png"), Real(2), Real(0), Real(0), Real(0), Real(0)});
  const RValue sprite = Ref(kRefTagSprite, int32_t(Num(ref)));
  Call("sprite_save", {RValue(sprite), Real(1), Str("frame1.png")});
  Call("sprite_save_strip", {RValue(sprite), Str("all.png")});
  const struct {
    const char* file;
    int32_t width;
    std::vector<uint32_t> pixels;
  } saved[] = {
      {"frame1.png", 4, std::vector<uint32_t>(8, kGreenPixel)},
      {"all.png", 8, Strip()},
  };
  for (const auto& s : saved) {
    const std::string bytes = Get("save", s.file);
    int32_t w = 0, h = 0;
    uint8_t* px = PNG_Decode(bytes.data(), bytes.size(), &w, &h, 0);
    ASSERT_NE(px, nullptr) << s.file;
    EXPECT_EQ(w, s.width);
    EXPECT_EQ(h, 2);
    std::vector<uint32_t> got(size_t(w) * size_t(h));
    std::memcpy(got.data(), px, got.size() * 4);
    EXPECT_EQ(got, s.pixels) << s.file;
    PNG_FreePixels(px);
  }
  // A frame outside the sprite, and a sprite of the data file's pages, have no
  // pixels to save.
  CaptureConsole console;
  Call("sprite_save", {RValue(sprite), Real(2), Str("none.png")});
  const int32_t paged = Sprite_New(nullptr);
  Sprite_Get(paged)->frameCount = 1;
  Call("sprite_save_strip", {Ref(kRefTagSprite, paged), Str("none2.png")});
  EXPECT_EQ(console.text,
            "sprite_save() failed - no bitmap data available\nsprite_save_strip() failed - Missing bitmap data\n");
  EXPECT_FALSE(Exists("save", "none.png"));
  EXPECT_FALSE(Exists("save", "none2.png"));
}

}  // namespace

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// A strip is as wide as its frames side by side, past 65535 pixels and past the
// PNG library's own default limit of a million as well.
TEST_F(SpriteFileBuiltins, WideStripsAreWritten) {
  for (const int32_t frames : {2, 26}) {
    SCOPED_TRACE(frames);
    const int32_t index = Sprite_New(nullptr);
    CSprite* s = Sprite_Get(index);
    s->width = 40000;
    s->height = 1;
    s->frameCount = frames;
    for (int32_t i = 0; i < frames; ++i) s->frameBitmaps.emplace_back(40000, 1, 0x0000FF);
    CaptureConsole console;
    Call("sprite_save_strip", {Ref(kRefTagSprite, index), Str("wide.png")});
    EXPECT_EQ(console.text, "");
    const std::string png = Get("save", "wide.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(BigEndian32(png, 16), uint32_t(frames) * 40000);  // the header's width
    EXPECT_EQ(BigEndian32(png, 20), 1u);
  }
}

}  // namespace
