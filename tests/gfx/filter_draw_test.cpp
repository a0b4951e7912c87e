// Filters drawn around a layer on the live device, read back: a full-screen
// filter redraws the current surface through its shader, a single-layer one
// filters only what the layer drew and composites it over the target, both
// only in the Draw event; time-modulated parameters; and the effects' pool of
// temporary surfaces (reuse by size, release, trimming).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx_test_support.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/error_context.h"
#include "support/capture_console.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

const char* const kVertex =
    "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "varying vec2 v_vTexcoord;\nuniform mat4 kw_Matrices[5];\n"
    "void main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n  v_vTexcoord = in_TextureCoord;\n}\n";
// Red and green swapped.
const char* const kSwap =
    "varying vec2 v_vTexcoord;\nuniform sampler2D kw_BaseTexture;\n"
    "void main() { vec4 c = texture2D(kw_BaseTexture, v_vTexcoord); gl_FragColor = vec4(c.g, c.r, c.b, c.a); }\n";
// The parameter as red.
const char* const kAmount =
    "varying vec2 v_vTexcoord;\nuniform float g_Amount;\n"
    "void main() { gl_FragColor = vec4(g_Amount, 0.0, 0.0, 1.0); }\n";

// The camera offset as red and green.
const char* const kOffset =
    "varying vec2 v_vTexcoord;\nuniform vec2 kw_pCamOffset;\n"
    "void main() { gl_FragColor = vec4(kw_pCamOffset.x / 255.0, kw_pCamOffset.y / 255.0, 0.0, 1.0); }\n";

// A sampler parameter's size and texel size as red, green, blue and alpha; the
// sampler itself is not in the program (a shader may use only its size).
const char* const kSized =
    "varying vec2 v_vTexcoord;\nuniform vec2 g_NoiseDimensions;\nuniform vec2 g_NoiseTexelSize;\n"
    "void main() { gl_FragColor = vec4(g_NoiseDimensions / 255.0, g_NoiseTexelSize * 5.0); }\n";

class FilterDrawTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    builtin_test::SetUpBuiltins();
    orvbuild::GameFileBuilder b;
    b.header().project = "Filters";
    b.add_shader(0, "filter_swap_shader", kVertex, kSwap);
    b.add_shader(1, "amount_shader", kVertex, kAmount);
    b.add_shader(2, "filter_offset_shader", kVertex, kOffset);
    b.add_shader(3, "sized_shader", kVertex, kSized);
    b.add_sprite(0, "spr_noise", 40, 20, 1, {orvbuild::Shape::Rect});
    ASSERT_TRUE(m_game.Load(b.build()));
    EffectDescription amount;
    amount.name = "amount";
    amount.kind = EFFECT_KIND_FILTER;
    amount.shaderName = "amount_shader";
    EffectParamDesc p;
    p.name = "g_Amount";
    p.type = EFFECT_PARAM_FLOAT;
    p.elements = 1;
    p.hasDefaults = true;
    p.defaults.numbers = {2};
    p.timeModulation = 1;
    amount.params.push_back(p);
    EffectDescription_Register("amount", amount);
  }
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    EffectSurfaces_Clear();
    for (int32_t s : m_surfaces) GR_Surface_Free(s, true);
    m_effects.clear();
    EffectDescription_Clear();
    if (m_game.loaded) Shader_Reset();
    m_game.Unload();
    GR_Draw_SetColour(0xFFFFFF);
    GLTest::TearDown();
  }
  // A new effect, held by the test as a script would hold it (no collection runs here).
  EffectInstance* Effect(const char* name) {
    EffectInstance* fx = EffectsManager_CreateEffect(name);
    if (fx != nullptr) m_effects.emplace_back(builtin_test::Obj(fx));
    return fx;
  }
  static FilterHost* Filter(EffectInstance* fx) { return fx != nullptr ? FilterHost_Of(fx->Host()) : nullptr; }
  // A filter of its own name drawing `shader`, with one sampler, "g_Noise",
  // whose default names `sprite`; the new effect's filter.
  FilterHost* SamplerFilter(const char* name, const char* shader, const char* sprite) {
    EffectDescription d;
    d.name = name;
    d.kind = EFFECT_KIND_FILTER;
    d.shaderName = shader;
    EffectParamDesc p;
    p.name = "g_Noise";
    p.type = EFFECT_PARAM_SAMPLER;
    p.elements = 1;
    p.hasDefaults = true;
    p.defaults.sprites = {sprite};
    d.params.push_back(p);
    EffectDescription_Register(name, d);
    return Filter(Effect(name));
  }
  int32_t Surface(int w, int h, uint32_t clear) {
    const int32_t s = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
    m_surfaces.push_back(s);
    GR_Surface_SetTarget(0, s, -1);
    GR_Draw_Clear(clear);
    GR_Surface_ResetTarget();
    return s;
  }
  static uint32_t SurfacePixel(int32_t s, int x, int y) {
    uint8_t* p = GR_Surface_Screenshot_Part(s, x, y, 1, 1);
    const uint32_t v = p != nullptr ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 : 0xDEADu;
    MemoryManager::Free(p);
    return v;
  }

  LoadedGame m_game;
  std::vector<builtin_test::Held> m_effects;
  std::vector<int32_t> m_surfaces;
};

