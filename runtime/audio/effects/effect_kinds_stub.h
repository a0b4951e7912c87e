// Stubs until the filter, EQ, delay, reverb and compressor effects land: the
// factory makes nothing for these kinds yet.
#pragma once

#include <memory>

#include "runtime/audio/effects/audio_effect.h"

// All nine functions share one signature, so a caller can treat the kinds alike. The values array
// carries no length. The result is a shared pointer, and an empty one means no effect was made. An
// EQ holds its bands only weakly, so a band needs another owner to stay alive.
std::shared_ptr<AudioEffect> AudioEffect_CreateDelay(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateHPF2(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateLPF2(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateReverb(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreatePeakEQ(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateHiShelf(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateLoShelf(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateEQ(const double*, const AudioDeviceProperties*);
std::shared_ptr<AudioEffect> AudioEffect_CreateCompressor(const double*, const AudioDeviceProperties*);
