// Point and rectangle tests against rectangles, triangles and circles: which
// edges count as inside, the corner and crossing rules of two rectangles, and
// the separating axes of a rectangle and a triangle (touching counts as apart).
#include <vector>

#include "builtin_test_support.h"

using namespace builtin_test;

namespace {

class GeometryTestBuiltins : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBuiltins(); }
};

TEST_F(GeometryTestBuiltins, PointsAndRectanglesAgainstEachShape) {
  const struct {
    const char* name;
    std::vector<double> args;
    double expected;
  } cases[] = {
      // The rectangle's edges are inside; corners given right to left hold nothing.
      {"point_in_rectangle", {10, 5, 0, 0, 10, 10}, 1},
      {"point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0},
      // Triangle (0,0) (10,0) (0,10): its first corner and the edges from it are
      // inside, the other corners and the edge between them are not.
      {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
      {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0},
      {"point_in_triangle", {0, 10, 0, 0, 10, 0, 0, 10}, 0},
      {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
      {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
      {"point_in_triangle", {1, 1, 0, 0, 10, 0, 20, 0}, 0},  // a flat triangle holds nothing
      {"point_in_circle", {3, 4, 0, 0, 5}, 1},
      {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
      // Rectangles: inside, touching along an edge, a cross with no corner inside
      // the other, apart, and corners given in either order.
      {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
      {"rectangle_in_rectangle", {0, 0, 10, 10, 10, 0, 20, 10}, 2},
      {"rectangle_in_rectangle", {4, 0, 6, 20, 0, 8, 20, 12}, 2},
      {"rectangle_in_rectangle", {0, 0, 5, 5, 6, 6, 9, 9}, 0},
      {"rectangle_in_rectangle", {9, 9, 2, 2, 0, 0, 10, 10}, 1},
      // Triangle (0,0) (100,0) (0,100): wholly inside, partly inside, holding the
      // triangle, and a box beyond the long edge that meets it only at a point.
      {"rectangle_in_triangle", {10, 10, 20, 20, 0, 0, 100, 0, 0, 100}, 1},
      {"rectangle_in_triangle", {40, 40, 70, 70, 0, 0, 100, 0, 0, 100}, 2},
      {"rectangle_in_triangle", {-10, -10, 110, 110, 0, 0, 100, 0, 0, 100}, 2},
      {"rectangle_in_triangle", {50, 50, 60, 60, 0, 0, 100, 0, 0, 100}, 0},
      {"rectangle_in_triangle", {-50, 20, -10, 30, 0, 0, 100, 0, 0, 100}, 0},
      // Circle: wholly inside, around a small circle, apart.
      {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
      {"rectangle_in_circle", {-10, -10, 10, 10, 0, 0, 2}, 2},
      {"rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}, 0},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double d : c.args) args.push_back(Real(d));
    Held r = Call(c.name, args);
    EXPECT_EQ(RValue_Kind(r.get()), uint32_t(VALUE_REAL)) << c.name << " case " << (&c - cases);
    EXPECT_EQ(r.v.real, c.expected) << c.name << " case " << (&c - cases);
  }
}

}  // namespace
