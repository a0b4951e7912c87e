// Texture upload: the mip chain built on the CPU, the re-upload rule of the
// mip-enable state, texel-block copies, region updates and the kinds of encoded
// data that are uploaded or only measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "tools/builder/image.h"
#include "tools/builder/page_encode.h"

namespace {

using Bytes = std::vector<uint8_t>;

class TextureUploadTest : public GLTest {
 protected:
  void TearDown() override {
    for (Texture* t : m_made) Texture::Free(t);
    GLTest::TearDown();
  }
  Texture* FromPixels(int32_t w, int32_t h, uint8_t fill) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4, fill);
    Texture* t = Texture::CreateFromPixels(px.data(), int32_t(px.size()), w, h, nullptr, kSurfaceRGBA8, 0);
    m_made.push_back(t);
    return t;
  }
  Texture* FromBytes(std::vector<uint8_t> bytes) {
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
    std::memcpy(copy, bytes.data(), bytes.size());
    Texture* t = Texture::CreateFromFile(copy, int32_t(bytes.size()), nullptr, kSurfaceRGBA8, false);
    m_made.push_back(t);
    return t;
  }
  std::vector<Texture*> m_made;
};

TEST_F(TextureUploadTest, AMipChainHalvesEachSideDownToOne) {
  Texture* t = FromPixels(100, 60, 200);
  ASSERT_TRUE(t->Upload(true, 1, nullptr, 0, 0));
  EXPECT_NE(t->flags & kTexHasMips, 0u);
  EXPECT_NE(t->flags & kTexNotPowerOfTwo, 0u);
  glBindTexture(GL_TEXTURE_2D, t->glTexture);
  const int expected[][2] = {{100, 60}, {50, 30}, {25, 15}, {12, 7}, {6, 3}, {3, 1}, {1, 1}};
  for (int level = 0; level < 7; ++level) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, expected[level][0]) << level;
    EXPECT_EQ(h, expected[level][1]) << level;
  }
  Graphics::MarkActiveStageDirty();
}

TEST_F(TextureUploadTest, GoingOnAndOffTheGpuIsTracedWhenAsked) {
  Texture* t = FromPixels(4, 2, 9);
  t->textureId = 77;  // in no texture group
  using gfxtest::g_console;
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  g_console.clear();
  ASSERT_TRUE(t->Upload(true, 0, nullptr, 0, 0));
  t->ReleaseDevice();  // level 0: no trace
  g_TextureDebugLevel = 2;
  ASSERT_TRUE(t->Upload(true, 0, nullptr, 0, 0));
  t->ReleaseDevice();
  t->ReleaseDevice();  // already off the GPU: nothing more
  g_TextureDebugLevel = 0;
  g_ConsoleLogHook = nullptr;
  // Only the trace lines (the debug console notes the same events in its own words).
  std::string trace;
  for (size_t at = 0; at < g_console.size();) {
    const size_t end = std::min(g_console.find('\n', at), g_console.size() - 1) + 1;
    const std::string line = g_console.substr(at, end - at);
    if (line.find(" - Group: ") != std::string::npos) trace += line;
    at = end;
  }
  EXPECT_EQ(trace,
            "Texture unpacked - Group: None, Texture ID: 77, Width: 4, Height 2\n"
            "Texture flushed - Group: None, Texture ID: 77, Width: 4, Height 2\n");
}

TEST_F(TextureUploadTest, TheMipEnableStateDecidesWhenToUploadAgain) {
  struct Case {
    uint32_t flags;
    bool hasGL;
    int32_t state;
    bool again;
  };
  const Case cases[] = {
      {0, false, 0, true},                                 // nothing uploaded yet
      {kTexHasMips | kTexUploaded, true, 0, true},         // off: a chain must go
      {kTexUploaded, true, 0, false},
      {kTexWantsMips | kTexUploaded, true, 2, true},       // per texture: wanted, not built
      {kTexHasMips | kTexUploaded, true, 2, true},         // built, not wanted
      {kTexHasMips | kTexOwnMips, true, 2, false},         // a DDS chain stays
      {kTexWantsMips | kTexHasMips, true, 2, false},
      {kTexUploaded, true, 1, true},                       // on: texels without a chain
      {kTexUploaded | kTexHasMips, true, 1, false},
      {0, true, 1, false},                                 // a render target is never re-made
  };
  for (const Case& c : cases) {
    Texture t;
    t.flags = c.flags;
    t.glTexture = c.hasGL ? 7u : kGLNone;
    EXPECT_EQ(t.NeedsUpload(c.state), c.again) << std::hex << c.flags << " state " << c.state;
    t.glTexture = kGLNone;  // not a real GL name: nothing to delete
  }
}

