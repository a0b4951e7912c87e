// Effects: impulse and step responses of gain, bitcrusher and tremolo, bypass,
// the factory and effect ids.
#include <cmath>

#include "audio_fixture.h"
#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/effects/audio_lfo.h"

using namespace audiotest;

namespace {

// The frame counts in the tests rest on this 48000 Hz rate. The channel count given to Process is
// a separate argument, so mono blocks run through effects made for this stereo device.
const AudioDeviceProperties kStereoDevice{48000, 2};

// The factory receives a bare pointer without a length, so the list must hold every value the kind
// reads. Value 0 is the bypass switch; the others follow in the order of the effect's parameter
// indices. An unknown kind gives a null pointer.
std::shared_ptr<AudioEffect> MakeEffect(uint32_t kind, std::vector<double> values) {
  return AudioEffect_Create(kind, values.data(), &kStereoDevice);
}

// Mono block: an impulse of the given height, then silence.
std::vector<float> Impulse(float height, int frames) {
  // At least one frame is needed, because the first sample is written unconditionally.
  std::vector<float> v(size_t(frames), 0.0f);
  v[0] = height;
  return v;
}

// The row with gain 2 shows that the effect may leave the range of -1 to 1: 0.8 * 2 = 1.6 comes
// out whole. The row with -3 shows that a negative gain silences the signal and does not invert
// it.
TEST(GainEffectTest, ImpulseIsScaledWithoutClipping) {
  const std::pair<double, float> rows[] = {{0.0, 0.0f}, {2.0, 1.6f}, {0.5, 0.4f}, {-3.0, 0.0f}};
  for (auto [gain, expected] : rows) {
    auto effect = MakeEffect(GainEffectKind, {0, gain});
    std::vector<float> block = Impulse(0.8f, 4);
    effect->Process(block.data(), 1, 4);
    EXPECT_FLOAT_EQ(block[0], expected) << gain;
    EXPECT_EQ(block[1], 0.0f);
  }
}

// At resolution 16 positive samples are rounded on 32767 steps and negative ones on 32768, so both
// ends of the range can be reached. For 0.3 that is 9830.1, rounded to 9830.
TEST(BitcrusherEffectTest, QuantisesToTheResolutionSteps) {
  auto effect = MakeEffect(BitcrusherEffectKind, {0, 1, 1, 16, 1});
  std::vector<float> block = {0.3f, -0.3f, 3.0f, 1e-5f, 0.0f};
  effect->Process(block.data(), 1, 5);
  EXPECT_FLOAT_EQ(block[0], float(std::round(0.3f * 32767.0) / 32767.0));
  EXPECT_FLOAT_EQ(block[1], float(std::round(-0.3f * 32768.0) / 32768.0));
  EXPECT_FLOAT_EQ(block[2], 1.0f);  // driven past 1 and held at 1
  // 1e-5 * 32767 is about 0.33, which rounds to 0: a sample under half a step vanishes.
  EXPECT_FLOAT_EQ(block[3], float(std::round(1e-5 * 32767.0) / 32767.0));
}

// The third value is the hold factor, here 4, so frames 0, 4 and 8 take a new sample. The first
// block covers frames 0 to 5 and the second 6 to 8, which shows that the count does not restart
// with a block.
TEST(BitcrusherEffectTest, HoldRefreshesEveryFactorFramesAcrossBlocks) {
  auto effect = MakeEffect(BitcrusherEffectKind, {0, 1, 4, 16, 1});
  std::vector<float> first = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  effect->Process(first.data(), 1, 6);
  std::vector<float> second = {0.7f, 0.8f, 0.9f};
  effect->Process(second.data(), 1, 3);
  auto q = [](float v) { return float(std::round(double(v) * 32767.0) / 32767.0); };
  EXPECT_FLOAT_EQ(first[3], q(0.1f));
  EXPECT_FLOAT_EQ(first[4], q(0.5f));
  EXPECT_FLOAT_EQ(second[1], q(0.5f));  // frame 7 still holds frame 4
  EXPECT_FLOAT_EQ(second[2], q(0.9f));  // frame 8 refreshes
}

// The mix moves in equal steps over 720 frames, 15 ms at 48 kHz. The first frame is already one
// step down, and frame 359 is 360 steps down, at 0.4, giving 0.4 * 1 + 0.6 * 0.6 = 0.76. The block
// is longer than the ramp so that its end shows the plain input.
TEST(BitcrusherEffectTest, MixChangeFadesOverTheRamp) {
  auto effect = MakeEffect(BitcrusherEffectKind, {0, 1, 1, 2, 0.8});
  effect->SetParameter(4, 0.0);
  std::vector<float> block(800, 0.6f);  // resolution 2 crushes 0.6 to 1
  effect->Process(block.data(), 1, 800);
  auto mixed = [](float m) { return m * 1.0f + 0.6f * (1.0f - m); };
  EXPECT_NEAR(block[0], mixed(0.8f - 0.8f / 720), 1e-5);
  EXPECT_NEAR(block[359], mixed(0.4f), 1e-4);
  EXPECT_FLOAT_EQ(block[799], 0.6f);
}

TEST(TremoloEffectTest, SquareShapeAlternatesSilenceAndFullLevel) {
  // Rate 20 Hz at 48 kHz: a period of 2400 frames; intensity 1, shape 3.
  auto effect = MakeEffect(TremoloEffectKind, {0, 20, 1, 0, 3});
  std::vector<float> block(2400, 0.5f);
  effect->Process(block.data(), 1, 2400);
  // The samples read lie a little inside each half period, clear of the switches at frames 0, 1200
  // and 2400.
  EXPECT_FLOAT_EQ(block[10], 0.0f);
  EXPECT_FLOAT_EQ(block[1190], 0.0f);
  EXPECT_FLOAT_EQ(block[1300], 0.5f);
  EXPECT_FLOAT_EQ(block[2390], 0.5f);
}

TEST(TremoloEffectTest, ZeroIntensityPassesTheSignal) {
  auto effect = MakeEffect(TremoloEffectKind, {0, 5, 0, 0, 2});
  std::vector<float> block = Impulse(0.9f, 64);
  effect->Process(block.data(), 1, 64);
  EXPECT_FLOAT_EQ(block[0], 0.9f);
}

// An offset of 0.5 shifts the second channel by half a period. With the square shape one channel
// is silent while the other is at 0.5, so each interleaved pair adds up to 0.5.
TEST(TremoloEffectTest, OffsetPutsOddChannelsInAntiphase) {
  auto effect = MakeEffect(TremoloEffectKind, {0, 20, 1, 0.5, 3});
  std::vector<float> block(2 * 2400, 0.5f);
  effect->Process(block.data(), 2, 2400);
  for (int f : {10, 1190, 1300, 2390}) EXPECT_FLOAT_EQ(block[2 * f] + block[2 * f + 1], 0.5f) << f;
}

// Shape 7 is clamped to the highest shape and -2 to the lowest. The phase is set again before the
// second reading, so what the first Tick did to it does not matter.
TEST(AudioLFOTest, ShapesClampAndRateZeroHolds) {
  AudioLFO lfo;
  lfo.Init();
  lfo.SetShape(7);
  lfo.SetPhase(0.25, false);
  EXPECT_DOUBLE_EQ(lfo.Tick(), 0.5);  // triangle at a quarter
  lfo.SetShape(-2);
  lfo.SetPhase(0.25, false);
  EXPECT_DOUBLE_EQ(lfo.Tick(), 0.75);  // falling saw
  lfo.SetRate(0);
  double a = lfo.Tick(), b = lfo.Tick();
  EXPECT_EQ(a, b);
}

// No device has given a sample rate yet: a rate set then must not make an
// infinite step (the next tick would never return).
TEST(AudioLFOTest, NoSampleRateHoldsThePhase) {
  for (int32_t rate : {0, -48000}) {
    AudioLFO lfo;
    lfo.Init();
    lfo.SetSampleRate(rate);
    lfo.SetRate(5);
    lfo.SetPhase(0.25, false);
    lfo.Tick();
    EXPECT_DOUBLE_EQ(lfo.GetPhase(), 0.25) << rate;
    // SetRate is not called again, so the rate of 5 given earlier must have been kept and turned
    // into a step of 5 / 48000 once a usable sample rate arrives.
    lfo.SetSampleRate(48000);
    lfo.Tick();
    EXPECT_NEAR(lfo.GetPhase(), 0.25 + 5.0 / 48000, 1e-12) << rate;
  }
}

TEST(EffectBypass, PositiveValuesBypassOthersDoNot) {
  // NaN compares false with everything, so only a test of the form "greater than 0" leaves the
  // effect active for it.
  const std::pair<double, bool> rows[] = {{0.5, true}, {1.0, true}, {-1.0, false}, {std::nan(""), false}, {0.0, false}};
  for (auto [value, bypassed] : rows) {
    // A gain of 0 makes the two cases easy to tell apart: a bypassed effect leaves 0.5 in the
    // block, an active one leaves 0.
    auto effect = MakeEffect(GainEffectKind, {0, 0.0});
    effect->SetParameter(0, value);
    EXPECT_EQ(effect->IsBypassed(), bypassed) << value;
    std::vector<float> block = Impulse(0.5f, 1);
    effect->Process(block.data(), 1, 1);
    EXPECT_EQ(block[0], bypassed ? 0.5f : 0.0f);
  }
}

TEST(EffectBypass, BypassedBitcrusherKeepsItsCounterRunning) {
  auto effect = MakeEffect(BitcrusherEffectKind, {1, 1, 3, 16, 1});
  std::vector<float> block = {0.1f, 0.2f, 0.3f, 0.4f};
  // Frame 3 is a refresh frame, so 0.4 is taken into the hold even though the output is the
  // untouched input.
  effect->Process(block.data(), 1, 4);
  EXPECT_EQ(block[2], 0.3f);  // passed unchanged
  effect->SetParameter(0, 0);
  std::vector<float> next = {0.5f, 0.6f, 0.7f};
  effect->Process(next.data(), 1, 3);
  // Frame 4 of the count is not a refresh frame (0, 3, 6): the held 0.4 shows.
  EXPECT_FLOAT_EQ(next[0], float(std::round(0.4f * 32767.0) / 32767.0));
  EXPECT_FLOAT_EQ(next[2], float(std::round(0.7f * 32767.0) / 32767.0));
}

TEST(EffectFactory, UnknownKindMakesNothingAndTakesNoId) {
  // Peeking does not use up an id, so the same number must still be next after the failed creation
  // and then go to the gain effect.
  uint32_t before = AudioEffect_PeekNextId();
  EXPECT_EQ(MakeEffect(12, {0}), nullptr);
  EXPECT_EQ(AudioEffect_PeekNextId(), before);
  auto gain = MakeEffect(GainEffectKind, {0, 1});
  EXPECT_EQ(gain->GetId(), before);
  std::vector<float> empty;
  gain->Process(empty.data(), 2, 0);  // a block of 0 frames changes nothing
}

}  // namespace
