// Shape and primitive builtins drawn on the live device and read back: each
// shape kind fills (or only outlines) where it should, the outline arguments
// follow their own truth rules, health bars take their colour from the amount,
// and user primitives draw only whole primitives and refuse addresses made up
// by a script. Probes sit away from edges, so llvmpipe's rasterisation rules do
// not decide them; outline probes look at a small neighbourhood.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/world/path.h"

using namespace builtin_test;
using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr double kShapeRed = 0x0000FF, kShapeGreen = 0x00FF00, kShapeBlue = 0xFF0000;

struct Probe {
  int x, y;
  int r, g, b;
};

class ShapeBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    SetUpBuiltins();
    GR_Draw_InitCircleTable();  // the device's start-up duty makes it
    GR_Draw_SetColour(0x0000FF);
    GR_Draw_SetAlpha(1);
  }
  void TearDown() override {
    GR_Draw_SetColour(0xFFFFFF);
    Call("draw_set_circle_precision", {Real(24)});
    GLTest::TearDown();
  }
  static void Draw(const char* name, const std::vector<double>& values) {
    std::vector<RValue> args;
    for (double v : values) args.push_back(Real(v));
    Call(name, std::move(args));
  }
  static bool Near(const Probe& p, int tolerance) {
    const uint32_t px = Pixel(p.x, p.y);
    return std::abs(Channel(px, 0) - p.r) <= tolerance && std::abs(Channel(px, 1) - p.g) <= tolerance &&
           std::abs(Channel(px, 2) - p.b) <= tolerance;
  }
  static std::string Show(int x, int y) {
    const uint32_t px = Pixel(x, y);
    return std::to_string(Channel(px, 0)) + "," + std::to_string(Channel(px, 1)) + "," +
           std::to_string(Channel(px, 2));
  }
  // Any pixel within one of (x, y) is red: where a one-pixel line lands.
  static bool RedAround(int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Channel(Pixel(x + dx, y + dy), 0) > 200) return true;
    return false;
  }
};

