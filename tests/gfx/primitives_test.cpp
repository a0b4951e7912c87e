// 2D primitives: every kind drawn and read back from the window, the geometry
// they put in the batch (corners, counts, snapping), the circle table, colours
// with the draw alpha, user primitives and the draw state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/platform/game_header.h"
#include "support/raised_error.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

// Each test starts with default draw state, line factor 0 and a 24-step circle, because the
// expected pixels and vertex counts are worked out for those values. The option bits are saved as
// one test changes them.
class PrimitivesTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    GR_Draw_ResetState();
    GR_Draw_SetLineFactor(0);
    GR_Draw_SetCirclePrecision(24);
    m_bits = g_Options.bits;
  }
  void TearDown() override {
    // Sends out whatever the test left in the batch while the test's options and draw state still
    // hold.
    Graphics::Flush();
    g_Options.bits = m_bits;
    GR_Draw_SetLineFactor(1);
    GR_Draw_ResetState();
    GLTest::TearDown();
  }
  // The vertices the batch holds (24-byte layout).
  std::vector<VertexTCP> Tcp() {
    // The batch carries no layout tag here, so Tcp() and Pc() are right only while the batch holds
    // vertices of that layout. Both return copies, which outlive the next Flush; calling them
    // after it finds nothing.
    const auto* v = reinterpret_cast<const VertexTCP*>(Graphics::BatchMemory());
    return std::vector<VertexTCP>(v, v + Graphics::BatchCount());
  }
  std::vector<VertexPC> Pc() {
    const auto* v = reinterpret_cast<const VertexPC*>(Graphics::BatchMemory());
    return std::vector<VertexPC>(v, v + Graphics::BatchCount());
  }
  uint64_t m_bits = 0;
};

// Each kind in white on black: a pixel it must cover and one it must leave.
TEST_F(PrimitivesTest, EveryKindDrawsWhereItShould) {
  struct Case {
    const char* what;
    std::function<void()> draw;
    int inX, inY, outX, outY;
  };
  // Thin shapes sit on half coordinates so that they run through pixel centres: y 30.5 lights row
  // 30. The outside pixels follow from the geometry. The filled triangle's long side is x + y =
  // 100, so (20, 20) is in and (80, 80) is out. The wide line covers y 36 to 44, so 42 is in and
  // 46 is out. The health bar at 50 ends at x 60, between 30 and 90.
  const Case cases[] = {
      {"point", [] { GR_Draw_Point(20.5f, 20.5f); }, 20, 20, 22, 20},
      {"line", [] { GR_Draw_Line(10, 30.5f, 60, 30.5f); }, 40, 30, 40, 33},
      {"wide line", [] { GR_Draw_LineWidth(10, 40, 60, 40, 8); }, 40, 42, 40, 46},
      {"filled triangle", [] { GR_Draw_Triangle(false, 10, 10, 90, 10, 10, 90); }, 20, 20, 80, 80},
      {"outline triangle", [] { GR_Draw_Triangle(true, 10.5f, 10.5f, 90.5f, 10.5f, 10.5f, 90.5f); }, 50, 10, 30, 30},
      {"filled rectangle", [] { GR_Draw_Rectangle(false, 10, 10, 50, 30); }, 49, 29, 51, 31},
      {"outline rectangle", [] { GR_Draw_Rectangle(true, 10.5f, 10.5f, 50.5f, 30.5f); }, 10, 20, 30, 20},
      {"filled circle", [] { GR_Draw_Circle(false, 100, 100, 30); }, 100, 100, 100, 135},
      {"outline circle", [] { GR_Draw_Circle(true, 100.5f, 100.5f, 30); }, 130, 100, 100, 100},
      {"ellipse", [] { GR_Draw_Ellipse(false, 100, 100, 200, 140); }, 150, 120, 150, 145},
      {"rounded rectangle", [] { GR_Draw_RoundRect(false, 100, 100, 200, 150, 10, 10); }, 150, 125, 100, 100},
      {"arrow", [] { GR_Draw_Arrow(10, 100, 100, 100, 20); }, 95, 100, 95, 110},
      {"button", [] { GR_Draw_Button(10, 10, 50, 50, true); }, 30, 30, 60, 60},
      {"health bar", [] { GR_Draw_Healthbar(0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, false, 10, 10, 110, 20, 50, false); },
       30, 15, 90, 15},
  };
  for (const Case& c : cases) {
    // A fresh start for each case, or the pixels of an earlier shape could fail the "outside"
    // check of a later one.
    gfxtest::ResetDeviceForTest();
    GR_Draw_ResetState();
    GR_Draw_SetLineFactor(0);
    GR_Draw_SetColour(0xFFFFFF);
    c.draw();
    // Drawing only fills the batch; without the flush the pixels read next would not show the
    // shape.
    Graphics::Flush();
    EXPECT_GT(Channel(Pixel(c.inX, c.inY), 0), 200) << c.what << " inside";
    EXPECT_EQ(Channel(Pixel(c.outX, c.outY), 0), 0) << c.what << " outside";
  }
}

