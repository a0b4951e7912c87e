// Capability detection, matrices and lights, the 2D view and its culling area,
// the program table and the built-in program selection, PNG decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/data/ds_map.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/console.h"
#include "runtime/platform/display.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/runner_data.h"
#include "runtime/value/arguments.h"
#include "runtime/value/string_helpers.h"
#include "tools/builder/image.h"

// Named one by one: a using-directive would carry gfxtest's names (its
// CaptureConsole among them) into the files batched after this one.
using gfxtest::Channel;
using gfxtest::g_calls;
using gfxtest::g_console;
using gfxtest::InstallCounters;
using gfxtest::kHeight;
using gfxtest::kUniform3fv;
using gfxtest::kUniformMatrix4fv;
using gfxtest::kWidth;
using gfxtest::Pixel;
using gfxtest::RemoveCounters;

namespace {

// These two stand in for the anisotropy probe that DetectCapabilitiesFrom takes last: 0 counts as
// a refusal, and any accepted value, here 16, ends up in maxAnisotropy.
int32_t Refuse() { return 0; }
int32_t Accept() { return 16; }

// Detection writes its result into the global g_GLCaps, so each test works on a saved copy and
// puts it back. Without that, the device tests further down would run with the capabilities of an
// invented driver.
class CapabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_GLCaps; }
  void TearDown() override { g_GLCaps = saved_; }
  GLCapabilities saved_;
};

TEST_F(CapabilityTest, DesktopThreeThreeHasEverything) {
  // The extension list is empty, so everything expected below has to follow from the version
  // alone.
  Graphics::DetectCapabilitiesFrom("3.3.0 NVIDIA 535.1", "3.30", "", Refuse);
  EXPECT_EQ(g_GLCaps.major, 3);
  EXPECT_EQ(g_GLCaps.minor, 3);
  EXPECT_TRUE(g_GLCaps.vbos && g_GLCaps.npot && g_GLCaps.packedDepthStencil && g_GLCaps.separateStencil8);
  for (int f : {6, 9, 10, 11, 12, 13, 14, 15}) EXPECT_TRUE(Graphics::IsSurfaceFormatSupported(f)) << f;
  for (int f : {0, 5, 7, 8, 16}) EXPECT_FALSE(Graphics::IsSurfaceFormatSupported(f)) << f;
}

TEST_F(CapabilityTest, TwoOneWithoutFloatExtensionsHasOnlyTheTwoBasicFormats) {
  // GL_ARB_texture_float on its own is not enough for the float formats: the loop below finds only
  // 6 and 11 supported.
  Graphics::DetectCapabilitiesFrom("2.1 Mesa 10.0", "1.20", "GL_ARB_texture_float GL_EXT_foo", Refuse);
  EXPECT_TRUE(g_GLCaps.npot);
  EXPECT_FALSE(g_GLCaps.packedDepthStencil);
  for (int f = 0; f < 20; ++f) EXPECT_EQ(Graphics::IsSurfaceFormatSupported(f), f == 6 || f == 11) << f;
  // With the colour buffer and half float extensions named as well, formats 14 and 15 appear,
  // while 12 stays off at this version.
  Graphics::DetectCapabilitiesFrom("2.1 Mesa", "1.20", "GL_ARB_color_buffer_float GL_ARB_texture_float GL_ARB_half_float_pixel",
                                   Refuse);
  EXPECT_TRUE(Graphics::IsSurfaceFormatSupported(15));
  EXPECT_TRUE(Graphics::IsSurfaceFormatSupported(14));
  EXPECT_FALSE(Graphics::IsSurfaceFormatSupported(12));
}

TEST_F(CapabilityTest, BuffersMappedForGoodNeedFourFourOrTheExtension) {
  struct Case {
    const char* version;
    const char* extensions;
    bool expected;
  };
  // The version decides by major and minor together: 4.4 passes with no extension named, 4.3 does
  // not. An ES version text fails even though it is 3.2 and lists both extensions.
  const Case cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "", true},
      {"4.4.0 NVIDIA", "", true},
      {"4.3.0", "", false},
      {"3.3.0", "GL_ARB_sync GL_ARB_buffer_storage", true},
      {"3.3.0", "GL_ARB_buffer_storage_extra", false},  // a longer name is not the extension
      {"OpenGL ES 3.2 Mesa", "GL_ARB_buffer_storage GL_ARB_sync", false},
  };
  for (const Case& c : cases) {
    Graphics::DetectCapabilitiesFrom(c.version, "3.30", c.extensions, Refuse);
    EXPECT_EQ(g_GLCaps.bufferStorage, c.expected) << c.version << " / " << c.extensions;
  }
}

