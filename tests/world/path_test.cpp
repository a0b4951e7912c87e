// Path sampling: straight and smooth, open and closed, by relative position along
// the arc length, with the degenerate paths and the table's naming rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/script/code_error.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/world/path.h"

namespace {

struct Sample {
  float t, x, y, speed;
};

struct PathCase {
  const char* name;
  int32_t kind;
  bool closed;
  int32_t precision;
  std::vector<CPathPoint> points;
  int32_t computed;  // computed point count
  float length;
  std::vector<Sample> samples;
};

const float kDiag = std::sqrt(2.0f) * 100.0f;
const float kCurve = std::sqrt(87.5f * 87.5f + 12.5f * 12.5f);

TEST(PathSampling, PositionAlongTheArcLength) {
  const std::vector<CPathPoint> corner = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}};
  const std::vector<CPathPoint> square = {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}};
  const PathCase cases[] = {
      {"straight open",
       PATH_KIND_STRAIGHT, false, 4, corner, 3, 200,
       {{0, 0, 0, 100}, {0.25f, 50, 0, 100}, {0.5f, 100, 0, 100}, {0.75f, 100, 50, 100}, {1, 100, 100, 100},
        {-1, 0, 0, 100}, {2, 100, 100, 100}}},
      {"straight closed returns to the first point",
       PATH_KIND_STRAIGHT, true, 4, corner, 4, 200 + kDiag,
       {{0.5f, 100, (200 + kDiag) / 2 - 100, 100}, {1, 0, 0, 100}}},
      {"speed factors are interpolated",
       PATH_KIND_STRAIGHT, false, 4, {{0, 0, 100}, {100, 0, 50}}, 2, 100,
       {{0.5f, 50, 0, 75}, {0.9f, 90, 0, 55}}},
      // Open smooth: the first point, one curve point per corner at depth 1, the last point.
      {"smooth open",
       PATH_KIND_SMOOTH, false, 1, corner, 3, 2 * kCurve,
       {{0, 0, 0, 100}, {0.5f, 87.5f, 12.5f, 100}, {1, 100, 100, 100}}},
      {"smooth open of two points is the segment",
       PATH_KIND_SMOOTH, false, 4, {{0, 0, 100}, {40, 30, 100}}, 2, 50,
       {{0.5f, 20, 15, 100}}},
      // Closed smooth: one curve point per corner, then the first of them again.
      {"smooth closed",
       PATH_KIND_SMOOTH, true, 1, square, 5, 300,
       {{0, 87.5f, 12.5f, 100}, {0.125f, 87.5f, 50, 100}, {0.25f, 87.5f, 87.5f, 100},
        {0.5f, 12.5f, 87.5f, 100}, {1, 87.5f, 12.5f, 100}}},
      // Precision 0 makes no curve points: a closed smooth path has none at all.
      {"smooth closed at precision 0 is empty",
       PATH_KIND_SMOOTH, true, 0, square, 0, 0, {{0.5f, 0, 0, 100}}},
      {"smooth open at precision 0 keeps its ends",
       PATH_KIND_SMOOTH, false, 0, corner, 2, kDiag, {{0.5f, 50, 50, 100}}},
      {"empty path", PATH_KIND_STRAIGHT, false, 4, {}, 0, 0, {{0.5f, 0, 0, 100}}},
      {"single point", PATH_KIND_STRAIGHT, false, 4, {{5, 6, 30}}, 1, 0, {{0, 5, 6, 30}, {0.7f, 5, 6, 30}}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPath path;
    path.LoadFromChunk(c.kind, c.closed, c.precision, c.points.data(), int32_t(c.points.size()));
    EXPECT_EQ(path.ComputedCount(), c.computed);
    EXPECT_NEAR(path.GetLength(), c.length, 1e-3);
    for (const Sample& s : c.samples) {
      SCOPED_TRACE(s.t);
      float x, y, speed;
      path.GetPosition(s.t, &x, &y, &speed);
      EXPECT_NEAR(x, s.x, 1e-3);
      EXPECT_NEAR(y, s.y, 1e-3);
      EXPECT_NEAR(speed, s.speed, 1e-3);
    }
  }
}

TEST(PathSampling, EditsRecomputeBeforeTheyReturn) {
  CPath path;  // new paths are closed and straight
  path.AddPoint(0, 0, 100);
  path.AddPoint(100, 0, 100);
  path.AddPoint(100, 100, 100);
  ASSERT_EQ(path.ComputedCount(), 4);
  EXPECT_EQ(path.ComputedPoint(3).x, 0);
  EXPECT_EQ(path.ComputedPoint(3).y, 0);

  path.SetClosed(false);
  EXPECT_FLOAT_EQ(path.GetLength(), 200);
  path.ChangePoint(2, 100, 50, 100);
  EXPECT_FLOAT_EQ(path.GetLength(), 150);
  path.Reverse();
  EXPECT_FLOAT_EQ(path.GetX(0), 100);
  EXPECT_FLOAT_EQ(path.GetY(0), 50);
  path.DeletePoint(0);
  EXPECT_FLOAT_EQ(path.GetLength(), 100);

  // Out-of-range edits are ignored; settings outside their range are brought in.
  path.InsertPoint(5, 1, 1, 1);
  path.ChangePoint(-1, 1, 1, 1);
  EXPECT_EQ(path.GetNumber(), 2);
  const CPathPoint none = path.GetPoint(-1);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.speed, 1);
  path.SetPrecision(20);
  EXPECT_EQ(path.GetPrecision(), kPathMaxPrecision);
  path.SetKind(5);
  EXPECT_EQ(path.GetKind(), PATH_KIND_STRAIGHT);
}

