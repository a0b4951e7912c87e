// Decoding a 60 s stereo 44.1 kHz Ogg Vorbis sound: the library's Vorbis stream,
// read in the 16 KB blocks the decode tasks fill, and the whole-sound decoder used
// for sounds decoded when loaded, against the integer decoder's own ov_read loop
// over the same bytes in the same run. Prints each one's real-time factor (seconds
// of sound decoded per second of work) and the ratio of times.
#include <tremor/ivorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/vorbis_stream.h"
#include "tools/builder/ogg.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

// A 16-bit stereo WAV image of music-like content: a few drifting partials with a
// little noise, so the encoder spends bits across the spectrum.
std::vector<uint8_t> MusicWav() {
  const uint32_t frames = kRate * kSeconds, bytes = frames * 4;
  std::vector<uint8_t> wav(44 + bytes);
  auto u32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
  auto u16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  u32(4, 36 + bytes);
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  u32(16, 16);
  u16(20, 1);
  u16(22, 2);
  u32(24, kRate);
  u32(28, kRate * 4);
  u16(32, 4);
  u16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  u32(40, bytes);
  uint32_t noise = 12345;
  for (uint32_t f = 0; f < frames; ++f) {
    const double t = double(f) / kRate;
    for (int c = 0; c < 2; ++c) {
      double s = 0;
      for (int k = 1; k <= 5; ++k) s += std::sin(2 * M_PI * (110.0 * k + 3 * c) * t * (1 + 0.01 * std::sin(t))) / k;
      noise = noise * 1664525u + 1013904223u;
      s = 0.25 * s + 0.02 * (double(noise >> 8) / double(1 << 24) - 0.5);
      u16(44 + 4 * size_t(f) + 2 * size_t(c), uint16_t(int16_t(std::lrint(9000 * s))));
    }
  }
  return wav;
}

struct Memory {
  const std::vector<uint8_t>* data;
  size_t cursor = 0;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* m) {
  auto* mem = static_cast<Memory*>(m);
  size_t n = std::min(size * count, mem->data->size() - mem->cursor);
  std::memcpy(out, mem->data->data() + mem->cursor, n);
  mem->cursor += n;
  return n;
}
int SeekMemory(void* m, ogg_int64_t offset, int whence) {
  auto* mem = static_cast<Memory*>(m);
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(mem->cursor) : int64_t(mem->data->size());
  if (base + offset < 0 || base + offset > int64_t(mem->data->size())) return -1;
  mem->cursor = size_t(base + offset);
  return 0;
}
int CloseMemory(void*) { return 0; }
long TellMemory(void* m) { return long(static_cast<Memory*>(m)->cursor); }

// The decoder's own loop: open over memory, ov_read to the end. Returns the bytes.
long PlainDecode(const std::vector<uint8_t>& ogg) {
  Memory memory{&ogg};
  OggVorbis_File vf;
  if (ov_open_callbacks(&memory, &vf, nullptr, 0, {ReadMemory, SeekMemory, CloseMemory, TellMemory}) != 0) return -1;
  static char buffer[BufferQueue::kBlockBytes];
  long total = 0;
  for (long n; (n = ov_read(&vf, buffer, sizeof buffer, nullptr)) > 0;) total += n;
  ov_clear(&vf);
  return total;
}

// The stream the decode tasks run, block after block until it ends.
long StreamDecode(const std::vector<uint8_t>& ogg) {
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  static uint8_t memory[BufferQueue::kBlockBytes];
  AudioDataBuffer block(memory, sizeof memory, 1);
  long total = 0;
  while (stream.GetState() == CompressedAudioStream::kOpen) {
    block.Reset();
    stream.Read(&block);
    total += long(block.GetUsedBytes());
  }
  stream.Close();
  return total;
}

long WholeDecode(const std::vector<uint8_t>& ogg) {
  AudioDataBuffer* block = VorbisMemoryStream::DecodeAll(ogg.data(), int64_t(ogg.size()));
  if (!block) return -1;
  long total = long(block->GetUsedBytes());
  QkAL_Free(block->GetData());
  delete block;
  return total;
}

}  // namespace

int main() {
  std::vector<uint8_t> ogg;
  std::string error;
  if (!orvbuild::EncodeOgg(MusicWav(), 0.4f, 1, ogg, error)) {
    std::fprintf(stderr, "encoding failed: %s\n", error.c_str());
    return 1;
  }
  AudioEngine_Create();
  (*AudioEngine_GetInstance())->Init();

  const long expected = long(kRate) * kSeconds * 4;
  long plainBytes = 0, streamBytes = 0, wholeBytes = 0;
  double plain = bench::ns_per_op([&] { plainBytes = PlainDecode(ogg); }, 1, 5);
  double stream = bench::ns_per_op([&] { streamBytes = StreamDecode(ogg); }, 1, 5);
  double whole = bench::ns_per_op([&] { wholeBytes = WholeDecode(ogg); }, 1, 5);
  if (plainBytes != expected || streamBytes != expected || wholeBytes != expected) {
    std::fprintf(stderr, "decoded %ld / %ld / %ld bytes, expected %ld\n", plainBytes, streamBytes, wholeBytes,
                 expected);
    return 1;
  }
  std::printf("60 s stereo 44.1 kHz Ogg Vorbis, %zu bytes\n", ogg.size());
  bench::report("stream read in 16 KB blocks", stream, "ov_read loop", plain);
  bench::report("whole sound decoded at load", whole, "ov_read loop", plain);
  const double seconds = kSeconds * 1e9;
  std::printf("  real-time factor: stream %.0fx, whole %.0fx, ov_read loop %.0fx\n", seconds / stream,
              seconds / whole, seconds / plain);

  AudioEngine_Destroy();
  return 0;
}