TEST_F(CapabilityTest, AnisotropyNeedsTheExtensionAndAnAcceptedProbe) {
  // The extension is listed, but the probe answers 0, so the capability must stay off.
  Graphics::DetectCapabilitiesFrom("4.5", "4.50", "GL_EXT_texture_filter_anisotropic", Refuse);
  EXPECT_FALSE(g_GLCaps.anisotropic);
  Graphics::DetectCapabilitiesFrom("4.5", "4.50", "GL_EXT_texture_filter_anisotropic", Accept);
  EXPECT_TRUE(g_GLCaps.anisotropic);
  EXPECT_EQ(g_GLCaps.maxAnisotropy, 16);
}

TEST_F(CapabilityTest, UnparsableVersionsAndMissingGlsl) {
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  g_console.clear();
  // A version text without digits gives 1.0, a null GLSL text gives "0", and a null extension list
  // and a null probe are accepted too.
  Graphics::DetectCapabilitiesFrom("unknown vendor text", nullptr, nullptr, nullptr);
  EXPECT_EQ(g_GLCaps.major, 1);
  EXPECT_EQ(g_GLCaps.minor, 0);
  EXPECT_STREQ(g_GLCaps.glslVersion, "0");
  EXPECT_NE(g_console.find("Error finding GLSL version, using 0\n"), std::string::npos);
  EXPECT_NE(g_console.find("OpenGL version - could not detect\n"), std::string::npos);
  // The number need not start the text, and a major version without a minor is still read.
  Graphics::DetectCapabilitiesFrom("version 7", "1.0", nullptr, nullptr);
  EXPECT_EQ(g_GLCaps.major, 7);
  // A null version falls back to 1 and does not keep the 7 of the call before.
  Graphics::DetectCapabilitiesFrom(nullptr, "1.0", nullptr, nullptr);
  EXPECT_EQ(g_GLCaps.major, 1);
  EXPECT_FALSE(g_GLCaps.npot);
  g_ConsoleLogHook = nullptr;
}

TEST(Extensions, WholeTokenSearch) {
  // The longer name comes first on purpose: a search that gave up after its first partial match,
  // inside GL_EXT_texture_rgb, would miss the real token behind it.
  const char* list = "GL_EXT_texture_rgb GL_EXT_texture_rg GL_ARB_x";
  EXPECT_TRUE(Graphics::HasExtension(list, "GL_EXT_texture_rg"));
  EXPECT_FALSE(Graphics::HasExtension("GL_EXT_texture_rgb", "GL_EXT_texture_rg"));
  EXPECT_FALSE(Graphics::HasExtension("GL_EXT_texture_rg_2", "GL_EXT_texture_rg"));
  EXPECT_TRUE(Graphics::HasExtension(list, "GL_ARB_x"));
  EXPECT_FALSE(Graphics::HasExtension(nullptr, "GL_ARB_x"));
}

