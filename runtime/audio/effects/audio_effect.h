// Effects of the audio library: the shared base (id, bypass), the device-change
// interface, the kinds and their factory, and two helpers several effects use.
// Process runs on the mixer thread, in place, allocating nothing and taking no
// lock; parameters are set from the game thread one whole field at a time.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

struct AudioDeviceProperties {
  int32_t sampleRate = 0;
  int32_t channels = 0;
};

enum AudioEffectKind : uint32_t {
  BitcrusherEffectKind = 0,
  DelayEffectKind = 1,
  GainEffectKind = 2,
  HPF2EffectKind = 3,
  LPF2EffectKind = 4,
  Reverb1EffectKind = 5,
  TremoloEffectKind = 6,
  PeakEQEffectKind = 7,
  HiShelfEffectKind = 8,
  LoShelfEffectKind = 9,
  EQEffectKind = 10,
  CompressorEffectKind = 11,
};

// Effects keep per-channel state for at most this many channels.
constexpr int MaxEffectChannels = 8;

class DeviceDependent {
 public:
  virtual void OnDeviceChanged(const AudioDeviceProperties* properties) = 0;

 protected:
  ~DeviceDependent() = default;
};

class AudioEffect : public DeviceDependent {
 public:
  AudioEffect();
  virtual ~AudioEffect() = default;
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  virtual void Process(float* samples, int channels, int frames) = 0;
  virtual void SetParameter(int index, double value) = 0;

  uint32_t GetId() const { return m_id; }
  bool IsBypassed() const { return m_bypass; }
  // Any positive value bypasses; NaN and values at or below 0 do not.
  void SetBypass(double value);

 private:
  uint32_t m_id;
  bool m_bypass = false;
};

// The next effect id (every constructed effect takes one, bus gain stages too).
uint32_t AudioEffect_PeekNextId();

// A new effect of the kind with one value per parameter; empty for an unknown kind.
std::shared_ptr<AudioEffect> AudioEffect_Create(uint32_t kind, const double* values,
                                                const AudioDeviceProperties* device);

// What an effect keeps of a sample for later (delay lines, filter and envelope
// state): a value that is no number or infinite, as an absurd gain upstream
// makes, is kept as silence, so the effect recovers once its input does.
inline float Effect_Kept(float v) { return std::isfinite(v) ? v : 0.0f; }
inline double Effect_Kept(double v) { return std::isfinite(v) ? v : 0.0; }

// v limited to low..high; NaN gives low.
inline double Effect_Clamp(double v, double low, double high) { return std::fmin(std::fmax(v, low), high); }

// One-pole smoother towards a target, stepped once per frame.
struct SmoothedValue {
  static constexpr double kOneMinusA = 0.02584021599565367;
  static constexpr double kA = 0.9741597840043463;
  explicit SmoothedValue(double value = 0.0) : target(value), current(value) {}
  double Next() {
    current = current * kA + target * kOneMinusA;
    return current;
  }
  double target;
  double current;
};

// Linear ramp over 720 frames towards a new value.
struct ParameterRamp {
  static constexpr int32_t kLength = 720;
  explicit ParameterRamp(float value = 0.0f) : target(value), current(value) {}
  void Set(float value) {
    target = value;
    step = float((double(target) - double(current)) / kLength);
    remaining = kLength;
  }
  float Next() {
    if (remaining < 1) {
      current = target;
      step = 0.0f;
      remaining = 0;
    } else {
      current += step;
      --remaining;
    }
    return current;
  }
  float target;
  float current;
  float step = 0.0f;
  int32_t remaining = 0;
};
