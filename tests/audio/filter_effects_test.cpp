// The two-pole filters and the multi-band EQ: parameter clamping against the device
// rate, levels of sines through each kind, bypass with the memory running on, and
// the EQ's bands held weakly.
#include <cmath>

#include "audio_fixture.h"
#include "runtime/audio/effects/biquad_filter_effect.h"
#include "runtime/audio/effects/eq_effect.h"

using namespace audiotest;

namespace {

// SineLevel builds its sine for 48000 frames a second, so an effect it measures has to be created
// at this rate, or the sine reaches the filter at another frequency than the row names.
const AudioDeviceProperties kMonoDevice{48000, 1};

// For the filters the values run bypass, frequency, Q and then, for the kinds that have one, gain.
// The EQ is given bypass alone.
std::shared_ptr<AudioEffect> MakeMonoEffect(uint32_t kind, std::vector<double> values,
                                  const AudioDeviceProperties& device = kMonoDevice) {
  return AudioEffect_Create(kind, values.data(), &device);
}

// Amplitude of a unit mono sine through the effect (from its RMS once the filter has
// settled: the samples of a high sine need not touch its peaks).
double SineLevel(AudioEffect& effect, double frequency, int frames = 9600) {
  std::vector<float> block(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) block[size_t(i)] = float(std::sin(2 * M_PI * frequency * i / 48000.0));
  effect.Process(block.data(), 1, frames);
  double sum = 0;
  // Only the second half counts, which leaves out the filter's start: frames 4800 to 9599 of 9600.
  // That is 0.1 s, a whole number of periods for the frequencies used here (30 Hz gives 3), so no
  // partial period skews the mean.
  for (int i = frames / 2; i < frames; ++i) sum += double(block[size_t(i)]) * block[size_t(i)];
  // A sine of amplitude A has a mean square of A²/2, hence the 2: a mean square of 8 gives 4.
  return std::sqrt(2 * sum / (frames - frames / 2));
}

TEST(BiquadFilterTest, ParametersAreClampedToTheDeviceRate) {
  struct Row {
    uint32_t kind;
    std::vector<double> values;
    int32_t rate;
    double frequency, q, gain;
  };
  // The upper limit is 0.45 of the device rate: 48000 gives 21600 and 22050 gives 9922.5. The
  // lower limit is 10 Hz, Q stays within 1 to 100, and a gain of 0 becomes 0.000001.
  const Row rows[] = {
      {LPF2EffectKind, {0, 30000, 1}, 48000, 21600, 1, 1},
      {LPF2EffectKind, {0, 30000, 1}, 22050, 9922.5, 1, 1},
      {HPF2EffectKind, {0, 5, 0.5}, 48000, 10, 1, 1},
      {PeakEQEffectKind, {0, 1000, 500, 0}, 48000, 1000, 100, 0.000001},
      {LoShelfEffectKind, {0, 200, 2, 4}, 0, 10, 2, 4},  // no device: 0.45 x 0 is below 10
  };
  for (const Row& r : rows) {
    auto effect = MakeMonoEffect(r.kind, r.values, {r.rate, 1});
    // The cast is unchecked, so a row may only name a kind whose effect is a BiquadFilterEffect.
    auto* f = static_cast<BiquadFilterEffect*>(effect.get());
    EXPECT_DOUBLE_EQ(f->GetFrequency(), r.frequency) << r.kind << " at " << r.rate;
    EXPECT_DOUBLE_EQ(f->GetQ(), r.q);
    EXPECT_DOUBLE_EQ(f->GetGain(), r.gain);
  }
  // A device change keeps a stored frequency above the new limit.
  auto effect = MakeMonoEffect(LPF2EffectKind, {0, 20000, 1});
  AudioDeviceProperties slow{22050, 1};
  effect->OnDeviceChanged(&slow);
  EXPECT_DOUBLE_EQ(static_cast<BiquadFilterEffect*>(effect.get())->GetFrequency(), 20000);
}

TEST(BiquadFilterTest, EachKindShapesSinesAsItShould) {
  struct Row {
    const char* name;
    uint32_t kind;
    std::vector<double> values;
    double frequency;
    double level;
  };
  // Levels are amplitude ratios, not decibels. The cut rows follow the two-pole slope: 8000 Hz is
  // 16 times the 500 Hz corner, so about 1/256, or 0.004; 100 Hz is 1/40 of 4000 Hz, so about
  // 1/1600.
  const Row rows[] = {
      {"low-pass passes the low", LPF2EffectKind, {0, 2000, 1}, 100, 1.0},
      {"low-pass cuts the high", LPF2EffectKind, {0, 500, 1}, 8000, 0.004},
      {"high-pass cuts the low", HPF2EffectKind, {0, 4000, 1}, 100, 0.0007},
      {"high-pass passes the high", HPF2EffectKind, {0, 200, 1}, 8000, 1.0},
      {"peak lifts its band", PeakEQEffectKind, {0, 1000, 2, 4}, 1000, 4.0},
      {"peak leaves the rest", PeakEQEffectKind, {0, 1000, 10, 4}, 100, 1.0},
      {"low shelf lifts the low", LoShelfEffectKind, {0, 1000, 1, 4}, 30, 4.0},
      {"low shelf leaves the high", LoShelfEffectKind, {0, 1000, 1, 4}, 15000, 1.0},
      {"high shelf lifts the high", HiShelfEffectKind, {0, 1000, 1, 0.25}, 15000, 0.25},
      {"gain 1 changes nothing", PeakEQEffectKind, {0, 1000, 1, 1}, 1000, 1.0},
  };
  for (const Row& r : rows) {
    auto effect = MakeMonoEffect(r.kind, r.values);
    // The fixed 0.002 carries the cut rows, where 5% of 0.0007 would be next to nothing; at level
    // 4 the 5% dominates and allows about 0.2.
    EXPECT_NEAR(SineLevel(*effect, r.frequency), r.level, 0.05 * r.level + 0.002) << r.name;
  }
}

TEST(BiquadFilterTest, BypassPassesTheInputWhileTheMemoryFollowsIt) {
  auto steady = MakeMonoEffect(LPF2EffectKind, {0, 1000, 1});
  auto bypassed = MakeMonoEffect(LPF2EffectKind, {1, 1000, 1});
  std::vector<float> input(400);
  for (size_t i = 0; i < input.size(); ++i) input[i] = float(std::sin(0.05 * double(i)) + (i % 7 == 0 ? 0.5 : 0.0));
  std::vector<float> a = input, b = input;
  steady->Process(a.data(), 1, 200);
  bypassed->Process(b.data(), 1, 200);
  EXPECT_EQ(std::vector<float>(b.begin(), b.begin() + 200), std::vector<float>(input.begin(), input.begin() + 200));
  bypassed->SetParameter(0, 0);
  steady->Process(a.data() + 200, 1, 200);
  bypassed->Process(b.data() + 200, 1, 200);
  // The halves match only if the bypassed filter's memory moved through the first 200 frames
  // exactly as the steady one's did. Memory left at its start would give other samples after the
  // switch.
  EXPECT_EQ(std::vector<float>(a.begin() + 200, a.end()), std::vector<float>(b.begin() + 200, b.end()));
}

TEST(BiquadFilterTest, ChannelsKeepTheirOwnMemory) {
  auto filter = MakeMonoEffect(LPF2EffectKind, {0, 1000, 1}, {48000, 2});
  auto mono = MakeMonoEffect(LPF2EffectKind, {0, 1000, 1});
  std::vector<float> stereo(200), left(100);
  // The right channel is a constant -1 while the left is a ramp. Memory shared between the two
  // would pull the left samples away from those of the mono twin.
  for (int i = 0; i < 100; ++i) {
    left[size_t(i)] = stereo[size_t(2 * i)] = float(i % 10) / 10.0f;
    stereo[size_t(2 * i + 1)] = -1.0f;
  }
  filter->Process(stereo.data(), 2, 100);
  mono->Process(left.data(), 1, 100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(stereo[size_t(2 * i)], left[size_t(i)]) << i;
}

TEST(EQEffectTest, BandsRunInOrderAndBypassGivesTheDryInput) {
  auto eq = MakeMonoEffect(EQEffectKind, {0});
  auto* e = static_cast<EQEffect*>(eq.get());
  std::vector<float> block = {0.5f, -0.25f, 0.125f};
  std::vector<float> copy = block;
  eq->Process(copy.data(), 1, 3);
  EXPECT_EQ(copy, block);  // no bands

  auto shelf = MakeMonoEffect(LoShelfEffectKind, {0, 1000, 1, 4});
  auto twin = MakeMonoEffect(LoShelfEffectKind, {0, 1000, 1, 4});
  e->SetBand(1, shelf);
  EXPECT_NEAR(SineLevel(*eq, 30), 4.0, 0.2);
  // The level is dropped; the call runs the twin through the same 9600 frames, so that both
  // shelves hold equal memory before the bypass.
  SineLevel(*twin, 30);
  // Bypassed, the EQ gives back its input while the band keeps filtering in step.
  eq->SetParameter(0, 1);
  std::vector<float> in(64, 0.3f), out = in, reference = in;
  eq->Process(out.data(), 1, 64);
  twin->Process(reference.data(), 1, 64);
  EXPECT_EQ(out, in);
  eq->SetParameter(0, 0);
  out = reference = in;
  eq->Process(out.data(), 1, 64);
  twin->Process(reference.data(), 1, 64);
  // Exact equality holds only if the band also ran during the bypassed block.
  EXPECT_EQ(out, reference);
}

TEST(EQEffectTest, BandsAreHeldWeaklyAndSlotsOutsideAreIgnored) {
  auto eq = MakeMonoEffect(EQEffectKind, {0});
  auto* e = static_cast<EQEffect*>(eq.get());
  {
    auto gain = MakeMonoEffect(GainEffectKind, {0, 0.5});
    e->SetBand(0, gain);
    std::vector<float> block = {1.0f};
    eq->Process(block.data(), 1, 1);
    EXPECT_EQ(block[0], 0.5f);
  }
  EXPECT_EQ(e->GetBand(0), nullptr);  // its last owner let go
  std::vector<float> block = {1.0f};
  eq->Process(block.data(), 1, 1);
  EXPECT_EQ(block[0], 1.0f);
  e->SetBand(8, MakeMonoEffect(GainEffectKind, {0, 0}));
  e->SetBand(-1, MakeMonoEffect(GainEffectKind, {0, 0}));
  eq->Process(block.data(), 1, 1);
  EXPECT_EQ(block[0], 1.0f);
}

}  // namespace