TEST_F(PrimitivesTest, CirclePrecisionIsAMultipleOfFourBetween4And64) {
  struct Case {
    int32_t asked, kept, filled, outline;
  };
  // The number asked for is rounded down to a multiple of four and held within 4 to 64: 30 gives
  // 28, 2 gives 4. A filled circle takes three vertices a step (28 * 3 = 84), an outline one a
  // step and a closing one (29). 24 must stay last, since the check after the loop reads entry 24
  // of the table.
  const Case cases[] = {{30, 28, 84, 29}, {2, 4, 12, 5}, {100, 64, 192, 65}, {24, 24, 72, 25}};
  for (const Case& c : cases) {
    GR_Draw_SetCirclePrecision(c.asked);
    EXPECT_EQ(GR_Draw_GetCirclePrecision(), c.kept);
    // Empties the batch so that the count below is this circle's alone.
    Graphics::Flush();
    GR_Draw_Circle(false, 50, 50, 10);
    EXPECT_EQ(Graphics::BatchCount(), c.filled) << c.asked;
    Graphics::Flush();
    GR_Draw_Circle(true, 50, 50, 10);
    EXPECT_EQ(Graphics::BatchCount(), c.outline) << c.asked;
    Graphics::Flush();
  }
  // The last point closes the circle on the first.
  EXPECT_FLOAT_EQ(GR_Draw_CircleCos()[24], GR_Draw_CircleCos()[0]);
}

TEST_F(PrimitivesTest, RectangleCornersSnapWithThePrimitiveOffsets) {
  GR_Draw_Rectangle(false, 10, 10, 20, 20);
  std::vector<VertexTCP> v = Tcp();
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].x, 10);
  EXPECT_FLOAT_EQ(v[0].y, 10);
  EXPECT_FLOAT_EQ(v[2].x, 20);
  EXPECT_FLOAT_EQ(v[2].y, 20);
  Graphics::Flush();
  // Option bit 35 moves the far corner out by 1.01, from 20 to 21.01.
  g_Options.bits |= uint64_t(1) << 35;
  GR_Draw_Rectangle(false, 10, 10, 20, 20);
  v = Tcp();
  EXPECT_FLOAT_EQ(v[2].x, 21.01f);
  EXPECT_FLOAT_EQ(v[2].y, 21.01f);
  Graphics::Flush();
  // An outline is a closed strip and then the four corner points.
  GR_Draw_Rectangle(true, 10, 10, 20, 20);
  // The points have another primitive type than the strip, so the strip has already left the batch
  // and only the points are counted.
  EXPECT_EQ(Graphics::BatchType(), kPrimPointList);
  EXPECT_EQ(Graphics::BatchCount(), 4);
}

TEST_F(PrimitivesTest, ARoundedRectangleNarrowerThanItsCornersUsesItsWidth) {
  // The corners ask for 10 across where the rectangle is 4 wide. Unless they are cut down to fit,
  // arc points would fall outside x 0 to 4, which the minimum and maximum over the vertices would
  // show.
  GR_Draw_RoundRectGradient(0xFFFFFF, 0xFFFFFF, true, 0, 0, 4, 100, 10, 10);
  const std::vector<VertexTCP> v = Tcp();
  ASSERT_EQ(int(v.size()), 24 + 5);
  float minX = 1e9f, maxX = -1e9f;
  for (const VertexTCP& p : v) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  EXPECT_NEAR(minX, 0, 1e-4);
  EXPECT_NEAR(maxX, 4, 1e-4);
}