TEST(Lights, SlotsAndClasses) {
  // The slots are 1 shifted left by the class: 3 lights are class 2 and take 4 slots, 5 lights are
  // class 3 and take 8. No lights at all still take one slot.
  const int32_t classes[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
  const int32_t slots[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
  for (int n = 0; n <= 8; ++n) {
    EXPECT_EQ(Graphics_LightClass(n), classes[n]);
    EXPECT_EQ(Graphics_LightSlots(n), slots[n]);
  }
  GR_ResetLights();
  // Light 9 lands in slot 1, a range of 0 is raised to 0.001, and red is the lowest byte of the
  // colour: 0xFF8040 gives 0x40, which is 64 / 255.
  Graphics::DefinePointLight(9, 0xFF8040, 1, 2, 3, 0);
  EXPECT_EQ(GR_GetLights().kind[1], 1);
  EXPECT_FLOAT_EQ(GR_GetLights().range[1], 0.001f);
  EXPECT_FLOAT_EQ(GR_GetLights().colour[1][0], 64.0f / 255.0f);
  Graphics::DefineDirectionalLight(0, 0xFFFFFF, 0, 0, 1);
  Graphics::DefinePointLight(2, 0xFFFFFF, 0, 0, 0, 10);
  Graphics::DefinePointLight(3, 0xFFFFFF, 0, 0, 0, 10);
  // The count is not the number of enabled lights: with one directional and two point lights on it
  // is 2, and turning off one of the point lights leaves 1.
  for (int i : {0, 2, 3}) Graphics::EnableLight(i, true);
  EXPECT_EQ(GR_GetLights().count, 2);
  Graphics::EnableLight(2, false);
  EXPECT_EQ(GR_GetLights().count, 1);
  GR_ResetLights();
}

TEST(PngDecode, PixelsHeaderAndDamagedData) {
  orvbuild::Image image(3, 2);
  // The image packs red into the top byte and alpha into the lowest, so 0x11223344 must decode to
  // the bytes 11, 22, 33, 44 in that order.
  image.set(0, 0, 0x11223344u);
  image.set(2, 1, 0xAABBCCDDu);
  const std::vector<uint8_t> png = orvbuild::EncodePng(image);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(PNG_ReadHeader(png.data(), png.size(), &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  uint8_t* pixels = PNG_Decode(png.data(), png.size(), &w, &h, 0);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels[0], 0x11);
  EXPECT_EQ(pixels[3], 0x44);
  // Pixel (2, 1) in a row of 3 starts at byte (1 * 3 + 2) * 4 = 20, and 2 further on is its blue,
  // the CC of 0xAABBCCDD.
  EXPECT_EQ(pixels[(1 * 3 + 2) * 4 + 2], 0xCC);
  PNG_FreePixels(pixels);

  g_ConsoleLogHook = gfxtest::CaptureConsole;
  g_console.clear();
  // Half of the file still has a good header, so the decoder fails part of the way through. It
  // must then return null and set the width to -1, not leave the 3 read earlier.
  EXPECT_EQ(PNG_Decode(png.data(), png.size() / 2, &w, &h, 0), nullptr);
  EXPECT_EQ(w, -1);
  EXPECT_NE(g_console.find("ReadPNG :: a PNG error occured\n"), std::string::npos);
  // Nine bytes with the terminator, so there is room for the eight-byte PNG signature, but its
  // fourth byte is wrong.
  const char notPng[] = "\x89PNX....";
  EXPECT_EQ(PNG_Decode(notPng, sizeof notPng, &w, &h, 0), nullptr);
  g_ConsoleLogHook = nullptr;
}

TEST(TextureInfo, HeadersOfTheImageFormats) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t width, height, format;
  };
  // Each header holds just enough for ReadInfo to find the size. The byte order differs by format:
  // the GIF's 0x40, 0x01 is little-endian, 0x0140 = 320, while the JPEG's 0x00, 0x50 is
  // big-endian, 80.
  std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 5, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0};
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00};
  std::vector<uint8_t> astc = {0x13, 0xAB, 0xA1, 0x5C, 4, 4, 1, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00};
  // The PVR header has the height before the width, at bytes 4 and 8, and is recognised by the tag
  // at byte 44, not by its first bytes.
  std::vector<uint8_t> pvr(52, 0);
  pvr[4] = 32;
  pvr[8] = 64;
  std::memcpy(&pvr[44], "PVR!", 4);
  // The size of a JPEG is not at a fixed place: the reader has to step over the FF E0 segment by
  // its length of 4 to reach FF C0, where height 48 comes before width 80.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x11,
                               0x08, 0x00, 0x30, 0x00, 0x50, 0x03, 0, 0, 0, 0, 0, 0};
  // Bytes that match no format give a size of 0 x 0 and format 6, not an error.
  for (const Case& c : {Case{raw, 5, 7, kSurfaceRGBA4}, Case{gif, 320, 240, 6}, Case{astc, 512, 128, 6},
                        Case{pvr, 64, 32, 6}, Case{jpeg, 80, 48, 6}, Case{{'?', '?', '?', '?'}, 0, 0, 6}}) {
    Texture t;
    t.encoded = c.bytes.data();
    t.encodedLength = static_cast<int32_t>(c.bytes.size());
    t.ReadInfo();
    EXPECT_EQ(t.width, c.width) << c.bytes[0];
    EXPECT_EQ(t.height, c.height) << c.bytes[0];
    EXPECT_EQ(t.format, c.format) << c.bytes[0];
  }
}

