/*
 * Builds effects by number and gives each one an id from a shared counter. AudioEffect_Create
 * picks a maker from a table by kind, and the base constructor takes the next id as the effect is
 * made; an unknown kind uses up no id.
 */
#include "runtime/audio/effects/audio_effect.h"

#include <cmath>

#include "runtime/audio/effects/biquad_filter_effect.h"
#include "runtime/audio/effects/bitcrusher_effect.h"
#include "runtime/audio/effects/compressor_effect.h"
#include "runtime/audio/effects/delay_effect.h"
#include "runtime/audio/effects/eq_effect.h"
#include "runtime/audio/effects/gain_effect.h"
#include "runtime/audio/effects/reverb_effect.h"
#include "runtime/audio/effects/tremolo_effect.h"

namespace {
// Effects are made on the main thread only.
uint32_t AudioEffect_NextId = 0;

using EffectMaker = std::shared_ptr<AudioEffect> (*)(const double*, const AudioDeviceProperties*);

// Gives the different constructors one function-pointer type, which lets a single table hold them.
template <class Effect>
std::shared_ptr<AudioEffect> Make(const double* values, const AudioDeviceProperties* device) {
  return std::make_shared<Effect>(values, device);
}

// Indexed by kind.
constexpr EffectMaker kMakers[] = {
    Make<BitcrusherEffect>, Make<DelayEffect>,   Make<GainEffect>,    Make<HPF2Effect>,
    Make<LPF2Effect>,       Make<Reverb1Effect>, Make<TremoloEffect>, Make<PeakEQEffect>,
    Make<HiShelfEffect>,    Make<LoShelfEffect>, Make<EQEffect>,      Make<CompressorEffect>,
};
}  // namespace

AudioEffect::AudioEffect() : m_id(AudioEffect_NextId++) {}

void AudioEffect::SetBypass(double value) {
  // NaN is tested first because fmin would drop it and return 1.0, switching the bypass on.
  double v = std::isnan(value) ? 0.0 : std::fmax(std::fmin(1.0, value), 0.0);
  m_bypass = v != 0.0;
}

uint32_t AudioEffect_PeekNextId() { return AudioEffect_NextId; }

std::shared_ptr<AudioEffect> AudioEffect_Create(uint32_t kind, const double* values,
                                                const AudioDeviceProperties* device) {
  if (kind >= sizeof kMakers / sizeof kMakers[0]) return nullptr;
  // Some constructors read through the pointer without a check, so a null device becomes one with
  // rate 0 and 0 channels.
  static const AudioDeviceProperties kNoDevice;
  return kMakers[kind](values, device ? device : &kNoDevice);
}
