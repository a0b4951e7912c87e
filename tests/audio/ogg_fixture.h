// Ogg Vorbis data for the audio tests, encoded at test time by the builder's
// encoder (orvolith-oggenc), and the decoder's own read loop as the reference.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio_fixture.h"
#include "tools/builder/ogg.h"

namespace audiotest {

// A 16-bit PCM WAV image of a sine (a different pitch per channel).
inline std::vector<uint8_t> SineWav(int channels, int rate, int frames, double frequency = 440.0) {
  std::vector<int16_t> samples;
  samples.reserve(size_t(frames) * size_t(channels));
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      samples.push_back(int16_t(std::lrint(12000.0 * std::sin(2.0 * M_PI * frequency * (c + 1) * f / rate))));
  return PcmWav(uint16_t(channels), uint32_t(rate), 16, Samples16(samples));
}

inline std::vector<uint8_t> OggSine(int channels, int rate, int frames, double frequency = 440.0) {
  std::vector<uint8_t> ogg;
  std::string error;
  EXPECT_TRUE(orvbuild::EncodeOgg(SineWav(channels, rate, frames, frequency), 0.3f, 7, ogg, error)) << error;
  return ogg;
}

// What the decoder's own ov_read loop gives for the whole stream.
inline std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& ogg) {
  struct Memory {
    const std::vector<uint8_t>* data;
    size_t cursor = 0;
  } memory{&ogg};
  ov_callbacks callbacks{
      [](void* out, size_t size, size_t count, void* m) -> size_t {
        auto* mem = static_cast<Memory*>(m);
        size_t n = std::min(size * count, mem->data->size() - mem->cursor);
        if (n > 0) std::memcpy(out, mem->data->data() + mem->cursor, n);
        mem->cursor += n;
        return n;
      },
      [](void* m, ogg_int64_t offset, int whence) -> int {
        auto* mem = static_cast<Memory*>(m);
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(mem->cursor) : int64_t(mem->data->size());
        int64_t to = base + offset;
        if (to < 0 || to > int64_t(mem->data->size())) return -1;
        mem->cursor = size_t(to);
        return 0;
      },
      [](void*) -> int { return 0; }, [](void* m) -> long { return long(static_cast<Memory*>(m)->cursor); }};
  OggVorbis_File vf;
  std::vector<int16_t> samples;
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) != 0) return samples;
  char buffer[4096];
  for (;;) {
    long n = ov_read(&vf, buffer, sizeof buffer, nullptr);
    if (n <= 0) break;
    size_t at = samples.size();
    samples.resize(at + size_t(n) / 2);
    std::memcpy(samples.data() + at, buffer, size_t(n));
  }
  ov_clear(&vf);
  return samples;
}

// The stream with 64 bytes in the middle of page k's body flipped (its checksum no
// longer holds, so the decoder drops the page). Page 1 holds the set-up headers.
inline std::vector<uint8_t> DamagePage(std::vector<uint8_t> ogg, size_t k) {
  size_t pos = 0;
  for (size_t page = 0; pos + 27 <= ogg.size(); ++page) {
    const size_t segments = ogg[pos + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += ogg[pos + 27 + i];
    const size_t start = pos + 27 + segments;
    if (page == k) {
      for (size_t i = start + body / 2 - 32; i < start + body / 2 + 32; ++i) ogg[i] ^= 0x5A;
      return ogg;
    }
    pos = start + body;
  }
  ADD_FAILURE() << "the stream has no page " << k;
  return ogg;
}

inline std::vector<int16_t> BlockSamples(const AudioDataBuffer& block) {
  std::vector<int16_t> s(size_t(block.GetUsedBytes()) / 2);
  std::memcpy(s.data(), block.GetData(), s.size() * 2);
  return s;
}

}  // namespace audiotest