// ---- with the device ----

bool Near(const float* a, const float* b) {
  // The derived matrices are products of rounded floats, so the elements are compared with a small
  // tolerance.
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
  }
  return true;
}

// The map gets the driver's texts as it gives them, and a texture size of 1024
// when the driver answers none.
TEST_F(GLTest, DeviceInfoNamesTheDriver) {
  // Returns any entry as text so that strings and numbers compare alike. Numbers go through
  // std::to_string of a double, so a size of 1024 reads "1024.000000", and the expected values are
  // formed the same way. A missing key gives a text of its own, distinct from an empty string.
  auto value = [](const CDS_Map& map, const char* key) {
    RValue k;
    RValue_SetString(&k, key);
    const DsMapNode* node = map.Find(&k);
    RValue_Free(&k);
    if (node == nullptr) return std::string("<missing>");
    if (RValue_Kind(&node->value) == VALUE_STRING) return std::string(node->value.str->text);
    return std::to_string(RValue_ToReal(&node->value));
  };
  auto text = [](GLenum name) { return std::string(reinterpret_cast<const char*>(g_GL.GetString(name))); };
  GLint size = 0;
  g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  {
    CDS_Map map;
    Graphics::GetDeviceInfo(&map);
    EXPECT_EQ(map.Size(), 6);
    EXPECT_EQ(value(map, "GL_VERSION"), text(GL_VERSION));
    EXPECT_EQ(value(map, "GL_VENDOR"), text(GL_VENDOR));
    EXPECT_EQ(value(map, "GL_RENDERER"), text(GL_RENDERER));
    EXPECT_EQ(value(map, "GL_EXTENSIONS"), text(GL_EXTENSIONS));
    EXPECT_EQ(value(map, "GL_SHADING_LANGUAGE_VERSION"), text(GL_SHADING_LANGUAGE_VERSION));
    EXPECT_EQ(value(map, "GL_MAX_TEXTURE_SIZE"), std::to_string(double(size)));
  }
  // The driver's function table is copied and two entries replaced: one leaves its output
  // unwritten, the other returns null. The table is put back before the checks, so that a failed
  // check cannot leave the replacements in place.
  const GLFunctions saved = g_GL;
  g_GL.GetIntegerv = [](GLenum, GLint*) {};
  g_GL.GetString = [](GLenum) -> const GLubyte* { return nullptr; };
  CDS_Map map;
  Graphics::GetDeviceInfo(&map);
  g_GL = saved;
  EXPECT_EQ(value(map, "GL_MAX_TEXTURE_SIZE"), std::to_string(1024.0));
  EXPECT_EQ(value(map, "GL_RENDERER"), "");
}

TEST_F(GLTest, MatrixSlotsThreeAndFourFollowTheOthers) {
  float identity[16], translation[16], m[16];
  Matrix_BuildIdentity(identity);
  Matrix_BuildIdentity(translation);
  // Element 12 is the x translation. With view and projection at identity, both derived slots must
  // equal the world matrix.
  translation[12] = 10.0f;
  GR_SetMatrices(identity, identity, identity);
  GR_SetMatrix(kMatrixWorld, translation);
  GR_GetMatrix(kMatrixWorldView, m);
  EXPECT_TRUE(Near(m, translation));
  GR_GetMatrix(kMatrixWorldViewProjection, m);
  EXPECT_TRUE(Near(m, translation));

  // Projection alone: slot 3 keeps its value, slot 4 follows.
  float scale[16];
  Matrix_BuildIdentity(scale);
  scale[0] = 2.0f;
  GR_SetMatrix(kMatrixProjection, scale);
  GR_GetMatrix(kMatrixWorldView, m);
  EXPECT_TRUE(Near(m, translation));
  GR_GetMatrix(kMatrixWorldViewProjection, m);
  // The x translation of 10 goes through the projection's x scale of 2, giving 20.
  EXPECT_FLOAT_EQ(m[12], 20.0f);

  // A direct write of slot 4 is recomputed at once.
  const uint32_t generation = GR_GetMatrixGeneration();
  // The identity written here does not survive: the slot is worked out again from world, view and
  // projection, so element 12 is still 20. The write raises the generation by exactly one.
  GR_SetMatrix(kMatrixWorldViewProjection, identity);
  GR_GetMatrix(kMatrixWorldViewProjection, m);
  EXPECT_FLOAT_EQ(m[12], 20.0f);
  EXPECT_EQ(GR_GetMatrixGeneration(), generation + 1);
}