TEST_F(ShapeBuiltinsTest, EachShapeCoversItsArea) {
  const struct {
    const char* name;
    std::vector<double> args;
    std::vector<Probe> probes;
  } cases[] = {
      {"draw_rectangle", {10, 10, 30, 30, 0}, {{20, 20, 255, 0, 0}, {34, 20, 0, 0, 0}}},
      {"draw_rectangle", {30, 30, 10, 10, 0}, {{20, 20, 255, 0, 0}}},  // corners in any order
      {"draw_rectangle", {10, 10, 30, 30, 1}, {{20, 20, 0, 0, 0}}},
      {"draw_circle", {50, 50, 10, 0}, {{50, 50, 255, 0, 0}, {57, 50, 255, 0, 0}, {50, 62, 0, 0, 0}}},
      {"draw_circle", {50, 50, 10, 1}, {{50, 50, 0, 0, 0}}},
      {"draw_ellipse", {10, 60, 50, 80, 0}, {{30, 70, 255, 0, 0}, {11, 61, 0, 0, 0}, {48, 70, 255, 0, 0}}},
      {"draw_triangle", {100, 10, 140, 10, 100, 50, 0}, {{105, 15, 255, 0, 0}, {135, 45, 0, 0, 0}}},
      // Outline flags of draw_triangle and draw_roundrect_ext count from above 0.
      {"draw_triangle", {100, 10, 140, 10, 100, 50, 0.3}, {{108, 18, 0, 0, 0}}},
      {"draw_roundrect", {150, 10, 190, 50, 0}, {{170, 30, 255, 0, 0}, {150, 10, 0, 0, 0}, {170, 12, 255, 0, 0}}},
      {"draw_roundrect", {150, 10, 190, 50, 0.3}, {{170, 30, 255, 0, 0}}},  // 0.3 is false for a bool
      {"draw_roundrect_ext", {150, 10, 190, 50, 4, 4, 0.3}, {{170, 30, 0, 0, 0}}},
      {"draw_roundrect_ext", {150, 10, 190, 50, 30, 30, 0}, {{153, 13, 0, 0, 0}, {170, 30, 255, 0, 0}}},
      {"draw_line_width", {200, 20, 260, 20, 6}, {{230, 21, 255, 0, 0}, {230, 26, 0, 0, 0}}},
      {"draw_line_width", {200, 20, 200, 20, 6}, {{200, 20, 0, 0, 0}}},
      {"draw_rectangle_colour", {10, 100, 50, 140, kShapeRed, kShapeGreen, kShapeBlue, 0xFFFFFF, 0},
       {{10, 100, 255, 0, 0}, {49, 100, 0, 255, 0}, {49, 139, 0, 0, 255}, {10, 139, 255, 255, 255}}},
      {"draw_triangle_colour", {60, 100, 100, 100, 60, 140, kShapeGreen, kShapeGreen, kShapeGreen, 0}, {{65, 105, 0, 255, 0}}},
      {"draw_circle_colour", {150, 120, 15, kShapeGreen, kShapeBlue, 0}, {{150, 120, 0, 255, 0}}},
      {"draw_ellipse_colour", {200, 100, 240, 140, kShapeGreen, kShapeGreen, 0}, {{220, 120, 0, 255, 0}}},
      {"draw_roundrect_colour", {250, 100, 300, 140, kShapeGreen, kShapeGreen, 0}, {{275, 120, 0, 255, 0}}},
      {"draw_roundrect_colour_ext", {250, 100, 300, 140, 40, 30, kShapeGreen, kShapeGreen, 0}, {{252, 102, 0, 0, 0}}},
      // Called with its registered 7 arguments: one colour, filled.
      {"draw_roundrect_colour_ext", {250, 100, 300, 140, 40, 30, kShapeGreen}, {{275, 120, 0, 255, 0}, {252, 102, 0, 0, 0}}},
      {"draw_line_width_colour", {200, 200, 260, 200, 6, kShapeGreen, kShapeGreen}, {{230, 200, 0, 255, 0}}},
      // The head is as long as the line when the size is larger: nothing behind the start.
      {"draw_arrow", {20, 200, 60, 200, 100}, {{30, 200, 255, 0, 0}, {15, 200, 0, 0, 0}}},
      {"draw_button", {100, 160, 140, 200, 1}, {{101, 162, 255, 255, 255}, {138, 198, 128, 128, 128},
                                                 {120, 180, 255, 0, 0}}},
      {"draw_button", {100, 160, 140, 200, 0}, {{101, 162, 128, 128, 128}, {138, 198, 255, 255, 255}}},
  };
  for (const auto& c : cases) {
    gfxtest::ResetDeviceForTest();
    GR_Draw_SetColour(0x0000FF);
    Draw(c.name, c.args);
    for (const Probe& p : c.probes) {
      // Colour gradients are sampled at pixel centres, a little inside the corners.
      EXPECT_TRUE(Near(p, 12)) << c.name << " (" << c.args.back() << ") at " << p.x << "," << p.y << " is "
                              << Show(p.x, p.y);
    }
  }
}

TEST_F(ShapeBuiltinsTest, OneLinePrimitivesLandWhereAsked) {
  Draw("draw_line", {200, 60, 260, 60});
  Draw("draw_point", {300, 200});
  Draw("draw_line_colour", {200, 80, 260, 80, kShapeRed, kShapeRed});
  Draw("draw_point_colour", {280, 200, kShapeRed});
  Draw("draw_rectangle", {10, 10, 30, 30, 1});
  Draw("draw_circle", {100, 100, 20, 1});
  EXPECT_TRUE(RedAround(230, 60));
  EXPECT_TRUE(RedAround(300, 200));
  EXPECT_TRUE(RedAround(230, 80));
  EXPECT_TRUE(RedAround(280, 200));
  EXPECT_TRUE(RedAround(10, 20));
  EXPECT_TRUE(RedAround(120, 100));
  EXPECT_FALSE(RedAround(230, 70));
}

TEST_F(ShapeBuiltinsTest, HealthbarColourFollowsTheAmount) {
  const struct {
    double amount, direction, showBack;
    Probe probe;
  } cases[] = {
      {0, 0, 0, {30, 105, 0, 0, 0}},             // nothing at all
      {50, 0, 0, {30, 105, 128, 0, 128}},        // exactly the middle colour
      {50, 0, 0, {90, 105, 0, 0, 0}},            // the bar ends half way
      {150, 0, 0, {105, 105, 0, 0, 255}},        // full, in the maximum colour
      {25, 1, 0, {100, 105, 191, 0, 64}},        // from the right
      {25, 1, 1, {30, 105, 0, 255, 0}},          // the back shows on the rest
  };
  for (const auto& c : cases) {
    gfxtest::ResetDeviceForTest();
    Draw("draw_healthbar", {10, 100, 110, 110, c.amount, kShapeGreen, kShapeRed, kShapeBlue, c.direction, c.showBack, 0});
    EXPECT_TRUE(Near(c.probe, 3)) << c.amount << " at " << c.probe.x << " is " << Show(c.probe.x, c.probe.y);
  }
}