TEST_F(FilterDrawTest, ANameWithAShaderIsAFilter) {
  EXPECT_NE(Filter(Effect("filter_swap")), nullptr);
  EXPECT_EQ(Effect("filter_none"), nullptr);  // no "filter_none_shader"
  EXPECT_NE(Filter(Effect("amount")), nullptr);
}

TEST_F(FilterDrawTest, FullScreenFilterRedrawsTheCurrentSurface) {
  FilterHost* swap = Filter(Effect("filter_swap"));
  ASSERT_NE(swap, nullptr);
  const int32_t s = Surface(32, 16, 0xFF0000FFu);  // red
  GR_Surface_SetTarget(0, s, -1);
  swap->LayerBegin(8, 0);  // full screen: nothing to set up
  EXPECT_EQ(GR_Surface_GetTarget(), s);
  swap->LayerEnd(8, 64);  // the Draw GUI pass: no filtering
  EXPECT_EQ(SurfacePixel(s, 3, 3), 0x0000FFu);
  swap->LayerEnd(8, 0);
  EXPECT_EQ(GR_Surface_GetTarget(), s);
  GR_Surface_ResetTarget();
  EXPECT_EQ(SurfacePixel(s, 3, 3), 0x00FF00u);
  EXPECT_EQ(SurfacePixel(s, 31, 15), 0x00FF00u);
  EXPECT_EQ(Shader_GetApplied(), nullptr);  // the previous (none) is back

  // Straight to the back buffer a full-screen filter does nothing.
  const int32_t pooled = EffectSurfaces_Count();
  swap->LayerEnd(8, 0);
  EXPECT_EQ(EffectSurfaces_Count(), pooled);
}

// With point sampling (interpolation off) the filter's whole-target quads land
// exactly on the target: every pixel up to the far edges is filtered, none is
// left of the frame before.
TEST_F(FilterDrawTest, AFullScreenFilterUnderPointSamplingCoversTheWholeTarget) {
  FilterHost* swap = Filter(Effect("filter_swap"));
  ASSERT_NE(swap, nullptr);
  g_States.SetSamplerState(0, kSS_MagFilter, 0);
  constexpr int kW = 256, kH = 128;
  const int32_t s = Surface(kW, kH, 0xFF0000FFu);  // red
  GR_Surface_SetTarget(0, s, -1);
  swap->LayerEnd(8, 0);
  GR_Surface_ResetTarget();
  for (int y : {0, 1, kH / 2, kH - 2, kH - 1}) {
    for (int x : {0, 1, kW / 2, kW - 2, kW - 1}) EXPECT_EQ(SurfacePixel(s, x, y), 0x00FF00u) << x << "," << y;
  }
}

// The offset is the view of the camera that drew the layer, read before the
// filter's own surface (whose camera looks at 0, 0) becomes the target.
TEST_F(FilterDrawTest, AFullScreenFilterGetsTheOffsetOfTheCameraThatDrew) {
  FilterHost* offset = Filter(Effect("filter_offset"));
  ASSERT_NE(offset, nullptr);
  const int32_t s = Surface(8, 8, 0xFF000000u);
  GR_Surface_SetTarget(0, s, -1);
  CCamera* camera = g_CameraManager->CreateCamera();
  ASSERT_NE(camera, nullptr);
  camera->SetViewX(100);
  camera->SetViewY(50);
  CCamera* const previous = g_CameraManager->GetActiveCamera();
  g_CameraManager->SetActiveCamera(camera->GetID());
  offset->LayerEnd(8, 0);
  g_CameraManager->SetActiveCamera(previous != nullptr ? previous->GetID() : -1);
  g_CameraManager->DestroyCamera(camera->GetID());
  GR_Surface_ResetTarget();
  const uint32_t p = SurfacePixel(s, 4, 4);
  EXPECT_NEAR(int(p & 0xFF), 100, 1);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 50, 1);
}

