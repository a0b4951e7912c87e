// orvolith-play-wav: plays a WAV file through the runtime's audio library, on the
// output the fallback picks (PulseAudio, the system OpenAL library, or the null
// device), and prints the library's lines and the device it chose.
//   orvolith-play-wav [--seconds S] [--openal-library NAME] [--loop] file.wav
// The file is streamed: this program is its decoder, feeding a buffer queue that
// the mixer's source drains.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/openal_library.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/mixer/bus_registry.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/wav_file_stream.h"

namespace {

void PrintLine(int, const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// One decoder pass: fill every free block; flag the end when the stream ran out.
bool Decode(WavFileStream& stream, BufferQueue& queue) {
  queue.ClearEndOfData();
  while (AudioDataBuffer* block = queue.AcquireFreeBuffer()) {
    stream.Read(block);
    if (stream.GetState() == CompressedAudioStream::kOpen) {
      queue.ClearEndOfData();
      queue.SubmitBuffer(block);
      continue;
    }
    if (stream.GetState() == CompressedAudioStream::kEnded) {
      if (block->GetUsedBytes() == 0)
        queue.ReturnFreeBuffer(block);
      else
        queue.SubmitBuffer(block);
      queue.SetFlags(BufferQueue::kEndOfData);
      return true;
    }
    queue.ReturnFreeBuffer(block);
    queue.SetFlags(BufferQueue::kDecoderDone);
    return false;
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: orvolith-play-wav [--seconds S] [--openal-library NAME] [--loop] file.wav\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600.0;
  bool loop = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--openal-library") && i + 1 < argc)
      OpenAL_SetLibraryName(argv[++i]);
    else if (!std::strcmp(argv[i], "--loop"))
      loop = true;
    else if (argv[i][0] != '-' && !path)
      path = argv[i];
    else
      return Usage();
  }
  if (!path) return Usage();

  static const QkALLoggerFunctions logger{PrintLine};
  QkAL_SetLogger(&logger);
  AudioEngine_Create();
  (*AudioEngine_GetInstance())->Init();  // its file system opens the file
  WavFileStream stream(path);
  stream.Open();
  if (stream.GetState() != CompressedAudioStream::kOpen) {
    std::fprintf(stderr, "Cannot play %s: %s", path, stream.GetError().c_str());
    AudioEngine_Destroy();
    return 1;
  }
  stream.SetLooping(loop);

  AudioBusRegistry_Create();
  ALCdevice_struct* device = ALCdevice_OpenOutput();
  std::printf("Output device: %s\n", device->KindName());
  std::fflush(stdout);
  ALCcontext_struct* context = qkalcCreateContext(device);
  qkalcMakeContextCurrent(context);
  {
    BufferQueue queue(nullptr);
    int32_t source = 0;
    qkalGenSources(1, &source);
    qkalSourcei(source, al::kSourceType, al::kStreaming);
    qkalSourcei(source, al::kNonSpatial, 1);
    qkalSourcePointer(source, al::kBufferQueue, &queue);
    AudioStreamInfo info = stream.GetStreamInfo();
    std::printf("Playing %s: %d Hz, %d channels, %.3f s\n", path, info.sampleRate, info.channels, info.duration);
    std::fflush(stdout);
    bool decoding = Decode(stream, queue);
    qkalSourcePlay(source);
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (decoding) decoding = Decode(stream, queue);
      int32_t state = 0;
      qkalGetSourcei(source, al::kSourceState, &state);
      if (state == al::kStopped) break;
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    qkalSourceStopNow(source);
    queue.SetFlags(BufferQueue::kDecoderDone);
    ALCdevice_CloseOutput(device);
    qkalcSetContextsDevice(context, nullptr);
    int32_t ids[1] = {source};
    qkalDeleteSources(1, ids);
  }
  stream.Close();
  qkalcMakeContextCurrent(nullptr);
  qkalcDestroyContext(context);
  AudioBusRegistry_Destroy();
  AudioEngine_Destroy();
  std::printf("Done\n");
  return 0;
}