TEST_F(GLTest, ViewSetsCullingEyeAndFrustum) {
  // Without rotation the culling area is the view widened by 0.999 on each side.
  GR_D3D_SetView(0, 0, 640, 480, 0);
  float l, t, r, b;
  GR_D3D_GetCullArea(&l, &t, &r, &b);
  EXPECT_FLOAT_EQ(l, -0.999f);
  EXPECT_FLOAT_EQ(t, -0.999f);
  EXPECT_FLOAT_EQ(r, 640.999f);
  EXPECT_FLOAT_EQ(b, 480.999f);
  float view[16];
  GR_GetMatrix(kMatrixView, view);
  EXPECT_FLOAT_EQ(view[12], -320.0f);  // the eye sits over the centre
  EXPECT_FLOAT_EQ(view[13], -240.0f);
  // The first four floats are the left plane. For points with y and z at 0 only planes[0] * x +
  // planes[3] is left, and a positive result means inside.
  const float* planes = GR_GetViewFrustum();
  // The left plane passes through x = 0: a point at x = 1 is inside, x = -1 outside.
  EXPECT_GT(planes[0] * 1 + planes[3], 0.0f);
  EXPECT_LT(planes[0] * -1 + planes[3], 0.0f);

  // Turned by 90 degrees about the centre (320, 240), the half sizes 320 and 240 change places: x
  // runs from 80 to 560 and y from -80 to 560. The 0.999 margin is not added here, and the
  // tolerance is tight enough to show it.
  GR_D3D_SetView(0, 0, 640, 480, 90);
  GR_D3D_GetCullArea(&l, &t, &r, &b);
  EXPECT_NEAR(l, 80, 1e-3);
  EXPECT_NEAR(t, -80, 1e-3);
  EXPECT_NEAR(r, 560, 1e-3);
  EXPECT_NEAR(b, 560, 1e-3);
  // An angle this small counts as none: the margin of the unrotated case is back.
  GR_D3D_SetCullArea(0, 0, 100, 100, 0.0005f);
  GR_D3D_GetCullArea(&l, &t, &r, &b);
  EXPECT_FLOAT_EQ(l, -0.999f);
}

TEST_F(GLTest, ViewAreaFromCameraMatrices) {
  float view[16], projection[16];
  const float eye[3] = {500, 300, -16000};
  const float at[3] = {500, 300, 0};
  const float up[3] = {0, 1, 0};
  Matrix_BuildLookAt(view, eye, at, up);
  // The projection height is negative, yet the view height comes out as 200. The corner is the eye
  // less half the size: 500 - 200 = 300 and 300 - 100 = 200.
  Matrix_BuildOrtho(projection, 400, -200, 1, 32000);
  GR_D3D_DeriveViewArea(view, projection, nullptr, nullptr);
  float x, y, w, h, angle;
  GR_D3D_GetView(&x, &y, &w, &h, &angle);
  EXPECT_NEAR(w, 400, 1e-2);
  EXPECT_NEAR(h, 200, 1e-2);
  EXPECT_NEAR(x, 300, 1e-2);
  EXPECT_NEAR(y, 200, 1e-2);

  CRoom room;
  room.width = 1366;
  room.height = 768;
  CRoom* saved = g_RunRoom;
  // With a perspective projection the area comes from the running room, so one is needed here. It
  // lives on the stack, so the old pointer must be back before the test returns.
  g_RunRoom = &room;
  Matrix_BuildPerspective(projection, 100, 100, 1, 1000);
  GR_D3D_DeriveViewArea(view, projection, nullptr, nullptr);
  GR_D3D_GetView(&x, &y, &w, &h, &angle);
  EXPECT_EQ(w, 1366);
  EXPECT_EQ(h, 768);
  EXPECT_EQ(angle, 0);
  g_RunRoom = saved;
}

