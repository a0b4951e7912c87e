// Drawing in window pixels over the frame (the input layer's touch areas): a
// quad given in window pixels lands on those pixels, y growing downwards,
// whatever view the game had set, and the game's state comes back afterwards.
#include "debug/overlay/overlay_live.h"
#include "runtime/gfx/debug_draw.h"

using namespace overlay_live;

namespace {

using DebugDraw = LiveOverlay;

TEST_F(DebugDraw, AQuadInWindowPixelsLandsThereAndTheGamesStateComesBack) {
  testsupport::ResetLiveDevice(kWidth, kHeight);
  // The game's own view and state: a scrolled, zoomed view and culling on.
  GR_D3D_SetView(300, 200, 160, 100, 0);
  g_States.SetRenderState(kRS_CullMode, 2);
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  float view[16];
  GR_GetMatrix(kMatrixView, view);
  DebugDraw_Begin();
  const int32_t white = GR_D3D_GetWhiteTexture();
  auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleList, GR_Texture_Lookup(white)->texture,
                                                        kLayoutPositionColour, 6));
  ASSERT_NE(v, nullptr);
  // Wound either way: culling is off while the overlay draws.
  const float xs[6] = {100, 140, 140, 140, 100, 100}, ys[6] = {20, 20, 50, 50, 50, 20};
  for (int i = 0; i < 6; ++i) v[i] = VertexPC{xs[i], ys[i], 0.5f, 0xFF0000FFu};
  DebugDraw_End();
  const struct {
    int x, y;
    bool red;
  } points[] = {{120, 35, true}, {102, 22, true}, {138, 48, true}, {120, 60, false}, {120, 10, false}, {150, 35, false}};
  for (const auto& p : points) {
    const uint32_t pixel = Pixel(p.x, p.y);
    EXPECT_EQ((pixel & 0xFF) > 200 && ((pixel >> 8) & 0xFF) < 50, p.red) << p.x << "," << p.y;
  }
  EXPECT_EQ(g_States.GetRenderState(kRS_CullMode), 2u);
  EXPECT_EQ(g_States.GetRenderState(kRS_ZTestEnable), 1u);
  float after[16];
  GR_GetMatrix(kMatrixView, after);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], view[i]) << i;
}

}  // namespace

#include "support/xlib_words_end.h"
