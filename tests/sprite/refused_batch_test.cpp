// Sprite draws that get no room in the vertex batch (its block cannot grow: memory
// exhausted, the error swallowed) draw nothing and write nowhere; once memory is
// there again they draw.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/sprite/vector_shape.h"
#include "support/live_device.h"

namespace {

// The window the sprite tests share.
constexpr int kBatchWidth = 160, kBatchHeight = 120;

// Closes the device once, after the last test of the program, so tests in between can go on using
// the one that is already open.
class BatchDeviceEnvironment : public testing::Environment {
 public:
  void TearDown() override { testsupport::CloseLiveDevice(); }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it. The pointer exists
// only so that registration runs during static initialisation, before the tests start.
[[maybe_unused]] testing::Environment* const s_batchEnv =
    testing::AddGlobalTestEnvironment(new BatchDeviceEnvironment);

// Draws in the vertex colour: a shape under it is sent textured.
const char* const kPassVs =
    "#version 120\nattribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "uniform mat4 kw_Matrices[5];\nvarying vec4 v_vColour;\n"
    "void main() { gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0); v_vColour = in_Colour; }\n";
const char* const kPassFs = "#version 120\nvarying vec4 v_vColour;\nvoid main() { gl_FragColor = v_vColour; }\n";

// Red sits in the lowest byte and alpha in the highest, so this differs from the opaque black
// DrawRefused clears to only in the red byte.
constexpr uint32_t kOpaqueRed = 0xFF0000FFu;

class RefusedBatch : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::EnsureLiveDevice("Orvolith Sprite Test", kBatchWidth, kBatchHeight)) {
      GTEST_SKIP() << "no X display";
    }
    testsupport::ResetLiveDevice(kBatchWidth, kBatchHeight);
    VectorCache_Clear();
    VectorCache_SetLimit(0);  // shapes go straight into the batch
    uint32_t red[16];
    for (uint32_t& texel : red) texel = kOpaqueRed;
    texture_ = GR_Texture_CreateFromPixels(4, 4, red, sizeof red, kSurfaceRGBA8, 0);
    ASSERT_GE(texture_, 0);
    // The entry covers the whole 4 x 4 texture uncropped; its offsets stay 0 from the member's
    // initialiser.
    entry_.w = entry_.h = entry_.cropWidth = entry_.cropHeight = entry_.frameWidth = entry_.frameHeight = 4;
    entry_.texture = int16_t(texture_);
  }
  void TearDown() override {
    // shader_ is destroyed with the fixture, so no request for it may outlast the test.
    Shader_Request(nullptr);
    Shader_Apply();
    VectorCache_Clear();
    VectorCache_SetLimit(33554432);
    // TearDown also runs when SetUp skipped or failed, and texture_ is then still -1.
    if (texture_ >= 0) GR_Texture_Free(texture_);
  }
  // The draw with an empty batch whose block is gone and cannot grow again.
  static void DrawRefused(const std::function<void()>& draw) {
    // The order matters: the clear gives RedAt a black background, the flush empties the batch,
    // and only then is its block released, so that the draw has to allocate a new one. Allocation
    // failure is armed last and lifted straight after the draw, which keeps it away from the
    // set-up steps and from the second, normal draw.
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    Graphics::Flush();
    Graphics::ReleaseBatchBlock();
    const bool swallow = g_CodeErrorSwallow;
    g_CodeErrorSwallow = true;  // the failed growth is reported as an error
    MemoryManager::FailAllocation(0);
    draw();
    MemoryManager::FailAllocation(-1);
    g_CodeErrorSwallow = swallow;
  }
  static bool RedAt(int x, int y) { return (testsupport::LivePixel(x, y) & 0xFFFFFF) == (kOpaqueRed & 0xFFFFFF); }

  int32_t texture_ = -1;
  TPageEntry entry_{};
  Shader shader_;
};

// Each case is drawn twice at the same place, first refused and then normally. The second draw
// proves that the probed pixel really lies inside the drawing, so its staying black the first time
// means something.
TEST_F(RefusedBatch, ADrawThatGetsNoRoomDrawsNothing) {
  CSprite bitmap;
  bitmap.width = bitmap.height = 4;
  bitmap.frameCount = 1;
  bitmap.frameEntries = {&entry_};
  auto* slices = new CNineSliceData();
  // One-pixel insets leave a 2 x 2 centre of the 4 x 4 frame: a single quad when stretched, one
  // quad per tile when repeated.
  slices->SetInsets(1, 1, 1, 1);
  slices->enabled = true;
  bitmap.SetNineSlice(slices);

  CSprite shapes;
  shapes.kind = SPRITE_KIND_SVG;
  shapes.frameCount = 1;
  shapes.vector = std::make_unique<VectorData>();
  auto shape = std::make_unique<VectorShape>();
  VectorSubshape sub;
  VectorFill fill;
  fill.type = VECTOR_FILL_SOLID;
  fill.colour = kOpaqueRed;
  sub.fills.push_back(fill);
  VectorPrimitive triangle;
  triangle.fill = 0;
  // A right triangle with legs of 40. Drawn at (20, 20) unscaled, the probe at (25, 25) is its
  // point (5, 5), inside because 5 + 5 < 40.
  triangle.vertices = {0, 0, 40, 0, 0, 40};
  triangle.fillTriangles = {0, 1, 2};
  sub.primitives.push_back(std::move(triangle));
  shape->subshapes.push_back(std::move(sub));
  shape->triangleVertexCount = shape->totalVertexCount = 3;
  shapes.vector->shapes.push_back(std::move(shape));
  shapes.vector->frameShapes = {0};

  const struct Case {
    const char* what;
    bool shader;
    std::function<void()> draw;
  } cases[] = {
      {"a stretched nine-slice frame", false,
       [&] { slices->Draw(0xFFFFFF, 0, &bitmap, true, 20, 20, 40, 40, 0, 1); }},
      {"a tiled nine-slice frame", false,
       [&] {
         // The mode is set and put back within the lambda, because it runs twice and shares slices
         // with the stretched case.
         slices->SetTileMode(NINESLICE_CENTRE, NINESLICE_REPEAT);
         slices->Draw(0xFFFFFF, 0, &bitmap, true, 20, 20, 40, 40, 0, 1);
         slices->SetTileMode(NINESLICE_CENTRE, NINESLICE_STRETCH);
       }},
      {"a shape", false, [&] { shapes.DrawSVGFrame(0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, 1); }},
      {"a shape under a shader", true, [&] { shapes.DrawSVGFrame(0, 0xFFFFFF, 0, 0, 20, 20, 1, 1, 0, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shader) {
      shader_.sources[2] = kPassVs;
      shader_.sources[3] = kPassFs;
      ASSERT_TRUE(Shader_LoadStandardUniforms(&shader_));
      Shader_Request(&shader_);
      Shader_Apply();
    }
    DrawRefused(c.draw);
    EXPECT_EQ(Graphics::BatchCount(), 0);
    EXPECT_FALSE(RedAt(25, 25));
    c.draw();
    EXPECT_TRUE(RedAt(25, 25)) << "drawn once the block can grow";
    Shader_Request(nullptr);
    Shader_Apply();
  }
  // The sprite holds a bare pointer to entry_, a member of the fixture, and drops it here before
  // its own destructor runs.
  bitmap.frameEntries.clear();
}

}  // namespace

#include "support/xlib_words_end.h"