TEST(PathSampling, TransformsTurnAboutTheCentreOfTheBox) {
  CPath path;
  path.SetClosed(false);
  path.AddPoint(0, 0, 100);
  path.AddPoint(100, 0, 100);
  path.AddPoint(100, 50, 100);
  path.Rotate(90);  // centre (50, 25): (0, 0) goes to (25, 75)
  EXPECT_NEAR(path.GetPoint(0).x, 25, 1e-3);
  EXPECT_NEAR(path.GetPoint(0).y, 75, 1e-3);
  path.Rotate(-90);
  path.Mirror();
  EXPECT_NEAR(path.GetPoint(0).x, 100, 1e-3);
  path.Flip();
  EXPECT_NEAR(path.GetPoint(2).y, 0, 1e-3);
  path.Rescale(2, 1);
  EXPECT_NEAR(path.GetPoint(0).x, 150, 1e-3);
  EXPECT_NEAR(path.GetPoint(1).x, -50, 1e-3);
  path.Shift(10, 20);
  EXPECT_NEAR(path.GetPoint(1).x, -40, 1e-3);
  EXPECT_NEAR(path.GetPoint(1).y, 70, 1e-3);
}

TEST(PathTable, AddedPathsAreNamedByTheirSlot) {
  Path_FreeAll();
  const int32_t first = Path_Add();
  const int32_t second = Path_Add();
  EXPECT_EQ(std::string(Path_GetName(second)), "__newpath" + std::to_string(second));
  EXPECT_EQ(Path_Find(Path_GetName(second)), second);
  Path_Get(first)->AddPoint(3, 4, 100);

  ASSERT_TRUE(Path_Delete(first));
  EXPECT_STREQ(Path_GetName(first), "<undefined>");
  EXPECT_EQ(Path_Duplicate(first), -1);

  // Assigning into the deleted slot fills it again with a copy.
  Path_Get(second)->AddPoint(7, 8, 100);
  ASSERT_TRUE(Path_Assign(first, second));
  EXPECT_EQ(Path_Get(first)->GetPoint(0).x, 7);
  EXPECT_EQ(Path_CountExisting(), 2);

  // A path assigned to itself is refused with an error and stays as it was.
  g_CodeErrorSwallow = true;
  g_CodeErrorFlag = false;
  EXPECT_FALSE(Path_Assign(second, second));
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorSwallow = false;
  g_CodeErrorFlag = false;
  EXPECT_EQ(Path_Get(second)->GetNumber(), 1);
  Path_FreeAll();
}

TEST(PathTable, DamagedRecordsMakeNoMoreThanTheChunkHolds) {
  // A record named by every slot (read as trusted: N copies of its P points),
  // and a smooth path deeper than a path can be set to over far-apart points
  // (split into as many points as the coordinates allow halvings).
  constexpr uint32_t N = 1024, P = 1024;
  const struct {
    const char* name;
    uint32_t slots, points;
    int32_t kind, precision;
    float spread;
  } cases[] = {{"one record named by every slot", N, P, 0, 4, 10.0f},
               {"a subdivision depth of 24 over far-apart points", 1, 3, 1, 24, 1e7f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Path_FreeAll();
    std::vector<uint8_t> block;
    auto u32 = [&](uint32_t v) {
      block.insert(block.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    auto f32 = [&](float v) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      u32(u);
    };
    u32(c.slots);
    const uint32_t record = 4 + 4 * c.slots + 4;
    for (uint32_t i = 0; i < c.slots; ++i) u32(record);
    u32(0);  // padding, so the record offset is not 0
    for (uint32_t v : {0u, uint32_t(c.kind), 0u, uint32_t(c.precision), c.points}) u32(v);
    for (uint32_t k = 0; k < c.points; ++k) {
      f32(float(k) * c.spread);
      f32(float(k % 2) * c.spread);
      f32(100.0f);
    }
    const int64_t before = MemoryManager::GetBytesInUse();
    ASSERT_TRUE(PATH_Load(block.data(), uint32_t(block.size()), block.data()));
    const int64_t used = MemoryManager::GetBytesInUse() - before;
    int64_t points = 0;
    for (int32_t i = 0; i < Path_Count(); ++i) points += Path_Exists(i) ? Path_Get(i)->GetNumber() : 0;
    EXPECT_LE(points, 2 * int64_t(block.size()) / 12);
    EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
  }
  Path_FreeAll();
}

}  // namespace
