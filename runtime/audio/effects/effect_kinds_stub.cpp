/*
 * Defines the creation functions of nine effect kinds, all of which return an empty pointer, so a
 * caller has to test the result before using it.
 */
#include "runtime/audio/effects/effect_kinds_stub.h"

// Stubs: these kinds are not built yet.
std::shared_ptr<AudioEffect> AudioEffect_CreateDelay(const double*, const AudioDeviceProperties*) { return nullptr; }
// The parameters here are unnamed and never read, so a null values array or device changes
// nothing. Nothing is allocated and no state is kept between calls.
std::shared_ptr<AudioEffect> AudioEffect_CreateHPF2(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateLPF2(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateReverb(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreatePeakEQ(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateHiShelf(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateLoShelf(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateEQ(const double*, const AudioDeviceProperties*) { return nullptr; }
std::shared_ptr<AudioEffect> AudioEffect_CreateCompressor(const double*, const AudioDeviceProperties*) { return nullptr; }
