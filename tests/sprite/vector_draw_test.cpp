// Shapes of shape-list sprites drawn on the live device: the texture and white
// texel a user shader gets, gradients without a ramp, and colour transforms
// whose multipliers and additions are far outside a byte.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/run/frame.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/sprite/vector_draw.h"
#include "runtime/sprite/vector_shape.h"
#include "support/live_device.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr uint32_t kRed = 0xFF0000FFu;  // RGBA, red in the lowest byte

class DeviceEnvironment : public testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
[[maybe_unused]] testing::Environment* const s_env = testing::AddGlobalTestEnvironment(new DeviceEnvironment);

// A 40 x 40 right triangle with its right angle at the origin, one fill.
std::unique_ptr<VectorShape> Triangle(const VectorFill& fill) {
  auto shape = std::make_unique<VectorShape>();
  VectorSubshape sub;
  sub.fills.push_back(fill);
  VectorPrimitive p;
  p.fill = 0;
  p.vertices = {0, 0, 40, 0, 0, 40};
  p.fillTriangles = {0, 1, 2};
  sub.primitives.push_back(std::move(p));
  shape->subshapes.push_back(std::move(sub));
  shape->triangleVertexCount = shape->totalVertexCount = 3;
  shape->needsTexCoords = fill.type != VECTOR_FILL_SOLID;
  return shape;
}

VectorFill Solid(uint32_t colour) {
  VectorFill f;
  f.type = VECTOR_FILL_SOLID;
  f.colour = colour;
  return f;
}

// Samples its texture times the vertex colour: what a user shader that
// expects texture coordinates on every vertex sees.
const char* const kTexturedVs =
    "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "uniform mat4 kw_Matrices[5];\nvarying vec4 v_vColour;\nvarying vec2 v_vTexcoord;\n"
    "void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); v_vColour = in_Colour;"
    " v_vTexcoord = in_TextureCoord; }\n";
const char* const kTexturedFs =
    "#version 120\nuniform sampler2D kw_BaseTexture;\nvarying vec4 v_vColour;\nvarying vec2 v_vTexcoord;\n"
    "void main() { gl_FragColor = texture2D(kw_BaseTexture, v_vTexcoord) * v_vColour; }\n";

class VectorDraw : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::EnsureLiveDevice("Orvolith Vector Test", kWidth, kHeight)) GTEST_SKIP() << "no X display";
    testsupport::ResetLiveDevice(kWidth, kHeight);
    VectorCache_Clear();
    sprite.kind = SPRITE_KIND_SVG;
    sprite.vector = std::make_unique<VectorData>();
    sprite.frameCount = 1;
  }
  void TearDown() override {
    Shader_Request(nullptr);
    Shader_Apply();
    sprite.frameEntries.clear();
    VectorCache_Clear();
    VectorCache_SetLimit(33554432);
    if (texture >= 0) GR_Texture_Free(texture);
  }
  void Show(std::unique_ptr<VectorShape> shape) {
    sprite.vector->shapes.clear();
    sprite.vector->shapes.push_back(std::move(shape));
    sprite.vector->frameShapes = {0};
  }
  // The shape at (20, 20), then the pixel inside its right angle (x, y, RGB).
  uint32_t DrawnAt(int x = 25, int y = 25, uint32_t colour = 0xFFFFFF) {
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    sprite.DrawSVGFrame(0, colour, 0, 0, 20, 20, 1, 1, 0, 1);
    Graphics::Flush();
    return testsupport::LivePixel(x, y) & 0xFFFFFF;
  }
  void UseTexturedShader() {
    shader.sources[2] = kTexturedVs;
    shader.sources[3] = kTexturedFs;
    ASSERT_TRUE(Shader_LoadStandardUniforms(&shader)) << (shader.errorText != nullptr ? shader.errorText : "");
    Shader_Request(&shader);
    Shader_Apply();
  }

  CSprite sprite;
  Shader shader;
  TPageEntry entry{};
  int32_t texture = -1;
};

// A gradient of a shape-list sprite has no ramp of its own: without an image
// on the sprite's pages it is not drawn.
TEST_F(VectorDraw, AGradientWithoutAPageImageIsNotDrawn) {
  VectorFill gradient;
  gradient.type = VECTOR_FILL_GRADIENT;
  gradient.stops = {{0, kRed}, {255, kRed}};
  const float six[6] = {1, 0, 0, 0, 1, 0};
  gradient.matrix = VectorMatrix::FromSix(six);
  Show(Triangle(gradient));
  EXPECT_EQ(DrawnAt(), 0u);
  EXPECT_EQ(sprite.vector->shapes[0]->subshapes[0].fills[0].rampTexture, -1);
}

