// The surface builtins on the live device: creating, resizing and freeing with
// their refusals, the target stack's limits, pixels read back in each format,
// PNG output into a buffer, copies that replace alpha, and the draw forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/surface_builtins.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"

using namespace builtin_test;
using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr double kSurfaceBuiltinRed = 0x0000FF, kSurfaceBuiltinGreen = 0x00FF00, kSurfaceBuiltinBlue = 0xFF0000;

class SurfaceBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    SetUpBuiltins();
  }
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    for (int32_t id : m_made) GR_Surface_Free(id, true);
    GR_Surface_SetDepthBuffers(true);
    GR_Draw_SetColour(0xFFFFFF);
    GR_Draw_SetAlpha(1);
    GLTest::TearDown();
  }
  // A new surface (freed after the test); its id.
  int32_t Make(int w, int h, int format = 6) {
    Held s = Call("surface_create", {Real(w), Real(h), Real(format)});
    EXPECT_EQ(RValue_Kind(s.get()), VALUE_REF);
    const auto id = int32_t(s->i64 & 0xFFFFFFFF);
    m_made.push_back(id);
    return id;
  }
  // Fills the surface with a colour and alpha through the target stack.
  void Fill(int32_t id, double colour, double alpha) {
    ASSERT_EQ(Call("surface_set_target", {Real(id)})->real, 1);
    Call("draw_clear_alpha", {Real(colour), Real(alpha)});
    ASSERT_EQ(Call("surface_reset_target")->real, 1);
  }
  std::vector<int32_t> m_made;
};

