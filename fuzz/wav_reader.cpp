// WAV files are outside input: the stream reader (header, chunk scan, reads with a
// loop, seeks and loop points at any time) and the in-memory image upload must
// refuse what they cannot play and never read past the file or the image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/stream/wav_file_stream.h"

namespace {

const uint8_t* g_Data = nullptr;
size_t g_Size = 0;

// Every path opens the current input, held in memory.
QkALResult OpenInput(const char*, void* context, QkALFileOpened onOpened, QkALFileFailed onFailed) {
  FILE* file = g_Size ? fmemopen(const_cast<uint8_t*>(g_Data), g_Size, "rb") : nullptr;
  return file ? onOpened(file, context) : onFailed(context);
}
int CloseInput(void* f) { return std::fclose(static_cast<FILE*>(f)); }
size_t ReadInput(void* b, size_t s, size_t n, void* f) { return std::fread(b, s, n, static_cast<FILE*>(f)); }
int SeekInput(void* f, long o, int w) { return std::fseek(static_cast<FILE*>(f), o, w); }
long TellInput(void* f) { return std::ftell(static_cast<FILE*>(f)); }

struct Setup {
  Setup() {
    static const QkALFileSystemFunctions files{OpenInput, CloseInput, ReadInput, SeekInput, TellInput};
    QkAL_SetFileSystem(&files);
    AudioEngine_Create();
    (*AudioEngine_GetInstance())->Init();
    context = qkalcCreateContext(nullptr);
    qkalcMakeContextCurrent(context);
  }
  ALCcontext_struct* context;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  g_Data = data;
  g_Size = size;
  {
    WavFileStream stream("input.wav");
    stream.Open();
    if (stream.GetState() == CompressedAudioStream::kOpen) {
      std::vector<uint8_t> memory(4096);
      AudioDataBuffer block(memory.data(), memory.size(), 1);
      stream.SetLoopEnd(0.01);
      stream.SetLooping(size & 1);
      for (int pass = 0; pass < 3 && stream.GetState() == CompressedAudioStream::kOpen; ++pass) {
        block.Reset();
        stream.Read(&block);
      }
      // Seek and loop times come from scripts: any double, the input's last 8 bytes.
      double seconds = 0.001;
      if (size >= 8) std::memcpy(&seconds, data + size - 8, sizeof seconds);
      stream.Seek(seconds);
      stream.SetLoopStart(-seconds);
      stream.SetLoopEnd(seconds);
      if (stream.GetState() == CompressedAudioStream::kOpen) {
        block.Reset();
        stream.Read(&block);
      }
      stream.Close();
    }
  }
  // The image upload reads in place: a copy of exactly the input's size lets the
  // sanitizer see any read past it.
  std::vector<uint8_t> image(data, data + size);
  int32_t id = Audio_CreateBufferFromWave(image.data(), uint32_t(image.size()));
  if (id != 0) qkalDeleteBuffers(1, &id);
  return 0;
}