// With a user shader every vertex carries texture coordinates: a sprite without
// page entries draws with the primitives' white texture at (0, 0), cached (24
// bytes a vertex) or not.
TEST_F(VectorDraw, WithoutPageEntriesAShaderGetsThePrimitivesWhiteTexture) {
  UseTexturedShader();
  Show(Triangle(Solid(kRed)));
  const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  ASSERT_NE(white, nullptr);
  // Straight into the batch.
  VectorCache_SetLimit(0);
  sprite.DrawSVGFrame(0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, 1);
  EXPECT_EQ(Graphics::BatchTexture(), white->texture);
  ASSERT_EQ(Graphics::BatchCount(), 3);
  const auto* v = reinterpret_cast<const VertexTCP*>(Graphics::BatchMemory());
  EXPECT_EQ(v[0].u, 0.0f);
  EXPECT_EQ(v[0].v, 0.0f);
  Graphics::Flush();
  // From the cache.
  VectorCache_SetLimit(33554432);
  EXPECT_EQ(DrawnAt(), 0x0000FFu);
  EXPECT_EQ(VectorCache_Used(), 3 * 24 + kVectorCacheEntryCost);
}

// With a page entry the white texel is the entry's own corner, also for fills
// drawn straight into the batch.
TEST_F(VectorDraw, APageEntrysWhiteTexelColoursTheShapeUnderAShader) {
  // Two black texels, then two white ones; the entry starts at the fourth.
  const uint32_t texels[4] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
  texture = GR_Texture_CreateFromPixels(4, 1, texels, 16, kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  entry.x = 3;
  entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.frameWidth = entry.frameHeight = 1;
  entry.texture = int16_t(texture);
  sprite.frameEntries = {&entry};
  UseTexturedShader();
  Show(Triangle(Solid(kRed)));
  for (const int32_t limit : {0, 33554432}) {
    SCOPED_TRACE(limit);
    VectorCache_SetLimit(limit);
    EXPECT_EQ(DrawnAt(), 0x0000FFu);
  }
}

// A script's NaN alpha draws as 0: nothing shows.
TEST_F(VectorDraw, ANaNAlphaDrawsNothing) {
  Show(Triangle(Solid(kRed)));
  for (const int32_t limit : {0, 33554432}) {
    SCOPED_TRACE(limit);
    VectorCache_SetLimit(limit);
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    sprite.DrawSVGFrame(0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, std::nanf(""));
    Graphics::Flush();
    EXPECT_EQ(testsupport::LivePixel(25, 25) & 0xFFFFFF, 0u);
  }
}

// Multipliers and additions of any 32-bit size are worked in a wider type: the
// channel still comes out clamped to 0..255.
TEST_F(VectorDraw, HugeColourTransformsClampTheirChannels) {
  struct Case {
    int32_t multiply, add;
    uint32_t pixel;
  } cases[] = {
      {INT32_MAX, 0, 0xFFFFFFu},
      {INT32_MIN, 0, 0x000000u},
      {0, INT32_MAX, 0xFFFFFFu},
      {INT32_MAX, INT32_MIN, 0x000000u},
  };
  Show(Triangle(Solid(0xFF808080u)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.multiply);
    for (const int32_t limit : {0, 33554432}) {
      VectorCache_Clear();
      VectorCache_SetLimit(limit);
      const int32_t multiply[4] = {c.multiply, c.multiply, c.multiply, 256};
      const int32_t add[4] = {c.add, c.add, c.add, 0};
      VectorFrameObject o;
      Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
      // Drawn as an object of an animation frame: the sprite's shape as its item.
      sprite.vector->items.resize(1);
      sprite.vector->items[0].type = VECTOR_ITEM_SHAPE;
      sprite.vector->items[0].shape = Triangle(Solid(0xFF808080u));
      o.present = 1;
      o.item = 0;
      std::copy(multiply, multiply + 4, o.multiply);
      std::copy(add, add + 4, o.add);
      const float six[6] = {1, 0, 20, 0, 1, 20};
      o.matrix = VectorMatrix::FromSix(six);
      const float identity[6] = {1, 0, 0, 0, 1, 0};
      sprite.DrawVectorObject(o, VectorMatrix::FromSix(identity), 0xFFFFFFFFu, false);
      Graphics::Flush();
      EXPECT_EQ(testsupport::LivePixel(25, 25) & 0xFFFFFF, c.pixel) << limit;
    }
  }
}

// A prune fraction a script made NaN counts as 0: the frame's trim goes on
// without a fault.
TEST(VectorCacheTrim, ANaNPruneFractionCountsAsZero) {
  VectorCache_Clear();
  const VectorCacheSettings saved = g_VectorCache;
  const int64_t frames = g_RunTiming.totalFrames;
  g_VectorCache.pruneFraction = std::nanf("");
  g_RunTiming.totalFrames = g_VectorCache.pruneAge;
  VectorCache_FrameTrim();
  EXPECT_EQ(VectorCache_Used(), 0);
  g_RunTiming.totalFrames = frames;
  g_VectorCache = saved;
}

}  // namespace

#include "support/xlib_words_end.h"
