// The audio library started for a test: QkAL_Init as the front end calls it, then
// the output device swapped for a memory device that renders only when the test
// asks, so every sample and every end of playback is deterministic.
#pragma once

#include <deque>

#include "audio_fixture.h"
#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/qkal.h"

namespace audiotest {

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QkAL_Init(), Ok);
    context = qkalcGetCurrentContext();
    device = SwapInMemoryDevice();
    log.lines.clear();
  }
  void TearDown() override {
    QkAL_Quit();
    AudioGain_SetClock(nullptr);
  }

  // Encoded data as the game data holds it: {u32 byte count, bytes}, kept alive.
  const uint8_t* Entry(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t>& e = entries.emplace_back();
    Put32(e, uint32_t(bytes.size()));
    e.insert(e.end(), bytes.begin(), bytes.end());
    return e.data();
  }
  // An asset of group 0 with its data attached and prepared; its sound id.
  int32_t AddSound(const std::vector<uint8_t>& bytes, int32_t kind, float duration, const char* name = "snd") {
    QkAL_SoundDescription d{name, nullptr, kind, 1.0f, 0, nextEntry, duration};
    int32_t id = -1;
    EXPECT_EQ(QkAL_AudioCreate(&d, &id), Ok);
    EXPECT_EQ(QkAL_AudioSetData(0, nextEntry++, Entry(bytes)), Ok);
    Audio_LookupAsset(id)->Prepare();
    return id;
  }
  // A WAV sound of constant 16-bit samples (mono, 48 kHz).
  int32_t AddConstantSound(int frames, int16_t value = 16384, const char* name = "snd") {
    return AddSound(PcmWav(1, 48000, 16, Samples16(std::vector<int16_t>(size_t(frames), value))), 0,
                    float(frames) / 48000.0f, name);
  }
  // Plays `sound` placed at `emitter`; the library's answer, the voice in `voice`.
  QkALResult PlayAt(int32_t sound, int32_t emitter, int32_t* voice = nullptr) {
    AudioPlayParams p;
    p.sound = sound;
    p.positioning = 2;
    p.emitter = emitter;
    int32_t made = -1;
    const QkALResult result = QkAL_AudioPlay(&p, &made);
    if (voice != nullptr) *voice = made;
    return result;
  }
  int32_t Play(int32_t sound, bool loop = false, double priority = 0.0) {
    AudioPlayParams p;
    p.sound = sound;
    p.loop = loop;
    p.priority = priority;
    int32_t voice = -1;
    EXPECT_EQ(QkAL_AudioPlay(&p, &voice), Ok);
    return voice;
  }
  std::vector<float> Render(int32_t frames) {
    Mixer_SetLastMixTime(0);  // every source starts at the block's first frame
    std::vector<float> out(size_t(frames) * 2, -99.0f);
    device->RenderSamples(out.data(), frames);
    device->AdvanceSources(frames);
    return out;
  }
  bool IsPlaying(int32_t id) {
    uint8_t v = 0;
    QkAL_AudioIsPlaying(id, &v);
    return v;
  }
  // The end-of-playback events waiting, as {voice id, stopped}.
  std::vector<std::pair<int32_t, bool>> Events() {
    std::vector<std::pair<int32_t, bool>> out;
    QkAL_EndOfPlaybackEvent e;
    while (QkAL_PopEndOfPlaybackEvent(&e) == Ok) out.push_back({e.voiceId, e.stopped != 0});
    return out;
  }

  LogCatcher log;
  ALCcontext_struct* context = nullptr;
  MemoryDevice* device = nullptr;
  std::deque<std::vector<uint8_t>> entries;
  int32_t nextEntry = 0;
};

// A clock for fades that moves only when the test says.
struct FakeClock {
  FakeClock() {
    Now() = 1'000'000'000;
    AudioGain_SetClock([] { return Now(); });
  }
  ~FakeClock() { AudioGain_SetClock(nullptr); }
  static int64_t& Now() {
    static int64_t now = 0;
    return now;
  }
  void Advance(int64_t milliseconds) { Now() += milliseconds * 1'000'000; }
};

}  // namespace audiotest