// The border goes round the bar part; only a drawn back is outlined whole.
TEST_F(ShapeBuiltinsTest, HealthbarBorderGoesRoundTheBarAndADrawnBackRoundTheBox) {
  auto blackAcross = [](int from, int to) {
    bool black = false;
    for (int x = from; x <= to; ++x) black = black || Channel(Pixel(x, 110), 1) < 5;
    return black;
  };
  GR_Draw_SetColour(0xFFFFFF);
  Draw("draw_rectangle", {0, 0, 200, 200, 0});
  Draw("draw_healthbar", {10, 100, 110, 120, 50, kShapeGreen, kShapeRed, kShapeBlue, 0, 0, 1});
  EXPECT_TRUE(Near({35, 110, 128, 0, 128}, 3)) << Show(35, 110);  // the bar, half way across
  EXPECT_TRUE(blackAcross(58, 61)) << Show(60, 110);                // its right edge
  EXPECT_FALSE(blackAcross(106, 112)) << Show(110, 110);            // no box without a back
  EXPECT_GT(Channel(Pixel(90, 110), 1), 250);

  gfxtest::ResetDeviceForTest();
  GR_Draw_SetColour(0xFFFFFF);
  Draw("draw_rectangle", {0, 0, 200, 200, 0});
  Draw("draw_healthbar", {10, 100, 110, 120, 50, kShapeGreen, kShapeRed, kShapeBlue, 0, 1, 1});
  EXPECT_TRUE(blackAcross(58, 61)) << Show(60, 110);
  EXPECT_TRUE(blackAcross(106, 112)) << Show(110, 110);
  EXPECT_TRUE(Near({90, 110, 0, 255, 0}, 3)) << Show(90, 110);  // the back past the bar
}

TEST_F(ShapeBuiltinsTest, CirclePrecisionIsAMultipleOfFour) {
  const int cases[][2] = {{2, 4}, {30, 28}, {63, 60}, {64, 64}, {100, 64}};
  for (const auto& c : cases) {
    Draw("draw_set_circle_precision", {double(c[0])});
    EXPECT_EQ(Call("draw_get_circle_precision")->real, c[1]) << c[0];
  }
}

TEST_F(ShapeBuiltinsTest, PathsDrawFromTheirStartOrWhereTheyAre) {
  const int32_t index = Path_Add();
  CPath* path = Path_Get(index);
  path->SetClosed(false);
  path->AddPoint(0, 0, 100);
  path->AddPoint(80, 0, 100);
  Draw("draw_path", {double(index), 100, 150, 0});
  EXPECT_TRUE(RedAround(140, 150));
  gfxtest::ResetDeviceForTest();
  Draw("draw_path", {double(index), 100, 150, 1});
  EXPECT_FALSE(RedAround(140, 150));
  EXPECT_TRUE(RedAround(40, 0 + 1));
  Path_Delete(index);
  EXPECT_EQ(ErrorOf("draw_path", {Real(index), Real(0), Real(0), Real(0)}), "Trying to drawn non-existing path.");
}