TEST_F(GLTest, DeviceSizeIsClampedToTheDisplay) {
  int32_t w, h;
  GR_D3D_SetDeviceSize(800, 600);
  GR_D3D_GetDeviceSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  GR_D3D_SetDeviceSize(40000, 30000);
  GR_D3D_GetDeviceSize(&w, &h);
  EXPECT_EQ(w, Display_GetWidth());
  EXPECT_EQ(h, Display_GetHeight());
  // Later tests set their view from kWidth and kHeight, so the device goes back to that size.
  GR_D3D_SetDeviceSize(kWidth, kHeight);
}

TEST_F(GLTest, SamplersGetStagesWithTheBaseTextureFirst) {
  // The base texture is declared between the other two samplers, so stage 0 cannot come from
  // declaration order. The driver may list the other two in either order, hence the two accepted
  // results below.
  const char* vs = "#version 120\nattribute vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n";
  const char* fs =
      "#version 120\nuniform sampler2D first;\nuniform sampler2D kw_BaseTexture;\nuniform sampler2D second;\n"
      "uniform vec3 u_Array[4];\nuniform mat4 u_Matrix;\n"
      "void main() { gl_FragColor = texture2D(first, vec2(0.0)) + texture2D(kw_BaseTexture, vec2(0.0)) + "
      "texture2D(second, vec2(0.0)) + vec4(u_Array[3], 0.0) + u_Matrix[1]; }\n";
  // The usages are worked out from the names, even though this vertex shader declares none of
  // them: texture coordinates are usage 4, colour is 2, and the trailing 1 of in_TextureCoord1
  // becomes the usage index.
  const char* names[3] = {"in_TextureCoord", "in_TextureCoord1", "in_Colour"};
  const int32_t index = Shader_CreateProgram(vs, fs, nullptr, nullptr, 3, names);
  ASSERT_GE(index, 0);
  Shader shader;
  shader.program = index;
  EXPECT_EQ(Shader_GetSamplerIndex(&shader, "kw_BaseTexture"), 0);
  const int32_t first = Shader_GetSamplerIndex(&shader, "first");
  const int32_t second = Shader_GetSamplerIndex(&shader, "second");
  EXPECT_TRUE((first == 1 && second == 2) || (first == 2 && second == 1));
  EXPECT_EQ(Shader_GetSamplerIndex(&shader, "none"), -1);
  const ShaderProgram* p = Shader_GetProgram(index);
  EXPECT_EQ(std::vector<int32_t>(p->attribUsages, p->attribUsages + 3), (std::vector<int32_t>{4, 4, 2}));
  EXPECT_EQ(std::vector<int32_t>(p->attribUsageIndices, p->attribUsageIndices + 3), (std::vector<int32_t>{0, 1, 0}));

  // Uniform element counts go through the applied shader.
  const int32_t array = Shader_GetUniformIndex(&shader, "u_Array");
  const int32_t matrix = Shader_GetUniformIndex(&shader, "u_Matrix");
  ASSERT_GE(array, 0);
  ASSERT_GE(matrix, 0);
  EXPECT_FALSE(Shader_SetUniformF(array, 3, std::vector<float>(3).data()));  // nothing applied
  // Selecting only requests the shader; the flush applies it, and the uniform setters work on the
  // applied one. That is why the call above returned false.
  Shader_Select(&shader);
  Graphics::Flush();
  InstallCounters();
  struct Case {
    int n;
    int64_t calls;
  };
  const std::vector<float> values(20, 0.5f);
  // The length is counted in floats, and one call sends the whole run of vec3 elements. A length
  // of 7, which is not a multiple of 3, still succeeds with a single call.
  for (const Case& c : {Case{6, 1}, Case{7, 1}, Case{12, 1}}) {
    g_calls.Reset();
    EXPECT_TRUE(Shader_SetUniformF(array, c.n, values.data()));
    EXPECT_EQ(g_calls.count[kUniform3fv], c.calls) << c.n;
  }
  g_calls.Reset();
  // 15 floats do not fill a mat4: the setter returns true but sends nothing. 20 floats hold one
  // whole matrix. Asking OpenGL for more than one on a uniform that is not an array is an error,
  // which the glGetError check would catch.
  EXPECT_TRUE(Shader_SetUniformF(matrix, 15, values.data()));
  EXPECT_EQ(g_calls.count[kUniformMatrix4fv], 0);
  EXPECT_TRUE(Shader_SetUniformF(matrix, 20, values.data()));
  EXPECT_EQ(g_calls.count[kUniformMatrix4fv], 1);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
  RemoveCounters();
  Shader_Select(nullptr);
  Graphics::Flush();
}

