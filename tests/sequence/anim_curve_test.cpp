#include "runtime/sequence/anim_curve.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "runtime/sequence/anim_curve_manager.h"
#include "support/capture_console.h"

namespace {

struct Pt {
  float x, y, inX = 0, inY = 0, outX = 0, outY = 0;
};

CAnimCurveChannel* MakeChannel(int32_t type, int32_t iterations, const std::vector<Pt>& pts) {
  auto* c = new CAnimCurveChannel();
  c->type = type;
  c->iterations = iterations;
  for (const Pt& p : pts) {
    auto* point = new CCurvePoint();
    point->posx = p.x;
    point->value = p.y;
    point->inX = p.inX;
    point->inY = p.inY;
    point->outX = p.outX;
    point->outY = p.outY;
    c->AddPoint(point);
  }
  return c;
}

}  // namespace

TEST(AnimCurveChannel, EvaluatesEveryKindAgainstHandWorkedValues) {
  const struct {
    const char* what;
    int32_t type, iterations;
    std::vector<Pt> points;
    float at, expected;
  } cases[] = {
      {"linear inside", kCurveLinear, 16, {{0, 0}, {1, 10}}, 0.25f, 2.5f},
      {"linear before the start clamps to 0", kCurveLinear, 16, {{0, 0}, {1, 10}}, -5, 0},
      {"linear past the end clamps to 1", kCurveLinear, 16, {{0, 0}, {1, 10}}, 7, 10},
      {"linear, three points, second segment", kCurveLinear, 16, {{0, 0}, {0.5f, 10}, {1, 4}}, 0.75f, 7},
      {"linear, two samples at one x give the first", kCurveLinear, 16, {{0, 1}, {0.5f, 3}, {0.5f, 9}}, 0.5f, 3},
      // With all handles 0 the end point weighs 3u^2 - 2u^3: at u = 0.5, y = 5.
      {"bezier with flat handles, middle", kCurveBezier, 1, {{0, 0}, {1, 10}}, 0.5f, 5},
      // Out handle (0.1, 5) and in handle (-0.1, 0): control points (0.3, 15) and
      // (2.7, 30) after the sampler's scaling; at u = 0.5 the sample is
      // x = (0.3 + 0 + 2.7 + 1) / 8 = 0.5, y = (15 + 0 + 30 + 10) / 8 = 6.875.
      {"bezier with handles, sample", kCurveBezier, 1, {{0, 0, 0, 0, 0.1f, 5}, {1, 10, -0.1f, 0, 0, 0}}, 0.5f, 6.875f},
      {"bezier with handles, between samples", kCurveBezier, 1, {{0, 0, 0, 0, 0.1f, 5}, {1, 10, -0.1f, 0, 0, 0}},
       0.75f, 8.4375f},
      // Catmull-rom through a straight line stays on it.
      {"catmull-rom on a line", kCurveCatmullRom, 8, {{0, 0}, {0.5f, 5}, {1, 10}}, 0.3f, 3},
      {"one point: its value", kCurveLinear, 16, {{0.5f, 4}}, 0.9f, 4},
      {"no points: 0", kCurveLinear, 16, {}, 0.5f, 0},
  };
  for (const auto& c : cases) {
    CAnimCurveChannel* ch = MakeChannel(c.type, c.iterations, c.points);
    EXPECT_NEAR(ch->Evaluate(c.at), c.expected, 1e-4f) << c.what;
    delete ch;
  }
}

TEST(AnimCurveChannel, SampleCountsAndEndsOfCurvedKinds) {
  const struct {
    int32_t type, iterations;
    size_t points, samples;
  } cases[] = {
      {kCurveCatmullRom, 16, 4, 3 * 16 + 1}, {kCurveCatmullRom, 5, 2, 5 + 1}, {kCurveCatmullRom, 0, 3, 1},
      {kCurveBezier, 16, 4, 3 * 32 + 1},     {kCurveBezier, 3, 2, 6 + 1},     {kCurveBezier, 0, 3, 1},
      {kCurveLinear, 16, 3, 3},
  };
  for (const auto& c : cases) {
    std::vector<Pt> pts;
    for (size_t i = 0; i < c.points; ++i)
      pts.push_back({float(i) / float(c.points - 1), float((i * 7) % 5) * 3.0f - 2.0f});
    CAnimCurveChannel* ch = MakeChannel(c.type, c.iterations, pts);
    const std::vector<AnimCurveSample>& s = ch->GetSamples();
    ASSERT_EQ(s.size(), c.samples) << "type " << c.type << " iterations " << c.iterations;
    EXPECT_EQ(s.back().x, pts.back().x);
    EXPECT_EQ(s.back().y, pts.back().y);
    if (c.iterations > 0) {
      EXPECT_NEAR(s.front().x, pts.front().x, 1e-5f);
      EXPECT_NEAR(s.front().y, pts.front().y, 1e-4f);
    }
    if (c.type == kCurveCatmullRom) {
      // No sample's x goes backwards or past the next point.
      for (size_t i = 1; i < s.size(); ++i) EXPECT_GE(s[i].x, s[i - 1].x) << i;
    }
    delete ch;
  }
}

