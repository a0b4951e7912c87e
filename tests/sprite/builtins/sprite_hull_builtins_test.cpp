// sprite_get_convex_hull: hulls of frames with known outlines, the reduction to
// a number of points, and the empty answers for what has no pixels.
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/sprite/builtins/sprite_hull_builtins.h"
#include "runtime/sprite/sprite.h"

using namespace builtin_test;

namespace {

constexpr uint32_t kOn = 0xFF000000u;

// A bitmap from rows of '#' (opaque) and '.' (clear).
CBitmap32 Picture(const std::vector<std::string>& rows) {
  std::vector<uint32_t> pixels;
  for (const std::string& r : rows) {
    for (char c : r) pixels.push_back(c == '#' ? kOn : 0u);
  }
  return CBitmap32(pixels.data(), int32_t(rows[0].size()), int32_t(rows.size()), false, false, true);
}

TEST(SpriteHull, OutlinesOfKnownShapes) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    int32_t originX, maxPoints;
    std::vector<float> hull;
  } cases[] = {
      {"clear frame", {"...", "..."}, 0, -1, {}},
      {"one pixel", {"...", ".#."}, 0, -1, {1, 1}},
      {"one pixel, origin 1", {"...", ".#."}, 1, -1, {0, 1}},
      // The pivot is the lowest row's rightmost pixel; the walk turns left.
      {"solid rectangle", {"####", "####", "####"}, 0, -1, {3, 2, 3, 0, 0, 0, 0, 2}},
      {"triangle", {"#...", "##..", "###.", "####"}, 0, -1, {3, 3, 0, 0, 0, 3}},
      // The shortest edge (3,2)-(3,0) is merged into its midpoint.
      {"rectangle to 3 points", {"####", "####", "####"}, 0, 3, {3, 1, 0, 0, 0, 2}},
      {"rectangle, no limit (0)", {"####", "####", "####"}, 0, 0, {3, 2, 3, 0, 0, 0, 0, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpriteHull_Compute(Picture(c.rows), c.originX, 0, c.maxPoints), c.hull) << c.what;
  }
}

TEST(SpriteHull, BuiltinAnswersAnArrayAlways) {
  SetUpBuiltins();
  Sprite_Init();
  const int32_t index = Sprite_New(nullptr);
  const CBitmap32 square = Picture({"##", "##"});
  Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(square.Pixels()), 2, 2, 1, true, false,
                                    false, 0, 0, true);
  const RValue sprite = Ref(kRefTagSprite, index);
  EXPECT_EQ(Items(Call("sprite_get_convex_hull", {RValue(sprite)})), "1,1,1,0,0,0,0,1");
  // Undefined arguments take the defaults.
  EXPECT_EQ(Items(Call("sprite_get_convex_hull", {RValue(sprite), Undef(), Undef()})), "1,1,1,0,0,0,0,1");
  for (const std::vector<double>& args : {std::vector<double>{99}, {double(index), -1, 1}, {double(index), -1, -1}}) {
    std::vector<RValue> values;
    for (double a : args) values.push_back(Real(a));
    Held hull = Call("sprite_get_convex_hull", values);
    EXPECT_EQ(RValue_Kind(&hull.v), uint32_t(VALUE_ARRAY)) << args.size();
    EXPECT_EQ(Items(hull), "") << args.size();
  }
  EXPECT_EQ(ErrorOf("sprite_get_convex_hull", {}), "sprite_get_convex_hull takes 1,2 or 3 parameters, called with 0\n");
  Sprite_Init();
}

}  // namespace