TEST_F(TextureUploadTest, CopyingTexelsChecksFormatAndSizeAndZeroesTheRest) {
  Texture* t = FromPixels(16, 16, 0xAB);
  std::vector<uint8_t> block(10 * 10 * 4, 0x11);
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, block.data(), 10 * 10 * 4 - 1, kSurfaceRGBA8));
  EXPECT_NE(gfxtest::g_console.find("does not have enough data"), std::string::npos);
  EXPECT_FALSE(Graphics::CopySurface(t, 10, 10, block.data(), 10 * 10 * 4, kSurfaceR8));
  EXPECT_NE(gfxtest::g_console.find("does not match format"), std::string::npos);
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(t->pixels[0], 0xAB);  // refused copies change nothing

  EXPECT_TRUE(Graphics::CopySurface(t, 10, 10, block.data(), int32_t(block.size()), kSurfaceRGBA8));
  EXPECT_EQ(t->pixels[(9 * 16 + 9) * 4], 0x11);   // inside the block
  EXPECT_EQ(t->pixels[(9 * 16 + 10) * 4], 0x00);  // beside it: zeroed
  EXPECT_EQ(t->pixels[(10 * 16) * 4], 0x00);
  // A region update sends the new texels to the GL texture.
  t->EnsureUploaded(0);
  t->pixels[0] = 0x42;
  EXPECT_TRUE(t->UpdateRegion(-3, -3, 4, 4));
  uint8_t* back = Graphics::ReadTexturePixels(t, 0, 0, 1, 1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[0], 0x42);
  MemoryManager::Free(back);
}

TEST_F(TextureUploadTest, EncodedKindsAreUploadedOrOnlyMeasured) {
  // "RAW " kind 1: 16-bit texels, format 11.
  std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xF0, 0x0F, 0xFF};
  Texture* r = FromBytes(raw);
  EXPECT_EQ(r->format, kSurfaceRGBA4);
  EXPECT_TRUE(r->Upload(true, 0, nullptr, 0, 0));
  EXPECT_TRUE(r->HasGLTexture());
  // The 0x5CA1AB13 kind: the size from its header; with no block size and no
  // blocks there is nothing to decode, so nothing is uploaded.
  std::vector<uint8_t> astc(16, 0);
  astc[0] = 0x13, astc[1] = 0xAB, astc[2] = 0xA1, astc[3] = 0x5C;
  astc[7] = 0x00, astc[8] = 0x01;  // width 256
  astc[10] = 0x80;                 // height 128
  Texture* a = FromBytes(astc);
  EXPECT_EQ(a->width, 256);
  EXPECT_EQ(a->height, 128);
  EXPECT_FALSE(a->Upload(true, 0, nullptr, 0, 0));
  EXPECT_FALSE(a->HasGLTexture());
  // Unknown data: one message, and not decoded again on every bind.
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  Texture* u = FromBytes({1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_FALSE(u->EnsureUploaded(0));
  EXPECT_FALSE(u->EnsureUploaded(0));
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(gfxtest::g_console, "FAILED: Unknown texture format. 04030201\n");
}

// DDS pages are decoded on the CPU and read back from the device; the 0x5CA1AB13
// kind has no decoder.
TEST_F(TextureUploadTest, DdsPagesAreDecodedAndUploadedTheOtherBlockKindIsOnlyMeasured) {
  // A DXT5 DDS of 4 x 4: alpha 255 / 0 with codes 0..7 along the block, colours red
  // and blue with codes 0..3 along each row.
  std::vector<uint8_t> dds(128 + 16, 0);
  std::memcpy(dds.data(), "DDS ", 4);
  dds[4] = 124;
  dds[12] = 4;  // height
  dds[16] = 4;  // width
  dds[76] = 32;
  dds[80] = 4;
  std::memcpy(&dds[84], "DXT5", 4);
  const uint8_t block[16] = {255, 0, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA,  // alpha codes 0..7, twice
                             0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  std::memcpy(&dds[128], block, 16);
  Texture* d = FromBytes(dds);
  ASSERT_TRUE(d->Upload(true, 0, nullptr, 0, 0));
  uint8_t* px = Graphics::ReadTexturePixels(d, 0, 0, 4, 1);
  ASSERT_NE(px, nullptr);
  const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 0}, {170, 0, 85, 218}, {85, 0, 170, 182}};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(px[i * 4 + c], expected[i][c]) << "dxt5 texel " << i << " channel " << c;
  }
  MemoryManager::Free(px);

  // 0x5CA1AB13 data has no decoder: a whole 4 x 4 page of one block is
  // measured, never uploaded, and says nothing.
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  std::vector<uint8_t> astc = {0x13, 0xAB, 0xA1, 0x5C, 4,    4,    1,    4,    0,    0,    4,
                               0,    0,    1,    0,    0,    0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
  Texture* a = FromBytes(astc);
  EXPECT_EQ(a->width, 4);
  EXPECT_EQ(a->height, 4);
  EXPECT_FALSE(a->Upload(true, 0, nullptr, 0, 0));
  EXPECT_FALSE(a->HasGLTexture());
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(gfxtest::g_console, "");

  // Refused blocks leave no texture and say why.
  gfxtest::g_console.clear();
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  std::vector<uint8_t> bc7 = dds;
  std::memcpy(&bc7[84], "DX10", 4);
  bc7.resize(148 + 16, 0);
  std::fill(bc7.begin() + 128, bc7.begin() + 148, uint8_t{0});
  bc7[128] = 98;  // the DXGI format
  Texture* b = FromBytes(bc7);
  EXPECT_FALSE(b->Upload(true, 0, nullptr, 0, 0));
  g_ConsoleLogHook = nullptr;
  EXPECT_EQ(gfxtest::g_console, "LoadTextureFromDDS: error occurred reading from DDS data\n");
}