TEST_F(GLTest, CompileErrorsAreReportedAndGiveNoProgram) {
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  char* error = nullptr;
  int32_t stage = -1;
  // The vertex shader is valid and only the fragment shader is broken, so the stage reported must
  // be 1. The error text belongs to the caller, who frees it with Shader_FreeText.
  EXPECT_EQ(Shader_CreateProgram("#version 120\nvoid main() { gl_Position = vec4(1.0); }\n", "#version 120\nvoid main() { oops }\n",
                                 &error, &stage, 0, nullptr),
            -1);
  EXPECT_EQ(stage, 1);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(g_console.find("Error compiling shader:\n"), std::string::npos);
  Shader_FreeText(error);
  // An empty source gives no program either, and null is accepted for the error and stage outputs.
  EXPECT_EQ(Shader_CreateProgram("", "x", nullptr, nullptr, 0, nullptr), -1);
  g_ConsoleLogHook = nullptr;
}

TEST_F(GLTest, SelectionPicksTheFamilyForLayoutAndStates) {
  Graphics::Flush();
  g_States.SetRenderState(kRS_FogEnable, 1);
  // Render states are flushed before each selection, since SelectProgram goes by the states that
  // have been applied.
  Graphics::Flush();
  EXPECT_EQ(Graphics::SelectProgram(kLayoutTextureColourPosition),
            Shader_GetProgram(Graphics::BuiltinProgramIndex(kFamilyTextureColour, 1)));
  Graphics::DisableEnabledAttributes();
  g_States.SetRenderState(kRS_FogEnable, 0);
  g_States.SetRenderState(kRS_AlphaTestEnable, 1);
  g_States.SetRenderState(kRS_Lighting, 1);
  Graphics::Flush();
  // Three lights are class 2. The variant expected below is 2 for the alpha test plus 8, the light
  // class times 4; fog, which added 1 above, is off again.
  for (int i = 0; i < 3; ++i) {
    Graphics::DefinePointLight(i, 0xFFFFFF, 0, 0, 0, 100);
    Graphics::EnableLight(i, true);
  }
  EXPECT_EQ(Graphics::SelectProgram(kLayoutPositionNormalColourTex),
            Shader_GetProgram(Graphics::BuiltinProgramIndex(kFamilyLit, 2 + 8)));
  Graphics::DisableEnabledAttributes();
  // Lighting is still on, but this layout has no normals, so it takes the plain colour family with
  // the alpha test variant alone.
  EXPECT_EQ(Graphics::SelectProgram(kLayoutPositionColour),
            Shader_GetProgram(Graphics::BuiltinProgramIndex(kFamilyColour, 2)));
  Graphics::DisableEnabledAttributes();

  // A format of position and texture coordinate only has no family.
  VertexFormat format;
  // The format is filled in by hand instead of being built, so its numbers must agree: a 12-byte
  // position, then 8 bytes of texture coordinate at offset 12, make the size of 20.
  format.handle = kVertexFormatHandleBit | 7;
  format.elementCount = 2;
  format.elements[0] = {3, 1, 0, 1};
  format.elements[1] = {2, 4, 12, 2};
  format.vertexSize = 20;
  VertexFormat_Register(&format);
  EXPECT_EQ(Graphics::SelectProgram(format.handle), nullptr);
  // The format is a local, so it must leave the table before it goes out of scope.
  VertexFormat_Unregister(&format);
  format.FreeDeviceLayout();
}

