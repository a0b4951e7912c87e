// Spatial gains of a source: distance models, cone, minimum gain, panning steps,
// doppler; and fading gains.
#include <cmath>
#include <limits>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/audio_gain.h"

using namespace audiotest;

namespace {

class SpatialTest : public AudioContextTest {
 protected:
  // Gains of a relative source at (x, y, z) after the setup function ran on it.
  template <class Setup>
  std::vector<float> Gains(float x, float y, float z, Setup setup) {
    int32_t s = NewSource();
    qkalSourcei(s, al::kSourceRelative, 1);
    qkalSource3f(s, al::kPosition, x, y, z);
    setup(Source(s));
    std::vector<float> out(10);
    Source(s)->ComputeGains(context, device, out.data(), true, 1.0f);
    return out;
  }
  // The distance gain alone: a source straight ahead, both channels, one over the table.
  float Distance(int32_t model, float r, float m, float dist) {
    std::vector<float> g = Gains(0, 0, -dist, [&](ALsource* s) {
      s->distanceModel = model;
      s->referenceDistance = r;
      s->maxDistance = m;
      s->nonSpatial = true;  // the gain before panning
    });
    return g[0];
  }
};

struct DistanceRow {
  int32_t model;
  float r, m, dist, expected;
};

TEST_F(SpatialTest, DistanceModelsGiveTheirGains) {
  const std::vector<DistanceRow> rows = {
      {al::kInverseDistanceClamped, 1, 100, 0.5f, 1.0f},  {al::kInverseDistanceClamped, 1, 100, 4, 0.25f},
      {al::kInverseDistanceClamped, 1, 100, 400, 0.01f},  {al::kInverseDistance, 1, 100, 0.5f, 2.0f},
      {al::kLinearDistance, 1, 10, 0.5f, 1.0555556f},    {al::kLinearDistance, 1, 10, 20, 0.0f},
      {al::kLinearDistanceClamped, 1, 10, 0.5f, 1.0f},   {al::kExponentDistance, 0, 10, 5, 1.0f},
      {al::kExponentDistance, 1, 10, 4, 0.25f},          {al::kExponentDistanceClamped, 1, 2, 4, 0.5f},
      {al::kInverseDistanceFaded, 1, 10, 10, 0.0f},       {al::kInverseDistanceFaded, 1, 10, 1, 1.0f},
      {al::kExponentDistanceFaded, 1, 10, 1, 1.0f},       {0, 1, 10, 50, 1.0f},
  };
  for (const DistanceRow& row : rows)
    EXPECT_NEAR(Distance(row.model, row.r, row.m, row.dist), row.expected, 1e-5)
        << std::hex << row.model << std::dec << " r " << row.r << " m " << row.m << " dist " << row.dist;
}

TEST_F(SpatialTest, MinimumGainIsAFloorAndListenerGainScales) {
  context->listenerGain = 0.5f;
  std::vector<float> g = Gains(0, 0, -10, [](ALsource* s) {
    s->nonSpatial = true;
    s->minGain = 0.3f;
  });
  EXPECT_FLOAT_EQ(g[0], 0.15f);  // inverse clamped at 10 gives 0.1, raised to 0.3
}

// A script can place a sound at infinity or at not-a-number: it has no direction
// and is heard evenly on both sides, with finite gains.
TEST_F(SpatialTest, PositionsWithoutADirectionPanToTheCentre) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float rows[][3] = {{inf, 0, 0}, {-inf, 0, inf}, {0, 0, -inf}, {nan, 0, 0}, {0, nan, nan}};
  for (const auto& at : rows) {
    std::vector<float> g = Gains(at[0], at[1], at[2], [](ALsource*) {});
    EXPECT_TRUE(std::isfinite(g[0]) && std::isfinite(g[1])) << at[0] << " " << at[1] << " " << at[2];
    EXPECT_EQ(g[0], g[1]) << at[0] << " " << at[1] << " " << at[2];
  }
}

