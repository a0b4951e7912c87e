// Ogg Vorbis sounds come from the game's data file and from files beside it: the
// stream (open with its checks, block reads with a loop, seeks) and the whole-sound
// decoder must refuse or cut short what they cannot play, never crash or read past
// the bytes they were given.
#include <cstdint>
#include <vector>

#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/stream/vorbis_stream.h"

namespace {

// A whole-sound decode allocates what the stream claims; past this the input only
// measures the allocator.
constexpr double kMaxWholeBytes = 64.0 * 1024 * 1024;

struct Setup {
  Setup() {
    AudioEngine_Create();
    (*AudioEngine_GetInstance())->Init();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  // A copy of exactly the input's size lets the sanitizer see any read past it.
  std::vector<uint8_t> bytes(data, data + size);
  {
    VorbisMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    stream.Open();
    if (stream.GetState() == CompressedAudioStream::kOpen) {
      std::vector<uint8_t> memory(4096);
      AudioDataBuffer block(memory.data(), memory.size(), 1);
      stream.SetLoopEnd(0.01);
      stream.SetLooping(size & 1);
      for (int pass = 0; pass < 4 && stream.GetState() == CompressedAudioStream::kOpen; ++pass) {
        block.Reset();
        stream.Read(&block);
      }
      stream.Seek(0.001);
      if (stream.GetState() == CompressedAudioStream::kOpen) {
        block.Reset();
        stream.Read(&block);
      }
    }
    if (stream.GetState() != CompressedAudioStream::kFailed) stream.Close();
  }
  AudioStreamInfo info;
  VorbisMemoryStream::GetInfo(bytes.data(), int64_t(bytes.size()), &info);
  if (info.duration >= 0 && info.duration * info.sampleRate * info.channels * 2 <= kMaxWholeBytes) {
    if (AudioDataBuffer* whole = VorbisMemoryStream::DecodeAll(bytes.data(), int64_t(bytes.size()))) {
      QkAL_Free(whole->GetData());
      delete whole;
    }
  }
  return 0;
}
