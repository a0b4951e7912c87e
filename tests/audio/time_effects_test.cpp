// The delay, the reverb and the compressor: echoes where and how loud they should
// be, a delay-time change heard as a glide, the reverb's first reflection at its
// shortest comb and its tails across device changes, and the compressor's settled
// reduction, its ratio and threshold limits and its envelope while bypassed; and
// every effect that keeps samples recovering from one that is no number.
#include <cmath>
#include <limits>

#include "audio_fixture.h"
#include "runtime/audio/effects/compressor_effect.h"
#include "runtime/audio/effects/delay_effect.h"
#include "runtime/audio/effects/reverb_effect.h"

using namespace audiotest;

namespace {

const AudioDeviceProperties kMono{48000, 1};

std::shared_ptr<AudioEffect> Make(uint32_t kind, std::vector<double> values,
                                  const AudioDeviceProperties& device = kMono) {
  return AudioEffect_Create(kind, values.data(), &device);
}

std::vector<float> ImpulseThrough(AudioEffect& effect, int frames, float height = 1.0f) {
  std::vector<float> block(size_t(frames), 0.0f);
  block[0] = height;
  effect.Process(block.data(), 1, frames);
  return block;
}

// Frames holding a non-zero sample, with their values.
std::vector<std::pair<int, float>> Echoes(const std::vector<float>& block) {
  std::vector<std::pair<int, float>> out;
  for (size_t i = 0; i < block.size(); ++i)
    if (block[i] != 0.0f) out.push_back({int(i), block[i]});
  return out;
}

TEST(DelayEffectTest, EchoesFollowTimeFeedbackAndMix) {
  struct Row {
    const char* name;
    double time, feedback, mix;
    std::vector<std::pair<int, float>> echoes;
  };
  // A time of t repeats the input t x 48000 + 1 frames later (1/128 s: 375 frames,
  // a time the single-precision ramp holds exactly).
  const Row rows[] = {
      {"one echo", 1.0 / 128, 0, 1, {{376, 1.0f}}},
      {"repeats without decay", 1.0 / 128, 1, 1, {{376, 1.0f}, {752, 1.0f}, {1128, 1.0f}}},
      {"half feedback halves each repeat", 1.0 / 128, 0.5, 1, {{376, 1.0f}, {752, 0.5f}, {1128, 0.25f}}},
      {"half mix keeps half the dry", 1.0 / 128, 0, 0.5, {{0, 0.5f}, {376, 0.5f}}},
      {"time 0 is one frame late", 0, 0, 1, {{1, 1.0f}}},
  };
  for (const Row& r : rows) {
    auto delay = Make(DelayEffectKind, {0, r.time, r.feedback, r.mix});
    EXPECT_EQ(Echoes(ImpulseThrough(*delay, 1500)), r.echoes) << r.name;
  }
}

TEST(DelayEffectTest, RingHoldsFiveSecondsAndReadsThemBehind) {
  auto delay = Make(DelayEffectKind, {0, 5, 0, 1});
  EXPECT_EQ(static_cast<DelayEffect*>(delay.get())->GetLine().GetFrames(), 5 * 48000 + 1);
  std::vector<float> block = ImpulseThrough(*delay, 5 * 48000 + 2);
  EXPECT_EQ(Echoes(block), (std::vector<std::pair<int, float>>{{5 * 48000 + 1, 1.0f}}));
}

// A ramp input shows the read point: after a change from 0.2 s to 1.0 s the delay
// grows over 720 frames, not in one step.
TEST(DelayEffectTest, TimeChangeGlidesOverTheRamp) {
  auto delay = Make(DelayEffectKind, {0, 0.2, 0, 1});
  std::vector<float> block(60000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = float(i);
  delay->Process(block.data(), 1, 50000);
  delay->SetParameter(1, 1.0);
  delay->Process(block.data() + 50000, 1, 10000);
  auto delayOf = [&](int frame) { return double(frame) - double(block[size_t(frame)]); };
  // (The ramp adds a float step per frame: a frame or two of rounding.)
  EXPECT_NEAR(delayOf(49999), 9601, 0.05);
  EXPECT_NEAR(delayOf(50000 + 359), 9601 + 38400.0 * 360 / 720, 2.0);
  EXPECT_NEAR(delayOf(50000 + 719), 48001, 2.0);
  EXPECT_NEAR(delayOf(59999), 48001, 0.05);
}

TEST(DelayEffectTest, BypassedDelayStillFillsItsRing) {
  auto delay = Make(DelayEffectKind, {1, 1.0 / 128, 0, 1});
  std::vector<float> block = ImpulseThrough(*delay, 10);
  EXPECT_EQ(Echoes(block), (std::vector<std::pair<int, float>>{{0, 1.0f}}));
  delay->SetParameter(0, 0);
  std::vector<float> later(400, 0.0f);
  delay->Process(later.data(), 1, 400);
  EXPECT_EQ(Echoes(later), (std::vector<std::pair<int, float>>{{376 - 10, 1.0f}}));
}

TEST(ReverbEffectTest, TuningsFollowTheRateAndTheChannelSide) {
  auto reverb = Make(Reverb1EffectKind, {0, 0, 1, 1}, {48000, 2});
  auto* r = static_cast<Reverb1Effect*>(reverb.get());
  EXPECT_EQ(r->GetComb(0, 0).size, 1215);  // 1116 x 48000 / 44100 = 1214.69
  EXPECT_EQ(r->GetComb(1, 0).size, 1240);  // the right tuning, 23 longer
  EXPECT_EQ(r->GetAllpass(0, 3).size, 245);
  EXPECT_FLOAT_EQ(r->GetComb(0, 0).feedback, 0.7f);
  EXPECT_FLOAT_EQ(r->GetComb(0, 0).damp1, 0.4f);
  EXPECT_FLOAT_EQ(r->GetComb(0, 0).damp2, 0.6f);
  reverb->SetParameter(1, 1.0);
  EXPECT_FLOAT_EQ(r->GetComb(1, 7).feedback, 0.98f);
}

TEST(ReverbEffectTest, FirstReflectionComesWithTheShortestComb) {
  auto reverb = Make(Reverb1EffectKind, {0, 0.5, 0.5, 1});
  std::vector<float> block = ImpulseThrough(*reverb, 1300);
  for (int i = 0; i < 1215; ++i) ASSERT_EQ(block[size_t(i)], 0.0f) << i;
  EXPECT_NE(block[1215], 0.0f);
  auto dry = Make(Reverb1EffectKind, {0, 0.5, 0.5, 0});
  EXPECT_EQ(Echoes(ImpulseThrough(*dry, 1300)), (std::vector<std::pair<int, float>>{{0, 1.0f}}));
}

TEST(ReverbEffectTest, FewerChannelsKeepTheTailsOfTheRest) {
  auto reverb = Make(Reverb1EffectKind, {0, 0.5, 0.5, 1}, {48000, 6});
  auto* r = static_cast<Reverb1Effect*>(reverb.get());
  const float* kept = r->GetComb(1, 0).buffer;
  AudioDeviceProperties stereo{48000, 2};
  reverb->OnDeviceChanged(&stereo);
  EXPECT_EQ(r->GetBuiltChannels(), 2);
  EXPECT_EQ(r->GetComb(1, 0).buffer, kept);
  EXPECT_EQ(r->GetComb(2, 0).buffer, nullptr);
  AudioDeviceProperties slower{44100, 2};
  reverb->OnDeviceChanged(&slower);
  EXPECT_EQ(r->GetComb(0, 0).size, 1116);
}

TEST(CompressorEffectTest, SteadyLevelSettlesToTheRatiosReduction) {
  struct Row {
    const char* name;
    double threshold, ratio;
    float input;
    double expected;
  };
  const double level12 = 0.1 * std::pow(10.0, 12.0 / 20);
  const Row rows[] = {
      {"ratio 4, 12 dB over", 0.1, 4, float(level12), level12 * std::pow(10.0, -9.0 / 20)},
      {"ratio 1 never reduces", 0.1, 1, 0.9f, 0.9},
      {"threshold 0 dB never reduces", 1.0, 8, 1.0f, 1.0},
      {"below the threshold", 0.5, 8, 0.25f, 0.25},
  };
  for (const Row& r : rows) {
    auto c = Make(CompressorEffectKind, {0, 1, r.threshold, r.ratio, 0.001, 0.01, 1});
    std::vector<float> block(48000, r.input);
    c->Process(block.data(), 1, 48000);
    EXPECT_NEAR(block.back(), r.expected, 1e-4) << r.name;
  }
}

TEST(CompressorEffectTest, LoudestChannelSetsOneReductionForAll) {
  auto c = Make(CompressorEffectKind, {0, 1, 0.1, 4, 0.001, 0.01, 1}, {48000, 2});
  std::vector<float> block;
  for (int i = 0; i < 24000; ++i) block.insert(block.end(), {0.4f, 0.05f});
  c->Process(block.data(), 2, 24000);
  const double reduction = block[block.size() - 2] / 0.4;
  EXPECT_LT(reduction, 0.5);
  EXPECT_NEAR(block.back(), 0.05 * reduction, 1e-6);
}

TEST(CompressorEffectTest, SilenceLetsTheEnvelopeFallAndBypassKeepsItFollowing) {
  auto c = Make(CompressorEffectKind, {1, 1, 0.1, 4, 0.001, 0.01, 1});
  auto* comp = static_cast<CompressorEffect*>(c.get());
  std::vector<float> loud(4800, 0.8f);
  std::vector<float> copy = loud;
  c->Process(copy.data(), 1, 4800);
  EXPECT_EQ(copy, loud);  // bypassed: unchanged
  EXPECT_NEAR(comp->GetEnvelope(), 18.06, 0.05);  // but the envelope heard it
  std::vector<float> silence(4800, 0.0f);
  c->Process(silence.data(), 1, 4800);
  EXPECT_LT(comp->GetEnvelope(), 0.01);
  const double attack = comp->GetFollower().GetAttackCoefficient();
  AudioDeviceProperties slower{44100, 1};
  c->OnDeviceChanged(&slower);
  EXPECT_EQ(comp->GetFollower().GetAttackCoefficient(), attack);
}

// A sample that is no number or infinite (an absurd gain upstream makes one)
// passes through, but none stays in what an effect keeps: a second of plain input
// later, every effect with a memory gives plain numbers again.
TEST(EffectRecoveryTest, EveryEffectWithAMemoryRecoversFromASampleThatIsNoNumber) {
  const struct {
    const char* name;
    uint32_t kind;
    std::vector<double> values;
  } rows[] = {
      {"delay, full feedback", DelayEffectKind, {0, 0.01, 1, 0.5}},
      {"reverb", Reverb1EffectKind, {0, 0.9, 0.2, 0.5}},
      {"compressor", CompressorEffectKind, {0, 1, 0.1, 4, 0.001, 0.01, 1}},
      {"low pass", LPF2EffectKind, {0, 2000, 1}},
      {"high pass", HPF2EffectKind, {0, 200, 1}},
      {"peak", PeakEQEffectKind, {0, 1000, 1, 2}},
  };
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (const auto& r : rows) {
    auto effect = Make(r.kind, r.values);
    ASSERT_NE(effect, nullptr) << r.name;
    std::vector<float> bad(480, 0.25f);
    bad[10] = inf;
    bad[11] = nan;
    bad[12] = -inf;
    effect->Process(bad.data(), 1, int(bad.size()));
    std::vector<float> plain(48000, 0.25f);
    effect->Process(plain.data(), 1, int(plain.size()));
    std::vector<float> after(480, 0.25f);
    effect->Process(after.data(), 1, int(after.size()));
    int notNumbers = 0;
    for (float v : after) notNumbers += std::isfinite(v) ? 0 : 1;
    EXPECT_EQ(notNumbers, 0) << r.name;
  }
}

}  // namespace
