// Sounds for the builder: generated sine tones as WAV images and a check that a WAV
// image is one the runtime's audio library accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvbuild {

constexpr int kToneSampleRate = 22050;

// 16-bit mono PCM sine tone with short fades at both ends (no clicks).
std::vector<uint8_t> MakeToneWav(double frequency, double seconds, double volume, int sample_rate = kToneSampleRate);

// A short looping phrase for music: 16 notes of `note_seconds` each on a pentatonic
// scale over `base` Hz with a bass an octave and a fifth below, the melody chosen
// by `seed` (deterministic), so every track sounds its own; it ends where it began.
std::vector<uint8_t> MakePhraseWav(double base, double note_seconds, double volume, uint32_t seed,
                                   int sample_rate = kToneSampleRate);

// RIFF/WAVE, PCM (tag 1), 8 or 16 bits, 1 or 2 channels, "fmt " before "data".
// On success gives the duration in seconds.
bool CheckWav(const std::vector<uint8_t>& wav, double& seconds, std::string& error);

}  // namespace orvbuild
