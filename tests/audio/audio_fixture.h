// Test helpers of the audio library: a software AL context on a device that is
// never started (blocks are rendered by the test itself, to memory), the bus
// registry, a log catcher, and WAV images built byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/mixer/bus_registry.h"
#include "runtime/audio/mixer/mixer_render.h"

namespace audiotest {

// Everything the library logs, with its level, while installed.
struct LogCatcher {
  LogCatcher() {
    Current() = this;
    static const QkALLoggerFunctions table{[](int level, const char* text) {
      if (Current()) Current()->lines.push_back(std::to_string(level) + ":" + text);
    }};
    QkAL_SetLogger(&table);
  }
  ~LogCatcher() { Current() = nullptr; }
  bool Has(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  static LogCatcher*& Current() {
    static LogCatcher* current = nullptr;
    return current;
  }
  std::vector<std::string> lines;
};

// A device that renders only when the test asks: 48 kHz stereo in the format given.
class MemoryDevice : public ALCdevice_struct {
 public:
  explicit MemoryDevice(int32_t outputFormat = 0x10011) {
    format = outputFormat;
    SetupPanning();
  }
};

// The current context's output device closed and replaced by a memory device
// that renders only when the test asks; the new device.
inline MemoryDevice* SwapInMemoryDevice() {
  ALCcontext_struct* context = qkalcGetCurrentContext();
  ALCdevice_CloseOutput(context->device);
  auto* device = new MemoryDevice;
  qkalcSetContextsDevice(context, device);
  AudioBusRegistry_Get()->OnDeviceChanged({48000, 2});
  return device;
}

// Context on a memory device, made current, with a fresh bus registry.
class AudioContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qkalGetError();
    device = new MemoryDevice;
    context = qkalcCreateContext(device);
    qkalcMakeContextCurrent(context);
    registry = AudioBusRegistry_Create();
    Mixer_SetLastMixTime(0);
  }
  void TearDown() override {
    AudioBusRegistry_Destroy();
    qkalcMakeContextCurrent(nullptr);
    qkalcDestroyContext(context);
    delete device;
    qkalGetError();
  }

  int32_t NewSource() {
    int32_t id = 0;
    qkalGenSources(1, &id);
    return id;
  }
  // A buffer over the test's own bytes (they must outlive it).
  int32_t NewBuffer(int32_t format, const std::vector<uint8_t>& bytes, int32_t frequency) {
    int32_t id = 0;
    qkalGenBuffers(1, &id);
    qkalBufferData(id, format, bytes.data(), int32_t(bytes.size()), frequency);
    return id;
  }
  ALsource* Source(int32_t id) { return context->FindSource(id); }
  // A source heard equally on both channels at its gain, given a buffer, not started.
  int32_t NonSpatialSource(int32_t buffer) {
    int32_t s = NewSource();
    qkalSourcei(s, 0xE000, 1);
    qkalSourcei(s, 0x1009, buffer);
    return s;
  }
  // A source made to play its buffer, started and through the refill step.
  int32_t PlayingSource(int32_t buffer) {
    int32_t s = NewSource();
    qkalSourcei(s, 0x1009, buffer);
    qkalSourcePlay(s);
    Source(s)->BufferNewData(context);
    return s;
  }
  std::vector<float> Render(int32_t frames) {
    std::vector<float> out(size_t(frames) * 2, -99.0f);
    device->RenderSamples(out.data(), frames);
    device->AdvanceSources(frames);
    return out;
  }

  MemoryDevice* device = nullptr;
  ALCcontext_struct* context = nullptr;
  AudioBusRegistry* registry = nullptr;
};

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
inline void PutChunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
  v.insert(v.end(), id, id + 4);
  Put32(v, uint32_t(body.size()));
  v.insert(v.end(), body.begin(), body.end());
}
inline std::vector<uint8_t> FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  std::vector<uint8_t> b;
  Put16(b, tag);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * channels * (bits / 8));
  Put16(b, uint16_t(channels * (bits / 8)));
  Put16(b, bits);
  return b;
}
// RIFF/WAVE image from chunks already laid out.
inline std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
  Put32(v, uint32_t(chunks.size() + 4));
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}
inline std::vector<uint8_t> PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, channels, rate, bits));
  PutChunk(chunks, "data", data);
  return Riff(chunks);
}
inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> v;
  for (int16_t s : samples) Put16(v, uint16_t(s));
  return v;
}
inline std::vector<uint8_t> SamplesFloat(const std::vector<float>& samples) {
  std::vector<uint8_t> v(samples.size() * 4);
  std::memcpy(v.data(), samples.data(), v.size());
  return v;
}

}  // namespace audiotest
