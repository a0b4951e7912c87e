// Ogg Vorbis encoding of PCM WAV images with libvorbis, for the data-file builder.
// It lives in its own program (orvolith-oggenc): libvorbis and the runtime's
// integer decoder export the same symbol names and must never share a process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvogg {

struct Pcm {
  int channels = 0;
  int rate = 0;
  std::vector<float> samples;  // interleaved, -1..1
};

// RIFF/WAVE, integer PCM, 8 or 16 bits, 1 to 8 channels.
bool ReadPcmWav(const std::vector<uint8_t>& wav, Pcm& pcm, std::string& error);

// Variable bit rate at the quality (-0.1 .. 1); the serial number is the caller's,
// so the same input always gives the same bytes.
bool EncodeOggVorbis(const Pcm& pcm, float quality, uint32_t serial, std::vector<uint8_t>& out, std::string& error);

}  // namespace orvogg