// Shader files are read from the save area before the bundle and compiled
// after the built-in header, whose names their bodies may use.
TEST_F(GLTest, ProgramsFromFilesTakeTheBuiltinHeader) {
  // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
  char pattern[] = "/tmp/orv_shader_files.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  std::filesystem::create_directories(root + "/bundle");
  std::filesystem::create_directories(root + "/save");
  const std::string oldBundle = LoadSave_GetBundleRoot(), oldSave = LoadSave_GetSaveArea();
  LoadSave_SetBundleRoot((root + "/bundle/").c_str());
  LoadSave_SetSaveArea((root + "/save/").c_str());
  auto put = [&](const char* where, const char* name, const char* text) {
    std::ofstream(root + "/" + where + "/" + name, std::ios::binary) << text;
  };
  // The bundle's vertex shader cannot compile, so a program is only created when the save area's
  // copy is the one read. The fragment shader exists only in the bundle, which tests the fallback.
  put("bundle", "shape.vsh", "void main() { broken }\n");
  // The file declares neither kw_Matrices nor the MATRIX_ name and has no version line: all of
  // these come from the header put in front of it.
  put("save", "shape.vsh",
      "attribute vec4 in_Position;\n"
      "void main() { gl_Position = kw_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * in_Position; }\n");
  put("bundle", "shape.fsh",
      "void main() { vec4 c = texture2D(kw_BaseTexture, vec2(0.0)); DoAlphaTest(c); gl_FragColor = c; }\n");
  g_ConsoleLogHook = gfxtest::CaptureConsole;
  const int32_t index = Shader_CreateProgramFromFiles("shape.vsh", "shape.fsh");
  ASSERT_GE(index, 0) << g_console;
  const ShaderProgram* program = Shader_GetProgram(index);
  ASSERT_NE(program, nullptr);
  // rfind with a start of 0 can match only at the beginning, so a result of 0 means the text
  // starts with this header. The fragment header differs in defining HIGHPREC first.
  EXPECT_EQ(std::string(program->vertexText).rfind("#version 120\n#define LOWPREC \n#define MATRIX_VIEW 0\n", 0), 0u);
  EXPECT_EQ(std::string(program->fragmentText).rfind("#version 120\n#define HIGHPREC \n#define LOWPREC \n", 0), 0u);
  EXPECT_EQ(Shader_CreateProgramFromFiles("shape.vsh", "missing.fsh"), -1);
  EXPECT_EQ(Shader_CreateProgramFromFiles("missing.vsh", "shape.fsh"), -1);
  g_ConsoleLogHook = nullptr;
  LoadSave_SetBundleRoot(oldBundle.c_str());
  LoadSave_SetSaveArea(oldSave.c_str());
  std::filesystem::remove_all(root);
}

TEST_F(GLTest, UnchangedMatricesAreSentOncePerProgram) {
  InstallCounters();
  // Despite its name this draws one triangle. The flush inside makes every call a draw of its own,
  // so the counters see each one separately.
  auto quad = [] {
    auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionColour, 3));
    for (int i = 0; i < 3; ++i) v[i] = {float(i), 0, 0, 0xFFFFFFFFu};
    Graphics::Flush();
  };
  quad();
  // The first draw may have to send the matrices, so counting starts after it.
  g_calls.Reset();
  quad();
  quad();
  EXPECT_EQ(g_calls.count[kUniformMatrix4fv], 0);
  // Setting the view makes the matrices count as changed, and the next draw sends them again in a
  // single call.
  GR_D3D_SetView(0, 0, kWidth, kHeight, 0);
  quad();
  EXPECT_EQ(g_calls.count[kUniformMatrix4fv], 1);
}

TEST_F(GLTest, LitTriangleShowsAmbientAndDirectionalLight) {
  g_States.SetRenderState(kRS_Lighting, 1);
  // AllocVerts returns raw vertex memory, so this struct has to match the layout byte for byte:
  // six floats, a packed colour and two floats are 24 + 4 + 8 = 36 bytes.
  struct V36 {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
  };
  auto draw = [] {
    auto* v = static_cast<V36*>(Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionNormalColourTex, 3));
    v[0] = {0, 0, 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    v[1] = {60, 0, 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    v[2] = {0, 60, 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0};
    Graphics::Flush();
  };
  // No light is enabled yet, so the white triangle shows the ambient light alone, 0x20 in each
  // channel. Pixel (5, 5) lies well inside the triangle.
  Graphics::SetAmbientLight(0x202020);
  draw();
  EXPECT_EQ(Channel(Pixel(5, 5), 0), 0x20);
  // The lighting turns the normal around: a light along -z lights a +z face.
  Graphics::DefineDirectionalLight(0, 0x808080, 0, 0, -1);
  Graphics::EnableLight(0, true);
  draw();
  // The light meets the face head on and adds its full 0x80 to the ambient 0x20, 160 in all, give
  // or take 1 for rounding.
  EXPECT_NEAR(Channel(Pixel(5, 5), 0), 0x20 + 0x80, 1);
  GR_ResetLights();
}

}  // namespace