TEST_F(FilterDrawTest, SingleLayerFilterTouchesOnlyWhatTheLayerDrew) {
  EffectInstance* fx = Effect("filter_swap");
  FilterHost* swap = Filter(fx);
  ASSERT_NE(swap, nullptr);
  fx->SetParameterValues(kEffectSingleLayerMember, EFFECT_PARAM_BOOL, 1, EffectValueBlock::One(1));
  GR_Draw_SetColour(0xFF0000);  // blue background
  GR_Draw_Rectangle(false, 0, 0, gfxtest::kWidth, gfxtest::kHeight);
  for (int round = 0; round < 2; ++round) {
    swap->LayerBegin(8, 0);
    EXPECT_GE(swap->TempSurface(), 0);
    GR_Draw_SetColour(0x0000FF);  // the layer draws red
    GR_Draw_Rectangle(false, 20, 20, 60, 60);
    swap->LayerEnd(8, 0);
    EXPECT_EQ(swap->TempSurface(), -1);
    EXPECT_EQ(GR_Surface_GetTarget(), -1);
    // One window-sized surface serves both rounds.
    EXPECT_EQ(EffectSurfaces_Count(), 1);
  }
  const uint32_t inside = Pixel(40, 40), outside = Pixel(100, 100);
  EXPECT_LT(Channel(inside, 0), 5);
  EXPECT_GT(Channel(inside, 1), 250);  // red through the swap
  EXPECT_LT(Channel(outside, 1), 5);
  EXPECT_GT(Channel(outside, 2), 250);  // the background untouched
}

TEST_F(FilterDrawTest, FloatParametersFollowTime) {
  EffectInstance* fx = Effect("amount");
  FilterHost* amount = Filter(fx);
  ASSERT_NE(amount, nullptr);
  const struct {
    double value;
    int64_t micros;
    int red;
  } cases[] = {
      {2, 250000, 128},  // 2 periods a second: half way through one
      {2, 500000, 0},
      {0.5, 250000, 128},  // |trunc| is 0: sent as it is
  };
  for (const auto& c : cases) {
    const int32_t s = Surface(8, 8, 0xFF000000u);
    RValue v;
    RValue_SetReal(&v, c.value);
    fx->SetParameter("g_Amount", &v);
    amount->SetElapsedMicroseconds(c.micros);
    GR_Surface_SetTarget(0, s, -1);
    amount->LayerEnd(8, 0);
    GR_Surface_ResetTarget();
    EXPECT_NEAR(int(SurfacePixel(s, 4, 4) & 0xFF), c.red, 2) << c.value << " at " << c.micros;
  }
}

TEST_F(FilterDrawTest, PoolReusesBySizeAndTrimsAfterTwoSteps) {
  const int32_t a = EffectSurfaces_Acquire(16, 8);
  EffectSurfaces_Release(a);
  EXPECT_EQ(EffectSurfaces_Acquire(16, 8), a);
  const int32_t b = EffectSurfaces_Acquire(16, 8);
  EXPECT_NE(b, a);
  EXPECT_NE(EffectSurfaces_Acquire(8, 8), a);
  EXPECT_EQ(EffectSurfaces_Count(), 3);
  EffectSurfaces_Release(a);
  {
    CaptureConsole console;
    EffectSurfaces_Release(a);
    EXPECT_NE(console.text.find(std::to_string(a)), std::string::npos);
  }
  for (int step = 0; step < 2; ++step) {
    EffectSurfaces_Trim();
    EffectSurfaces_AdvanceFrame();
    EXPECT_TRUE(GR_Surface_Exists(a)) << step;
  }
  EffectSurfaces_Trim();
  EXPECT_FALSE(GR_Surface_Exists(a));
  EXPECT_TRUE(GR_Surface_Exists(b));  // still in use
  EXPECT_EQ(EffectSurfaces_Count(), 2);
  // A pooled surface freed behind the pool's back is not handed out again.
  EffectSurfaces_Release(b);
  GR_Surface_Free(b, true);
  EXPECT_NE(EffectSurfaces_Acquire(16, 8), b);
}