TEST_F(SurfaceBuiltinsTest, CreateRefusesBadSizesAndFormats) {
  const struct {
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {{0, 8}, "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {{8, -1}, "Can't create a surface with either a width or height with a value less than or equal to zero"},
      {{8, 8, 7}, "Surface can't be created with format 7\n"},
      {{8, 8, 16}, "Surface can't be created with format 16\n"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorOf("surface_create", std::move(args)), c.error);
  }
  EXPECT_EQ(Call("surface_format_is_supported", {Real(7)})->real, 0);
  EXPECT_EQ(Call("surface_format_is_supported", {Real(6)})->real, 1);
}

// A size past what the device can hold makes no surface (the id -1), whether it
// is one past the maximum or a height a 64-bit number wrapped to 1927806976.
TEST_F(SurfaceBuiltinsTest, CreateMakesNoSurfaceLargerThanTheDeviceHolds) {
  const double past = double(Graphics::GetMaxTextureSize()) + 1;
  for (const std::vector<double>& size : {std::vector<double>{64, past}, {past, 64}, {64, -2367160320.0}}) {
    SCOPED_TRACE(size[1]);
    const int32_t live = g_SurfaceLiveCount;
    Held s = Call("surface_create", {Real(size[0]), Real(size[1])});
    ASSERT_EQ(RValue_Kind(s.get()), VALUE_REF);
    EXPECT_EQ(int32_t(s->i64 & 0xFFFFFFFF), -1);
    EXPECT_EQ(g_SurfaceLiveCount, live);
  }
}

TEST_F(SurfaceBuiltinsTest, QueriesFollowTheSurface) {
  const int32_t s = Make(24, 16, 12);
  EXPECT_EQ(Call("surface_exists", {Ref(kSurfaceRefTag, s)})->real, 1);
  EXPECT_EQ(Call("surface_get_width", {Ref(kSurfaceRefTag, s)})->real, 24);
  EXPECT_EQ(Call("surface_get_height", {Real(s)})->real, 16);
  EXPECT_EQ(Call("surface_get_format", {Real(s)})->real, 12);
  EXPECT_GE(Call("surface_get_texture", {Real(s)})->i64, 0);
  // Undefined is "no surface" to surface_exists only.
  EXPECT_EQ(Call("surface_exists", {Undef()})->real, 0);
  EXPECT_NE(ErrorOf("surface_get_width", {Undef()}), "");
  EXPECT_EQ(Call("surface_get_width", {Real(s + 1000)})->real, -1);

  EXPECT_EQ(ErrorOf("surface_resize", {Real(s), Real(8193), Real(8)}), "Invalid surface dimensions");
  EXPECT_EQ(ErrorOf("surface_resize", {Real(s), Real(0), Real(8)}), "Invalid surface dimensions");
  EXPECT_EQ(ErrorOf("surface_resize", {Real(s + 1000), Real(8), Real(8)}), "Surface does not exist");
  EXPECT_EQ(Call("surface_resize", {Real(s), Real(40), Real(30)})->real, 1);
  EXPECT_EQ(Call("surface_get_width", {Real(s)})->real, 40);
  EXPECT_EQ(Call("surface_get_format", {Real(s)})->real, 12);
}

TEST_F(SurfaceBuiltinsTest, DepthSwitchDecidesNewSurfaces) {
  Call("surface_depth_disable", {Bool(true)});
  EXPECT_EQ(Call("surface_get_depth_disable")->real, 1);
  const int32_t s = Make(8, 8);
  EXPECT_FALSE(Call("surface_has_depth", {Real(s)})->real != 0);
  EXPECT_EQ(Call("surface_get_texture_depth", {Real(s)})->i64, -1);
  Call("surface_depth_disable", {Bool(false)});
  const int32_t d = Make(8, 8);
  EXPECT_TRUE(Call("surface_has_depth", {Real(d)})->real != 0);
  EXPECT_EQ(ErrorOf("surface_has_depth", {Real(d + 1000)}), "surface_has_depth() - surface does not exist!");
}

TEST_F(SurfaceBuiltinsTest, TargetStackHoldsSeventeenAndFreeWaitsForTheReset) {
  const int32_t s = Make(8, 8);
  for (int i = 0; i < 17; ++i) ASSERT_EQ(Call("surface_set_target", {Real(s)})->real, 1) << i;
  EXPECT_EQ(ErrorOf("surface_set_target", {Real(s)}),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(Call("surface_get_target")->real, s);
  EXPECT_EQ(ErrorOf("surface_free", {Real(s)}),
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
  while (GR_Surface_StackDepth() > 0) Call("surface_reset_target");
  EXPECT_EQ(ErrorOf("surface_reset_target", {}),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
  EXPECT_EQ(Call("surface_get_target")->real, -1);
  Call("surface_free", {Real(s)});
  EXPECT_EQ(Call("surface_exists", {Real(s)})->real, 0);
  Call("surface_free", {Undef()});  // nothing to free, nothing said
}

TEST_F(SurfaceBuiltinsTest, OtherStagesBindWithoutAPush) {
  const int32_t a = Make(8, 8), b = Make(8, 8);
  ASSERT_EQ(Call("surface_set_target", {Real(a)})->real, 1);
  EXPECT_EQ(Call("surface_set_target_ext", {Real(1), Real(b)})->real, 1);
  EXPECT_EQ(GR_Surface_StackDepth(), 1);
  EXPECT_EQ(Call("surface_get_target_ext", {Real(1)})->real, b);
  EXPECT_EQ(Call("surface_get_target_ext", {Real(4)})->real, -1);
  EXPECT_EQ(Call("surface_get_target_ext", {Real(-1)})->real, -1);
  // The stage-0 reset restores every stage as it was before the push.
  ASSERT_EQ(Call("surface_reset_target")->real, 1);
  EXPECT_EQ(Call("surface_get_target_ext", {Real(1)})->real, -1);
}

// Compiled code's form: -1 for the depth means the surface's own, as the
// one-argument builtin does; another id is that surface's depth.
TEST_F(SurfaceBuiltinsTest, CompiledCodeSetsTheStageZeroTarget) {
  Call("surface_depth_disable", {Bool(false)});
  const int32_t a = Make(8, 8), b = Make(8, 8);
  ASSERT_TRUE(Surface_SetTarget(a, -1));
  EXPECT_EQ(GR_Surface_StackDepth(), 1);
  EXPECT_EQ(Call("surface_get_target")->real, a);
  EXPECT_EQ(Call("surface_get_target_depth")->real, a);
  ASSERT_TRUE(Surface_SetTarget(a, b));
  EXPECT_EQ(GR_Surface_StackDepth(), 2);
  EXPECT_EQ(Call("surface_get_target_depth")->real, b);
  EXPECT_EQ(ErrorOf("surface_reset_target", {}), "");
  EXPECT_EQ(Call("surface_get_target_depth")->real, a);
  EXPECT_EQ(ErrorOf("surface_reset_target", {}), "");
  EXPECT_EQ(Call("surface_get_target")->real, -1);
}

TEST_F(SurfaceBuiltinsTest, GetPixelReadsEachFormat) {
  const int32_t rgba = Make(4, 4);
  Fill(rgba, kSurfaceBuiltinRed, 0.5);
  Held ext = Call("surface_getpixel_ext", {Real(rgba), Real(1), Real(2)});
  const auto packed = uint32_t(ext->real);
  EXPECT_EQ(packed & 0xFFFFFF, 0x0000FFu);
  EXPECT_NEAR(double(packed >> 24), 128, 1);
  EXPECT_EQ(Call("surface_getpixel", {Real(rgba), Real(1), Real(2)})->real, kSurfaceBuiltinRed);  // alpha dropped
  EXPECT_EQ(Call("surface_getpixel", {Real(rgba), Real(4), Real(0)})->real, 0);     // outside

  const int32_t f32 = Make(4, 4, 10);
  Fill(f32, kSurfaceBuiltinRed, 1);
  EXPECT_EQ(Items(Call("surface_getpixel", {Real(f32), Real(0), Real(0)})), "1,0,0");
  EXPECT_EQ(Items(Call("surface_getpixel_ext", {Real(f32), Real(0), Real(0)})), "1,0,0,0");

  const int32_t r8 = Make(4, 4, 12);
  Fill(r8, kSurfaceBuiltinRed, 1);
  EXPECT_EQ(Call("surface_getpixel_ext", {Real(r8), Real(3), Real(3)})->real, 255);

  // A texture format no pixel value has is an error only once a pixel was
  // read: a point outside the surface reads nothing and gives 0.
  const int32_t odd = Make(4, 4);
  Texture* t = GR_Surface_GetDeviceTexture(odd);
  ASSERT_NE(t, nullptr);
  t->format = 8;
  const std::string inside = ErrorOf("surface_getpixel_ext", {Real(odd), Real(1), Real(1)});
  EXPECT_EQ(ErrorOf("surface_getpixel_ext", {Real(odd), Real(4), Real(0)}), "");
  EXPECT_EQ(ErrorOf("surface_getpixel", {Real(odd), Real(-1), Real(2)}), "");
  Held outside = Call("surface_getpixel_ext", {Real(odd), Real(0), Real(9)});
  t->format = 6;
  EXPECT_EQ(inside, "F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format surface_unknown");
  EXPECT_EQ(outside->real, 0);
}

TEST_F(SurfaceBuiltinsTest, SaveWritesAPngIntoABuffer) {
  const int32_t s = Make(6, 4);
  Fill(s, kSurfaceBuiltinGreen, 1);
  Call("surface_set_target", {Real(s)});
  GR_Draw_SetColour(0x0000FF);
  Call("draw_rectangle", {Real(0), Real(0), Real(2), Real(1), Real(0)});
  Call("surface_reset_target");
  const int32_t buffer = Buffer_Create(16, 1, 1);
  ASSERT_GE(buffer, 0);
  Call("surface_save_part", {Real(s), Ref(0x08000001, buffer), Real(0), Real(0), Real(4), Real(3)});
  IBuffer* b = Buffer_Get(buffer);
  int32_t w = 0, h = 0;
  uint8_t* png = PNG_Decode(IBuffer_Data(b), size_t(IBuffer_UsedSize(b)), &w, &h, 0);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(png[0], 255);                    // top-left red
  EXPECT_EQ(png[(2 * 4 + 3) * 4 + 1], 255);  // bottom-right green
  PNG_FreePixels(png);
  Buffer_Delete(buffer);

  // A part reaching past the surface has the size asked for; what lies
  // outside is transparent black, and a part wholly outside is all of it.
  const struct {
    int x, y, w, h;
    int px, py;     // a pixel of the PNG
    uint32_t rgba;  // its bytes, red first
  } parts[] = {
      {4, 2, 8, 3, 0, 0, 0xFF00FF00u},  // the surface's (4, 2): green
      {4, 2, 8, 3, 7, 2, 0},            // past the right and bottom edges
      {-3, -2, 4, 4, 3, 2, 0xFF0000FFu},  // the surface's (0, 0): red
      {-3, -2, 4, 4, 0, 0, 0},            // before the left and top edges
      {20, 20, 3, 2, 2, 1, 0},            // nothing of the surface
  };
  for (const auto& c : parts) {
    const int32_t into = Buffer_Create(16, 1, 1);
    ASSERT_GE(into, 0);
    Call("surface_save_part", {Real(s), Ref(0x08000001, into), Real(c.x), Real(c.y), Real(c.w), Real(c.h)});
    IBuffer* out = Buffer_Get(into);
    w = h = 0;
    uint8_t* part = PNG_Decode(IBuffer_Data(out), size_t(IBuffer_UsedSize(out)), &w, &h, 0);
    EXPECT_NE(part, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(w, c.w) << c.x << "," << c.y;
    EXPECT_EQ(h, c.h) << c.x << "," << c.y;
    if (part != nullptr && w == c.w && h == c.h) {
      const uint8_t* p = part + (size_t(c.py) * size_t(c.w) + size_t(c.px)) * 4;
      const uint32_t got = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
      EXPECT_EQ(got, c.rgba) << c.x << "," << c.y << " pixel " << c.px << "," << c.py;
      PNG_FreePixels(part);
    }
    Buffer_Delete(into);
  }

  const int32_t r8 = Make(4, 4, 12);
  EXPECT_EQ(ErrorOf("surface_save", {Real(r8), Str("x.png")}),
            "F_SurfaceSave: surface format is surface_r8unorm but must be surface_rgba8unorm");
  EXPECT_EQ(ErrorOf("surface_save", {Real(s + 1000), Str("x.png")}), "Trying to use non-existing surface.");
}

TEST_F(SurfaceBuiltinsTest, CopyReplacesPixelsAlphaIncluded) {
  const int32_t src = Make(4, 4), dest = Make(8, 8);
  Fill(src, kSurfaceBuiltinBlue, 0.25);
  Fill(dest, kSurfaceBuiltinGreen, 1);
  Call("surface_copy_part", {Real(dest), Real(2), Real(3), Real(src), Real(0), Real(0), Real(2), Real(2)});
  const auto inside = uint32_t(Call("surface_getpixel_ext", {Real(dest), Real(3), Real(4)})->real);
  EXPECT_EQ(inside & 0xFFFFFF, 0xFF0000u);
  EXPECT_NEAR(double(inside >> 24), 64, 1);
  EXPECT_EQ(uint32_t(Call("surface_getpixel_ext", {Real(dest), Real(4), Real(4)})->real), 0xFF00FF00u);
  EXPECT_EQ(ErrorOf("surface_copy", {Real(dest), Real(0), Real(0), Real(src + 1000)}),
            "Trying to use non-existing surface.");
}

// A copy draws into its destination as the stage-0 target and puts the target
// back: a source that is the current target (as the application surface is in
// a Draw event), a destination that already is, and a surface copied onto
// itself all give the source's pixels, read back from the destination.
TEST_F(SurfaceBuiltinsTest, CopyFromOrIntoTheCurrentTargetReadsTheSourcesPixels) {
  const auto pixelOf = [&](int32_t s, int x, int y) {
    return uint32_t(Call("surface_getpixel_ext", {Real(s), Real(x), Real(y)})->real);
  };
  const struct {
    const char* what;
    int32_t target;  // 0: none, 1: the source, 2: the destination
  } cases[] = {{"no target", 0}, {"the source is the target", 1}, {"the destination is the target", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t a = Make(4, 4), b = Make(8, 8);
    Fill(a, kSurfaceBuiltinRed, 1);
    Fill(b, kSurfaceBuiltinGreen, 1);
    if (c.target != 0) {
      ASSERT_EQ(Call("surface_set_target", {Real(c.target == 1 ? a : b)})->real, 1);
    }
    gfxtest::g_console.clear();
    g_ConsoleLogHook = gfxtest::CaptureConsole;
    Call("surface_copy", {Real(b), Real(2), Real(2), Real(a)});
    g_ConsoleLogHook = nullptr;
    EXPECT_EQ(gfxtest::g_console, "");
    EXPECT_EQ(GR_Surface_StackDepth(), c.target != 0 ? 1 : 0);
    EXPECT_EQ(GR_Surface_GetTarget(), c.target == 0 ? -1 : c.target == 1 ? a : b);
    if (c.target != 0) {
      ASSERT_EQ(Call("surface_reset_target")->real, 1);
    }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {5, 5}, {3, 4}}) {
      EXPECT_EQ(pixelOf(b, x, y), 0xFF0000FFu) << x << "," << y;
    }
    EXPECT_EQ(pixelOf(b, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixelOf(b, 6, 6), 0xFF00FF00u);
  }

  // Onto itself: the left half of s moved over its right half.
  const int32_t s = Make(8, 4);
  Fill(s, kSurfaceBuiltinGreen, 1);
  ASSERT_EQ(Call("surface_set_target", {Real(s)})->real, 1);
  Call("draw_set_colour", {Real(kSurfaceBuiltinRed)});
  Call("draw_rectangle", {Real(0), Real(0), Real(3), Real(3), Real(0)});
  ASSERT_EQ(Call("surface_reset_target")->real, 1);
  Call("surface_copy_part", {Real(s), Real(4), Real(0), Real(s), Real(0), Real(0), Real(4), Real(4)});
  EXPECT_EQ(pixelOf(s, 5, 1), 0xFF0000FFu);
  EXPECT_EQ(pixelOf(s, 1, 1), 0xFF0000FFu);

  // A copy takes a place on the target stack: on a full stack it is refused.
  const int32_t d = Make(4, 4);
  Fill(d, kSurfaceBuiltinGreen, 1);
  for (int i = 0; i < 17; ++i) ASSERT_EQ(Call("surface_set_target", {Real(s)})->real, 1) << i;
  EXPECT_EQ(ErrorOf("surface_copy", {Real(d), Real(0), Real(0), Real(s)}),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(GR_Surface_StackDepth(), 17);
}

// Each draw form on the back buffer: a probe inside where it should land and
// one just outside.
TEST_F(SurfaceBuiltinsTest, DrawFormsPlaceTheSurface) {
  const int32_t s = Make(10, 10);
  Fill(s, kSurfaceBuiltinRed, 1);
  struct Case {
    const char* name;
    std::vector<double> args;
    int inX, inY, outX, outY;
  };
  const Case cases[] = {
      {"draw_surface", {double(s), 20, 30}, 29, 39, 30, 30},
      {"draw_surface_ext", {double(s), 20, 30, 2, 1, 0, 0xFFFFFF, 1}, 39, 35, 40, 35},
      {"draw_surface_stretched", {double(s), 20, 30, 30, 5}, 49, 34, 50, 34},
      {"draw_surface_stretched_ext", {double(s), 20, 30, 5, 30, 0xFFFFFF, 1}, 24, 59, 25, 35},
      {"draw_surface_part", {double(s), 0, 0, 4, 4, 20, 30}, 23, 33, 24, 33},
      {"draw_surface_part_ext", {double(s), 0, 0, 4, 4, 20, 30, 2, 2, 0xFFFFFF, 1}, 27, 37, 28, 33},
      {"draw_surface_general", {double(s), 0, 0, 4, 4, 20, 30, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1},
       23, 33, 24, 33},
  };
  for (const Case& c : cases) {
    gfxtest::ResetDeviceForTest();
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    Call(c.name, std::move(args));
    EXPECT_GT(Channel(Pixel(c.inX, c.inY), 0), 250) << c.name;
    EXPECT_LT(Channel(Pixel(c.outX, c.outY), 0), 5) << c.name;
  }
  EXPECT_EQ(ErrorOf("draw_surface", {Real(s + 1000), Real(0), Real(0)}), "Trying to use non-existing surface.");
  EXPECT_EQ(ErrorOf("draw_surface_part", {Real(s + 1000), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)}),
            "Trying to use non-existing surface.");
  // No room is running: tiling has nothing to cover and says nothing.
  EXPECT_EQ(ErrorOf("draw_surface_tiled", {Real(s + 1000), Real(0), Real(0)}), "");
}

}  // namespace