TEST(AnimCurveChannel, CatmullRomKnotStepOfEqualNeighbours) {
  // Equal neighbouring points give a knot step of 0.1 instead of 0, so the
  // sampler divides by no zero: every sample is finite and on the flat value.
  CAnimCurveChannel* ch = MakeChannel(kCurveCatmullRom, 4, {{0, 2}, {0, 2}, {1, 2}});
  for (const AnimCurveSample& s : ch->GetSamples()) {
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
    EXPECT_NEAR(s.y, 2, 1e-5f);
  }
  delete ch;
}

TEST(AnimCurveChannel, CurvedKindWithOnePointSaysSoAtEveryEvaluation) {
  CaptureConsole console;
  CAnimCurveChannel* ch = MakeChannel(kCurveBezier, 4, {{0, 3}});
  ch->Evaluate(0.5f);
  ch->Evaluate(0.5f);
  EXPECT_EQ(console.calls.size(), 2u);
  EXPECT_NE(console.text.find("minimum of 2 points"), std::string::npos);
  delete ch;
}

TEST(AnimCurveChannel, MovingAPointRebuildsOnlyWhenSomethingChanged) {
  CAnimCurveChannel* ch = MakeChannel(kCurveLinear, 16, {{0, 0}, {1, 10}});
  EXPECT_FLOAT_EQ(ch->Evaluate(0.5f), 5);
  EXPECT_FALSE(ch->NeedsRebuild());
  ch->points[1]->value = 20;
  ch->points[1]->SetDirty();
  EXPECT_FLOAT_EQ(ch->Evaluate(0.5f), 10);
  // A change elsewhere advances the counter but leaves this channel's samples.
  const AnimCurveSample* before = ch->GetSamples().data();
  CCurvePoint unrelated;
  unrelated.SetDirty();
  EXPECT_FALSE(ch->NeedsRebuild());
  EXPECT_EQ(ch->GetSamples().data(), before);
  delete ch;
}

TEST(AnimCurveManager, CreatesInTheLowestEmptySlotAndDoublesWhenFull) {
  AnimCurveManager::Reset();
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(AnimCurveManager::CreateCurve()->id, i);
  EXPECT_EQ(AnimCurveManager::Capacity(), 4);
  CAnimCurve* fifth = AnimCurveManager::CreateCurve();
  EXPECT_EQ(fifth->id, 4);
  EXPECT_EQ(AnimCurveManager::Capacity(), 8);
  AnimCurveManager::DestroyCurve(AnimCurveManager::GetCurve(1));
  EXPECT_FALSE(AnimCurveManager::CurveExists(1));
  EXPECT_EQ(AnimCurveManager::CreateCurve()->id, 1);
  // An unlisted curve is not the table's to destroy.
  CAnimCurve loose;
  AnimCurveManager::DestroyCurve(&loose);
  EXPECT_EQ(AnimCurveManager::UsedCount(), 5);
  for (int32_t id : {-1, 8, 100}) EXPECT_EQ(AnimCurveManager::GetCurve(id), nullptr) << id;
  AnimCurveManager::Reset();
}

TEST(AnimCurveChannel, HugeIterationCountsAreBoundedNotOverflowed) {
  // Iterations come from data files: the largest count must neither overflow
  // the per-segment count nor ask for billions of samples.
  for (int32_t type : {kCurveCatmullRom, kCurveBezier}) {
    CAnimCurveChannel* ch = MakeChannel(type, INT32_MAX, {{0, 0}, {0.5f, 5}, {1, 10}});
    const size_t count = ch->GetSamples().size();
    EXPECT_GT(count, 2u) << type;
    EXPECT_LE(count, size_t(1 << 20) + 1) << type;
    EXPECT_NEAR(ch->Evaluate(0.25f), 2.5f, 1e-3f) << type;
    delete ch;
  }
}