// Each decoder's upload gives the name of the GL texture it made, or 0 after
// what the decoder and the upload say about data that does not decode.
TEST_F(TextureUploadTest, TheDecodersUploadsGiveTheirTexturesNameOrSayWhyNot) {
  orvbuild::Image img(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) img.set(x, y, 0x102030FFu);
  using Load = uint32_t (Texture::*)(int32_t);
  auto cut = [](Bytes b) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(b.size() / 2)); };
  const struct {
    const char* what;
    Load load;
    Bytes page;
    const char* failure;
  } cases[] = {
      {"PNG", &Texture::LoadTextureFromPNG, orvbuild::EncodePage(img, orvbuild::PageFormat::Png),
       "ReadPNG :: a PNG error occured\nLoadTextureFromPNG :: a PNG error occured\n"},
      {"GIF", &Texture::LoadTextureFromGIF, orvbuild::EncodeGif(img),
       "ReadGIF :: a GIF error occured\nLoadTextureFromGIF :: a GIF error occured\n"},
      {"qoif", &Texture::LoadTextureFromQOIF, orvbuild::EncodeQoif(img), "LoadTextureFromQOIF :: a QOIF error occured\n"},
      {"qoz2", &Texture::LoadTextureFromQOIF, orvbuild::EncodeQoz2(img), "LoadTextureFromQOIF :: a QOIF error occured\n"},
  };
  for (const auto& c : cases) {
    Texture* whole = FromBytes(c.page);
    const uint32_t name = (whole->*c.load)(0);
    EXPECT_NE(name, 0u) << c.what;
    EXPECT_EQ(name, whole->glTexture) << c.what;
    EXPECT_EQ(whole->width, 6) << c.what;
    EXPECT_EQ(whole->format, kSurfaceRGBA8) << c.what;
    gfxtest::g_console.clear();
    g_ConsoleLogHook = gfxtest::CaptureConsole;
    Texture* damaged = FromBytes(cut(c.page));
    EXPECT_EQ((damaged->*c.load)(0), 0u) << c.what;
    g_ConsoleLogHook = nullptr;
    EXPECT_FALSE(damaged->HasGLTexture()) << c.what;
    EXPECT_EQ(gfxtest::g_console, c.failure) << c.what;
  }
}

}  // namespace