TEST_F(PrimitivesTest, ColoursCarryTheDrawAlphaAndHealthBarsBlend) {
  GR_Draw_SetAlpha(0.5f);
  // 0.5 * 255 is 127.5, cut to 127, which is the 0x7F in the top byte of the colour below.
  EXPECT_EQ(GR_Draw_GetAlphaByte(), 127u);
  GR_Draw_SetColour(0x123456);
  EXPECT_EQ(GR_Draw_GetColour(), 0x7F123456u);
  // Alpha above 1 is held at 1, and the colour set earlier keeps its lower three bytes.
  GR_Draw_SetAlpha(7.0f);
  EXPECT_EQ(GR_Draw_GetColour(), 0xFF123456u);
  GR_Draw_Point_Colour(0xABCDEF, 1, 1);
  EXPECT_EQ(Pc()[0].colour, 0xFFABCDEFu);
  Graphics::Flush();

  // At 75: halfway between the mid colour (red and green blended) and green.
  const uint32_t red = 0x0000FF, green = 0x00FF00;
  const uint32_t mid = GR_MergeColour(red, green, 0.5f);
  GR_Draw_Healthbar(0, red, mid, green, 0, false, 0, 0, 100, 10, 75, false);
  const std::vector<VertexTCP> v = Tcp();
  ASSERT_EQ(v.size(), 6u);
  // The mask leaves the alpha byte out, so only the blended colour is compared.
  EXPECT_EQ(v[0].colour & 0xFFFFFF, GR_MergeColour(mid, green, 0.5f));
  EXPECT_FLOAT_EQ(v[2].x, 75);
  GR_Draw_ResetState();
  EXPECT_EQ(GR_Draw_GetColour(), 0xFFFFFFFFu);
}

TEST_F(PrimitivesTest, UserPrimitivesCopyEveryVertexOfWholePrimitives) {
  GR_Draw_PrimitiveBegin(kPrimTriangleList, -1);
  for (int i = 0; i < 5; ++i) GR_Draw_Vertex(float(i), float(i));
  GR_Draw_PrimitiveEnd();
  // Five vertices make one whole triangle and two spare vertices; the spare ones are in the batch
  // as well.
  EXPECT_EQ(Graphics::BatchCount(), 5);
  Graphics::Flush();
  // A line strip of one vertex is no primitive: nothing is drawn.
  GR_Draw_PrimitiveBegin(kPrimLineStrip, -1);
  GR_Draw_Vertex(1, 1);
  GR_Draw_PrimitiveEnd();
  EXPECT_EQ(Graphics::BatchCount(), 0);
  // Drawn: a strip of two triangles covering (10,10)-(40,40) in the given colour.
  GR_Draw_PrimitiveBegin(kPrimTriangleStrip, -1);
  GR_Draw_Vertex_Colour(10, 10, 0x00FF00, 1);
  GR_Draw_Vertex_Colour(40, 10, 0x00FF00, 1);
  GR_Draw_Vertex_Colour(10, 40, 0x00FF00, 1);
  GR_Draw_Vertex_Colour(40, 40, 0x00FF00, 1);
  GR_Draw_PrimitiveEnd();
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(25, 25), 1), 255);
  EXPECT_EQ(RaisedErrorOf([] { GR_Draw_PrimitiveBegin(kPrimTriangleList, 5000); }), "Illegal texture supplied.");
}

TEST_F(PrimitivesTest, ClearsUseTheColourAndAlphaGiven) {
  GR_Draw_ClearAlpha(0x00FF00, 1.0f);
  EXPECT_EQ(Pixel(5, 5) & 0x00FFFFFFu, 0x0000FF00u);
  // Colours hold red in the lowest byte, so 0xFFFF0000 is opaque blue, read back as channel 2.
  GR_Draw_Clear(0xFFFF0000u);
  EXPECT_EQ(Channel(Pixel(5, 5), 2), 255);
}

}  // namespace