// A path far longer than the screen is sampled no finer than the batch holds
// in one piece; one of no finite length draws nothing worse.
TEST_F(ShapeBuiltinsTest, LongPathsAreSampledWithinTheBatch) {
  const int32_t index = Path_Add();
  CPath* path = Path_Get(index);
  path->SetClosed(false);
  path->AddPoint(0, 0, 100);
  path->AddPoint(400000, 0, 100);  // 100000 samples at one every four pixels
  Graphics::Flush();
  // The line-strip vertices the device is asked to draw.
  static int64_t drawn;
  static decltype(g_GL.DrawArrays) draw;
  drawn = 0, draw = g_GL.DrawArrays;
  g_GL.DrawArrays = [](GLenum mode, GLint first, GLsizei n) {
    if (mode == GL_LINE_STRIP) drawn += n;
    draw(mode, first, n);
  };
  Draw("draw_path", {double(index), 0, 10, 0});
  Graphics::Flush();
  g_GL.DrawArrays = draw;
  // The strip goes out in joined pieces of 1024, each repeating one point.
  const int64_t most = Graphics::GetMaxVerts();
  EXPECT_GT(drawn, most / 2);
  EXPECT_LE(drawn, most + most / 1023 + 1);
  path->AddPoint(3e38f, 0, 100);
  path->AddPoint(-3e38f, 0, 100);
  Draw("draw_path", {double(index), 0, 10, 0});
  Graphics::Flush();
  Path_Delete(index);
}

TEST_F(ShapeBuiltinsTest, PrimitivesDrawOnlyWholeOnes) {
  const struct {
    double kind;
    int vertices;
    bool drawn;
  } cases[] = {
      {4, 3, true}, {4, 2, false}, {5, 4, true}, {6, 3, true}, {3, 1, false}, {7, 3, false}, {0, 3, false},
  };
  const double corners[4][2] = {{150, 100}, {250, 100}, {150, 200}, {250, 200}};
  for (const auto& c : cases) {
    gfxtest::ResetDeviceForTest();
    Draw("draw_primitive_begin", {c.kind});
    for (int i = 0; i < c.vertices; ++i) Draw("draw_vertex", {corners[i][0], corners[i][1]});
    Draw("draw_primitive_end", {});
    EXPECT_EQ(Channel(Pixel(160, 110), 0) > 200, c.drawn) << c.kind << " with " << c.vertices;
  }
  // Vertex colours carry their own alpha.
  gfxtest::ResetDeviceForTest();
  Draw("draw_primitive_begin", {4});
  for (int i = 0; i < 3; ++i) Draw("draw_vertex_colour", {corners[i][0], corners[i][1], kShapeGreen, 1});
  Draw("draw_primitive_end", {});
  EXPECT_GT(Channel(Pixel(160, 110), 1), 250);
}

TEST_F(ShapeBuiltinsTest, PrimitiveTextureMustBeAKnownTexture) {
  // A number is never taken as the address of a texture-page entry.
  for (double bad : {100000.0, 16385.0, -5.0}) {
    EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", {Real(4), Real(bad)}), "Illegal texture supplied.") << bad;
  }
  // Nor is a pointer a script made, or an entry the engine did not hand out.
  const TPageEntry unknown{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
  for (const void* p : {static_cast<const void*>(&unknown), reinterpret_cast<const void*>(20000)}) {
    EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", {Real(4), Ptr(p)}), "Illegal texture supplied.") << p;
  }
  EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", {Real(4), Real(-1)}), "");
  Draw("draw_vertex_texture", {150, 100, 0, 0});
  Draw("draw_vertex_texture", {250, 100, 1, 0});
  Draw("draw_vertex_texture", {150, 200, 0, 1});
  Draw("draw_primitive_end", {});
  EXPECT_GT(Channel(Pixel(160, 110), 0), 250);

  // An entry the engine handed out maps the coordinates into its part of the page:
  // the right half of a texture that is red on the left and green on the right.
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
  const int32_t texture = GR_Texture_CreateFromPixels(2, 1, texels, 8, kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  const TPageEntry entry{1, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(texture)};
  TextureHandle_TrackEntries(&entry, 1);
  gfxtest::ResetDeviceForTest();
  EXPECT_EQ(ErrorOf("draw_primitive_begin_texture", {Real(4), Ptr(&entry)}), "");
  Draw("draw_vertex_texture_colour", {150, 100, 0.1, 0, 0xFFFFFF, 1});
  Draw("draw_vertex_texture_colour", {250, 100, 0.9, 0, 0xFFFFFF, 1});
  Draw("draw_vertex_texture_colour", {150, 200, 0.1, 1, 0xFFFFFF, 1});
  Draw("draw_primitive_end", {});
  EXPECT_GT(Channel(Pixel(160, 110), 1), 250);
  EXPECT_LT(Channel(Pixel(160, 110), 0), 5);
  TextureHandle_ForgetEntries(&entry);
  GR_Texture_Free(texture);
}

}  // namespace