TEST_F(SpatialTest, ConeGainFollowsTheAngleToTheListener) {
  const std::pair<float, float> rows[] = {{0, 1.0f}, {60, 0.6f}, {120, 0.2f}};
  for (auto [angle, expected] : rows) {
    float rad = angle * 3.14159265f / 180.0f;
    // The source sits 5 ahead of the listener, pointing back towards it, turned by angle.
    std::vector<float> g = Gains(0, 0, -1, [&](ALsource* s) {
      s->nonSpatial = true;
      s->coneInnerAngle = 30;
      s->coneOuterAngle = 90;
      s->coneOuterGain = 0.2f;
      s->direction[0] = std::sin(rad);
      s->direction[2] = std::cos(rad);
    });
    EXPECT_NEAR(g[0], expected, 1e-5) << angle;
  }
}

TEST_F(SpatialTest, PanningStepsAroundTheListener) {
  struct Row {
    float x, z, left, right;
  } rows[] = {
      {0, -5, 0.70710677f, 0.70710677f},  // ahead: step 0
      {5, 0, 0.0f, 1.0f},                 // right: step 128
      {-5, 0, 1.0f, 0.0f},                // left: step 384
      {0, 5, 0.70710677f, 0.70710677f},   // behind: step 256, the wrap-around pair
  };
  for (const Row& row : rows) {
    std::vector<float> g = Gains(row.x, 0, row.z, [](ALsource*) {});
    float a = 1.0f / 5.0f;  // inverse clamped distance gain at 5
    EXPECT_NEAR(g[0], row.left * a, 1e-4) << row.x << "," << row.z;
    EXPECT_NEAR(g[1], row.right * a, 1e-4) << row.x << "," << row.z;
  }
  // Inside the reference distance the sound spreads: h = 0.5 at 0.5 to the right.
  std::vector<float> near = Gains(0.5f, 0, 0, [](ALsource*) {});
  EXPECT_NEAR(near[0], 0.5f / std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(near[1], 0.5f + 0.5f / std::sqrt(2.0f), 1e-5);
  std::vector<float> at = Gains(0, 0, 0, [](ALsource*) {});
  EXPECT_FLOAT_EQ(at[0], 1.0f / std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(at[1], 1.0f / std::sqrt(2.0f));
}

TEST_F(SpatialTest, DopplerPitchFactor) {
  std::vector<float> towards = Gains(0, 0, -10, [](ALsource* s) { s->velocity[2] = 10; });
  EXPECT_FLOAT_EQ(towards[9], 343.3f / 333.3f);
  std::vector<float> off = Gains(0, 0, -10, [](ALsource* s) {
    s->velocity[2] = 10;
    s->dopplerFactor = 0;
  });
  EXPECT_EQ(off[9], 1.0f);
  context->listenerVelocity[2] = 343.3f;  // the listener moves away at the speed of sound
  std::vector<float> away = Gains(0, 0, -10, [](ALsource* s) { s->relative = false; });
  EXPECT_NEAR(away[9], 1.0f / 343.3f, 1e-6);
}

int64_t g_FakeNow = 0;

TEST(AudioGainFade, FadesLinearlyAndLeavesTheListWhenDone) {
  AudioGain_SetClock([] { return g_FakeNow; });
  g_FakeNow = 1'000'000'000;
  AudioGain gain(1.0f);
  gain.Set(500, 0.0f);
  EXPECT_TRUE(AudioGain_IsFading(&gain));
  g_FakeNow += 250'000'000;
  AudioGain_UpdateFades();
  EXPECT_FLOAT_EQ(gain.Get(), 0.5f);
  g_FakeNow += 250'000'000;
  AudioGain_UpdateFades();
  EXPECT_EQ(gain.Get(), 0.0f);
  EXPECT_FALSE(AudioGain_IsFading(&gain));
  gain.Set(1000, 1.0f);
  gain.Set(0, 0.7f);  // stops the fade at once
  EXPECT_FALSE(AudioGain_IsFading(&gain));
  EXPECT_FLOAT_EQ(gain.Get(), 0.7f);
  AudioGain_SetClock(nullptr);
}

}  // namespace