// The layer passes reach a filter through its members, as they reach an effect
// struct's methods: "layer_end" filters in the Draw event only, "cleanup"
// forgets the temporary surface.
TEST_F(FilterDrawTest, TheEnginesCallsReachTheFilterThroughItsMembers) {
  EffectInstance* fx = Effect("filter_swap");
  FilterHost* swap = Filter(fx);
  ASSERT_NE(swap, nullptr);
  EXPECT_STREQ(swap->m_className, "FilterHost");
  ASSERT_NE(swap->m_prototype, nullptr);
  EXPECT_STREQ(swap->m_prototype->m_className, "FilterHostPrototype");
  const int32_t s = Surface(32, 16, 0xFF0000FFu);  // red
  GR_Surface_SetTarget(0, s, -1);
  const int32_t savedType = g_CurrentEventType, savedNumber = g_CurrentEventNumber;
  RValue layer;
  RValue_SetReal(&layer, 3);
  g_CurrentEventType = 8;
  g_CurrentEventNumber = 64;  // Draw GUI: nothing
  Effect_CallMethod(swap, "layer_end", 1, &layer);
  EXPECT_EQ(SurfacePixel(s, 3, 3), 0x0000FFu);
  g_CurrentEventNumber = 0;
  Effect_CallMethod(swap, "layer_begin", 1, &layer);
  Effect_CallMethod(swap, "layer_end", 1, &layer);
  g_CurrentEventType = savedType;
  g_CurrentEventNumber = savedNumber;
  GR_Surface_ResetTarget();
  EXPECT_EQ(SurfacePixel(s, 3, 3), 0x00FF00u);

  fx->SetParameterValues(kEffectSingleLayerMember, EFFECT_PARAM_BOOL, 1, EffectValueBlock::One(1));
  swap->LayerBegin(8, 0);
  EXPECT_GE(swap->TempSurface(), 0);
  Effect_CallMethod(swap, "cleanup", 0, nullptr);
  EXPECT_EQ(swap->TempSurface(), -1);
  while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
}

// A sampler parameter is read as a sprite reference when the filter draws: one
// that names no sprite is an error of the game's.
TEST_F(FilterDrawTest, ASamplerNamingNoSpriteIsAnErrorWhenDrawn) {
  FilterHost* filter = SamplerFilter("noise", "amount_shader", "spr_none");
  ASSERT_NE(filter, nullptr);
  const int32_t s = Surface(8, 8, 0xFF000000u);
  GR_Surface_SetTarget(0, s, -1);
  EXPECT_NE(script_test::ErrorOf([&] { filter->LayerEnd(8, 0); }).find("invalid reference"), std::string::npos);
}

// A sampler's "Dimensions" and "TexelSize" uniforms are sent by their own
// handles, whether or not the program has the sampler itself.
TEST_F(FilterDrawTest, ASamplersSizesReachAProgramWithoutTheSampler) {
  FilterHost* filter = SamplerFilter("sized", "sized_shader", "spr_noise");
  ASSERT_NE(filter, nullptr);
  const int32_t s = Surface(8, 8, 0xFF000000u);
  GR_Surface_SetTarget(0, s, -1);
  filter->LayerEnd(8, 0);
  GR_Surface_ResetTarget();
  uint8_t* px = GR_Surface_Screenshot_Part(s, 4, 4, 1, 1);
  ASSERT_NE(px, nullptr);
  EXPECT_NEAR(px[0], 40, 1);                 // width
  EXPECT_NEAR(px[1], 20, 1);                 // height
  EXPECT_NEAR(px[2], 255.0 * 5 / 40, 1);     // 1 / width, times 5
  EXPECT_NEAR(px[3], 255.0 * 5 / 20, 1);     // 1 / height, times 5
  MemoryManager::Free(px);
}

}  // namespace

namespace {

// The view's rectangle cuts what a filter redraws.
TEST_F(FilterDrawTest, AScissorCutsTheFilteredQuad) {
  FilterHost* swap = Filter(Effect("filter_swap"));
  ASSERT_NE(swap, nullptr);
  const int32_t s = Surface(32, 16, 0xFF0000FFu);  // red
  GR_Surface_SetTarget(0, s, -1);
  const int32_t view[4] = {0, 0, 16, 16};
  swap->LayerEnd(8, 0, view);
  GR_Surface_ResetTarget();
  Graphics::SetScissor(0, 0, gfxtest::kWidth, gfxtest::kHeight);
  EXPECT_EQ(SurfacePixel(s, 3, 3), 0x00FF00u);
  EXPECT_EQ(SurfacePixel(s, 28, 3), 0x0000FFu);
}

}  // namespace
