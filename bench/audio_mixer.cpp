// Mixing 64, 128 and 256 playing voices into one 48 kHz stereo period (1024
// frames): the mixer's full pass (refill, spatial gains, resampling, bus graph,
// output conversion, source advance) against a plain C++ loop that sums the same
// 16-bit buffers with the same per-channel gains. The 128 voices also play with a
// reverb and a compressor on the main bus (the baseline stays the bare sum, so the
// ratio shows what the effects add). Also prints the headroom: periods the mixer
// renders per second on one core, and how many times real time that is.
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/mixer/bus_registry.h"

namespace {

constexpr int kFrames = 1024;
constexpr int kRate = 48000;
constexpr int kBufferFrames = 48000;  // one second per voice, looping

class BenchDevice : public ALCdevice_struct {
 public:
  BenchDevice() {
    format = al::kStereoFloat;
    SetupPanning();
  }
};

void Run(int voices, bool effects = false) {
  BenchDevice device;
  ALCcontext_struct* context = qkalcCreateContext(&device);
  qkalcMakeContextCurrent(context);
  AudioBusRegistry* registry = AudioBusRegistry_Create();
  if (effects) {
    const double reverb[] = {0, 0.7, 0.5, 0.3};                   // bypass, size, damp, mix
    const double compressor[] = {0, 1, 0.3, 4, 0.005, 0.1, 1};  // bypass, ingain, threshold, ratio, attack, release, outgain
    registry->GetMainBus()->SetEffect(0, registry->FindEffect(registry->AddEffect(Reverb1EffectKind, reverb)));
    registry->GetMainBus()->SetEffect(1, registry->FindEffect(registry->AddEffect(CompressorEffectKind, compressor)));
  }

  const size_t count = static_cast<size_t>(voices);
  std::vector<std::vector<int16_t>> data(count, std::vector<int16_t>(kBufferFrames));
  std::vector<int32_t> sources(count);
  qkalGenSources(voices, sources.data());
  for (int v = 0; v < voices; ++v) {
    for (int i = 0; i < kBufferFrames; ++i)
      data[size_t(v)][size_t(i)] = int16_t(8000 * std::sin(0.01 * (v + 1) * i));
    int32_t buffer = 0;
    qkalGenBuffers(1, &buffer);
    qkalBufferData(buffer, al::kMono16, data[size_t(v)].data(), kBufferFrames * 2, kRate);
    int32_t s = sources[size_t(v)];
    qkalSourcei(s, al::kBuffer, buffer);
    qkalSourcei(s, al::kLooping, 1);
    qkalSourcei(s, al::kSourceRelative, 1);
    float angle = float(v) * 0.37f;
    qkalSource3f(s, al::kPosition, 3.0f * std::sin(angle), 0.0f, -3.0f * std::cos(angle));
    qkalSourcef(s, al::kGain, 0.5f);
    qkalSourcePlay(s);
  }
  std::vector<float> out(2 * kFrames);
  device.RenderSamples(out.data(), kFrames);  // first pass: starts and gain seeds
  device.AdvanceSources(kFrames);

  // The gains the mixer settled on, for the baseline's loop.
  std::vector<float> left(count), right(count);
  for (int v = 0; v < voices; ++v) {
    left[size_t(v)] = context->FindSource(sources[size_t(v)])->channelGains[0];
    right[size_t(v)] = context->FindSource(sources[size_t(v)])->channelGains[1];
  }

  double mixer = bench::ns_per_op(
      [&] {
        device.RenderSamples(out.data(), kFrames);
        device.AdvanceSources(kFrames);
        bench::keep(out[0]);
      },
      1, 31);
  std::vector<float> plain(2 * kFrames);
  int offset = 0;
  double baseline = bench::ns_per_op(
      [&] {
        std::fill(plain.begin(), plain.end(), 0.0f);
        for (int v = 0; v < voices; ++v) {
          const int16_t* in = data[size_t(v)].data() + offset;
          const float gl = left[size_t(v)], gr = right[size_t(v)];
          for (int f = 0; f < kFrames; ++f) {
            float sample = float(in[f]) * (1.0f / 32768.0f);
            plain[size_t(2 * f)] += sample * gl;
            plain[size_t(2 * f + 1)] += sample * gr;
          }
        }
        offset = (offset + kFrames) % (kBufferFrames - kFrames);
        bench::keep(plain[0]);
      },
      1, 31);

  char what[64];
  std::snprintf(what, sizeof what, "mix %d voices%s, 1024-frame period", voices,
                effects ? " + reverb, compressor" : "");
  bench::report(what, mixer, "plain summing loop", baseline);
  double periodsPerSecond = 1e9 / mixer;
  std::printf("  %.1f us per period; headroom %.0f periods/s on one core = %.0fx real time\n", mixer / 1000.0,
              periodsPerSecond, periodsPerSecond / (double(kRate) / kFrames));

  AudioBusRegistry_Destroy();
  qkalcMakeContextCurrent(nullptr);
  qkalcDestroyContext(context);
}

}  // namespace

int main() {
  Run(64);
  Run(128);
  Run(128, true);
  Run(256);
  return 0;
}
