// Voices through the library's entry points: the life-cycle table (play, pause,
// resume, stop, fade, loop against the renderer and the tick: states and the
// end-of-playback events), voice choice by priority, gains and fades, pitch
// clipping, positions and loop points.
#include <cmath>
#include <limits>

#include "library_fixture.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/library/library_voices.h"
#include "tools/builder/ogg.h"

using namespace audiotest;

namespace {

class VoiceTest : public LibraryTest {};

// The requests and passes a row can string together. Three of them stop: by the voice's id with a
// fade, through the call that ends all voices at once, and by the sound's id, which reaches the
// voices playing it.
enum Step { kPlay, kPlayLooping, kRender, kTick, kPause, kResume, kStop, kStopAtOnce, kStopSound };

// One story for a voice and what must hold after its last step. A paused voice still counts as
// playing, so both flags can be true together; an empty events list means no event may have
// arrived.
struct LifeRow {
  const char* name;
  std::vector<Step> steps;
  bool playing;
  bool paused;
  std::vector<bool> events;  // the stopped flag of each end-of-playback event
};

// Each row starts one voice and replays its steps, then compares the states and the events. A
// fading stop needs a pass before the tick can report it; a stop at once, or of a paused voice, is
// reported by the tick without one.
TEST_F(VoiceTest, LifeCycleGivesStatesAndOneEventPerFinishedVoice) {
  const std::vector<LifeRow> rows = {
      {"plays to its end", {kPlay, kRender, kRender, kRender, kTick}, false, false, {false}},
      {"stopped with a fade", {kPlay, kRender, kStop, kRender, kTick}, false, false, {true}},
      {"stopped at once", {kPlay, kRender, kStopAtOnce, kTick}, false, false, {true}},
      {"stopped through its sound", {kPlay, kRender, kStopSound, kRender, kTick}, false, false, {true}},
      {"paused holds it", {kPlay, kRender, kPause, kRender, kRender, kRender, kTick}, true, true, {}},
      {"resumed plays on to the end",
       {kPlay, kRender, kPause, kRender, kRender, kResume, kRender, kRender, kTick},
       false,
       false,
       {false}},
      {"stopped while paused", {kPlay, kRender, kPause, kStop, kTick}, false, false, {true}},
      {"looping never ends", {kPlayLooping, kRender, kRender, kRender, kRender, kTick}, true, false, {}},
      {"stopped twice reports once", {kPlay, kRender, kStop, kStop, kRender, kTick, kTick}, false, false, {true}},
      {"not rendered yet", {kPlay, kTick}, true, false, {}},
  };
  // At 48000 frames a second and 256 a pass, the first pass leaves 224 frames and the second runs
  // the sound out. The paused row therefore renders three more passes, 768 frames, which would end
  // the voice if it were not held.
  const int32_t sound = AddConstantSound(480);  // 10 ms
  for (const LifeRow& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t voice = -1;
    for (Step step : row.steps) {
      switch (step) {
        case kPlay: voice = Play(sound); break;
        case kPlayLooping: voice = Play(sound, true); break;
        case kRender: Render(256); break;
        case kTick: ASSERT_EQ(QkAL_Tick(), Ok); break;
        case kPause: QkAL_AudioPause(voice); break;
        case kResume: QkAL_AudioResume(voice); break;
        case kStop: QkAL_AudioStop(voice); break;
        case kStopAtOnce: QkAL_AudioStopAll(1); break;
        case kStopSound: QkAL_AudioStop(sound); break;
      }
    }
    // A refused play leaves -1 here and fails at once, before the id is used for the queries
    // below. Voice ids lie above 400000, which keeps them apart from sound ids.
    ASSERT_GT(voice, 400000);
    EXPECT_EQ(IsPlaying(voice), row.playing);
    uint8_t paused = 0;
    QkAL_AudioIsPaused(voice, &paused);
    EXPECT_EQ(paused != 0, row.paused);
    std::vector<std::pair<int32_t, bool>> events = Events();
    ASSERT_EQ(events.size(), row.events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].first, voice);
      EXPECT_EQ(events[i].second, row.events[i]);
    }
    // The looping, paused and unrendered rows leave their voice alive. It is ended and ticked here
    // and its event thrown away, so that the next row counts nothing but its own.
    QkAL_AudioStopAll(1);
    QkAL_Tick();
    Events();
  }
}

// Ids rise by one with each play. The last part ends both voices first: the next play still gets
// the following number, and the first id is refused instead of leading to a newer voice.
TEST_F(VoiceTest, VoiceIdsCountUpAndSoundIdsResolve) {
  const int32_t sound = AddConstantSound(480);
  const int32_t first = Play(sound);
  const int32_t second = Play(sound);
  EXPECT_EQ(second, first + 1);
  int32_t id = -1;
  EXPECT_EQ(QkAL_AudioGetIdFromVoice(second, &id), Ok);
  EXPECT_EQ(id, sound);
  EXPECT_EQ(QkAL_AudioGetIdFromVoice(second + 10, &id), VoiceNotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Index did not map to an existing sound instance\n");
  // A finished voice id no longer answers, its number is never handed out again.
  QkAL_AudioStopAll(1);
  QkAL_Tick();
  EXPECT_EQ(Play(sound), second + 1);
  float gain = 0;
  EXPECT_EQ(QkAL_AudioGetGain(first, &gain), VoiceNotFound);
}

// With a single source, b takes over the source of a while the end of a is still unreported. One
// tick must then give both events, oldest first, each with its own flag: a ran out by itself, b
// was asked to stop.
TEST_F(VoiceTest, TwoVoicesOnOneSourceEndInOrder) {
  ASSERT_EQ(QkAL_EngineSetNumVoices(1), Ok);
  const int32_t sound = AddConstantSound(100);
  // The sound's 100 frames end well within the pass of 256, and no tick follows before b is
  // played.
  const int32_t a = Play(sound);
  Render(256);  // a runs out
  const int32_t b = Play(sound, false, 1.0);
  QkAL_AudioStop(b);  // stopped by request before the tick
  Render(16);
  QkAL_Tick();
  EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, bool>>{{a, false}, {b, true}}));
}

// Both sources are taken by priorities 1 and 5, so each further play has to displace a voice or be
// refused with -1.
TEST_F(VoiceTest, PriorityDecidesWhichVoiceIsTakenOver) {
  ASSERT_EQ(QkAL_EngineSetNumVoices(2), Ok);
  const int32_t sound = AddConstantSound(48000);
  const int32_t low = Play(sound, false, 1.0);
  const int32_t high = Play(sound, false, 5.0);
  EXPECT_EQ(Play(sound, false, 1.0), -1);  // equal priority never takes over
  // Priority 3 beats 1 but not 5, so the voice that goes is low and high plays on.
  const int32_t newer = Play(sound, false, 3.0);
  EXPECT_GT(newer, high);
  EXPECT_FALSE(IsPlaying(low));
  EXPECT_TRUE(IsPlaying(high));
  // A voice fading out is taken first, even by the lowest priority.
  QkAL_AudioStop(high);
  // No pass has been rendered since the stop, so high is still in its fade and gives up its source
  // to priority -5, while newer with priority 3 keeps its own.
  EXPECT_GT(Play(sound, false, -5.0), newer);
  EXPECT_TRUE(IsPlaying(newer));
}

// A real change of count ends all voices and reports them as stopped; setting the current 128
// again must leave them alone. A negative count is held to 0, after which plays are refused until
// there are voices again.
TEST_F(VoiceTest, VoiceCountChangeEndsEveryVoiceAsStopped) {
  const int32_t sound = AddConstantSound(48000);
  const int32_t a = Play(sound), b = Play(sound);
  ASSERT_EQ(QkAL_EngineSetNumVoices(128), Ok);  // unchanged: nothing happens
  EXPECT_TRUE(IsPlaying(a));
  ASSERT_EQ(QkAL_EngineSetNumVoices(-5), Ok);
  EXPECT_TRUE(log.Has("4:Setting audio channel count to 0\n"));
  EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, bool>>{{a, true}, {b, true}}));
  EXPECT_EQ(Play(sound), -1);
  ASSERT_EQ(QkAL_EngineSetNumVoices(4), Ok);
  // Ids go on from b across the change of count, so an id held from before cannot match a new
  // voice.
  EXPECT_GT(Play(sound), b);
  // A count no mix plays at once would take the machine's memory in sources and
  // buffer queues: it is held to the library's most.
  ASSERT_EQ(QkAL_EngineSetNumVoices(101929), Ok);
  EXPECT_TRUE(log.Has("2:Audio channel count 101929 is more than the 4096 voices the library plays; it plays 4096\n"));
  EXPECT_EQ((*AudioEngine_GetInstance())->GetNumVoices(), 4096u);
  ASSERT_EQ(QkAL_EngineSetNumVoices(128), Ok);
}

// The sample 16384 is half of full scale, and a mono sound reaches each side at 0.7071. The gains
// multiply onto that: the sound's 0.5 gives 0.25, the half-finished voice fade 0.125, the group's
// 0.5 gives 0.0625.
TEST_F(VoiceTest, GainsOfSoundVoiceAndGroupMultiplyAndFade) {
  // Fades follow this clock and not the rendered frames, so the passes in level() do not move
  // them. Time has to be advanced and then a tick run before the new gain shows.
  FakeClock clock;
  const int32_t sound = AddConstantSound(48000, 16384);
  const int32_t voice = Play(sound);
  // The left channel once a change of gain has glided in (one pass).
  auto level = [&] {
    Render(64);
    // Frames are interleaved stereo, so index 126 is the left sample of the last of the 64 frames.
    return Render(64)[63 * 2];
  };
  EXPECT_NEAR(level(), 0.5f * 0.70710677f, 1e-5);
  QkAL_AudioSetGain(sound, 0, 0.5f);
  EXPECT_NEAR(level(), 0.25f * 0.70710677f, 1e-5);
  QkAL_AudioSetGain(voice, 1000, 0.0f);  // fade the voice out over a second
  clock.Advance(500);
  QkAL_Tick();
  float gain = 0;
  QkAL_AudioGetGain(voice, &gain);
  EXPECT_FLOAT_EQ(gain, 0.5f);
  EXPECT_NEAR(level(), 0.125f * 0.70710677f, 1e-5);
  int32_t group = -1;
  ASSERT_EQ(QkAL_GroupCreate("audiogroup_default", "", &group), Ok);
  // The group calls below use 0 directly, and the sound is expected to follow that group's gain.
  ASSERT_EQ(group, 0);
  QkAL_GroupSetGain(0, 0, 0.5f);
  QkAL_Tick();
  EXPECT_NEAR(level(), 0.0625f * 0.70710677f, 1e-5);
  clock.Advance(500);  // the voice's fade ends at 0
  QkAL_Tick();
  EXPECT_NEAR(level(), 0.0f, 1e-6);
  QkAL_AudioSetGain(voice, 0, -3.0f);  // negative gains are 0
  QkAL_AudioGetGain(voice, &gain);
  EXPECT_EQ(gain, 0.0f);
  EXPECT_EQ(QkAL_AudioSetGain(12345, 0, 1.0f), NotFound);
}

// expected is the pitch after clipping. warned stands for the clipping message, noted for the
// extra one that explains the lower limit of compressed sounds.
struct PitchRow {
  bool compressed;
  float pitch;
  float expected;
  bool warned;
  bool noted;
};

// Uncompressed sounds go from 1/256 to 256, compressed ones up to 4 only. So 300 becomes 256 and
// 0.001 becomes 0.00390625, while a compressed 8 becomes 4 and a compressed 3 passes untouched.
TEST_F(VoiceTest, PitchIsClippedWithAWarning) {
  const int32_t plain = AddConstantSound(48000);
  std::vector<int16_t> samples(4800, 1000);
  std::vector<uint8_t> ogg;
  std::string error;
  ASSERT_TRUE(orvbuild::EncodeOgg(PcmWav(1, 48000, 16, Samples16(samples)), 0.3f, 1, ogg, error)) << error;
  const int32_t compressed = AddSound(ogg, 102, 0.1f);
  const PitchRow rows[] = {
      {false, 1.5f, 1.5f, false, false},  {false, 300.0f, 256.0f, true, false}, {true, 8.0f, 4.0f, true, true},
      {true, 3.0f, 3.0f, false, false},   {false, 0.001f, 0.00390625f, true, false},
  };
  for (const PitchRow& r : rows) {
    SCOPED_TRACE(r.pitch);
    log.lines.clear();
    const int32_t voice = Play(r.compressed ? compressed : plain);
    ASSERT_EQ(QkAL_AudioSetPitch(voice, r.pitch), Ok);
    // The pitch is read from the voice's own source, which shows that the clipped value reached
    // the mixer and was not just stored in the library.
    AudioNoise* v = Audio_FindVoice(voice);
    float applied = 0;
    qkalGetSourcef(v->SourceId(), 0x1003, &applied);
    EXPECT_FLOAT_EQ(applied, r.expected);
    // to_string prints six decimals, so the lowest pitch has to appear in the message as 0.003906.
    // Comparing with the flag also demands that the message is absent when nothing was clipped.
    EXPECT_EQ(log.Has("3:Warning: Source pitch was clipped to " + std::to_string(r.expected) + "\n"), r.warned);
    EXPECT_EQ(log.Has("4:Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n"), r.noted);
    QkAL_AudioStopAll(1);
  }
}

TEST_F(VoiceTest, LoopPointsOfSoundsAndVoicesAreClipped) {
  const int32_t sound = AddConstantSound(3 * 48000);  // 3 s
  struct Row {
    bool end;
    double value;
    double stored;
    const char* warning;
  };
  // The order matters, since each row starts from the points the earlier ones stored. With the
  // start at 1, an end of 0.5 is raised to 1, yet -2 goes to 0 and a plain 0 is accepted without a
  // warning.
  const Row rows[] = {
      {false, -1.0, 0.0, "3:Warning: Loop start was clipped to 0.000000 as it cannot be negative (-1.000000)\n"},
      {false, 5.0, 3.0, "3:Warning: Loop start (5.000000) was clipped to 3.000000 as it cannot be greater than the loop end (3.000000)\n"},
      {false, 1.0, 1.0, nullptr},
      {true, -2.0, 0.0, "3:Warning: Loop end (-2.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n"},
      {true, 0.5, 1.0, "3:Warning: Loop end (0.500000) was clipped to 1.000000 as it cannot be less than the loop start (1.000000)\n"},
      {true, 10.0, 3.0, "3:Warning: Loop end (10.000000) was clipped to 3.000000 as it cannot be greater than the duration\n"},
      {true, 0.0, 0.0, nullptr},
  };
  const int32_t voice = Play(sound, true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    // Sound and voice go through the same sequence, so both hold the same points whenever a row
    // begins and must give the same warning.
    for (int32_t id : {sound, voice}) {
      log.lines.clear();
      ASSERT_EQ(r.end ? QkAL_LoopSetEnd(id, r.value) : QkAL_LoopSetStart(id, r.value), Ok);
      // No row stores -7, so a getter that writes nothing cannot pass by luck.
      double stored = -7;
      r.end ? QkAL_LoopGetEnd(id, &stored) : QkAL_LoopGetStart(id, &stored);
      EXPECT_DOUBLE_EQ(stored, r.stored);
      if (r.warning) {
        EXPECT_TRUE(log.Has(r.warning)) << (log.lines.empty() ? "" : log.lines[0]);
      } else {
        EXPECT_TRUE(log.lines.empty());
      }
    }
  }
  // The voice's source loops over the stored region.
  uint8_t looping = 0;
  EXPECT_EQ(QkAL_LoopGetState(voice, &looping), Ok);
  EXPECT_TRUE(looping);
  // Loop points can be set on either kind of id, but the looping state belongs to voices, so a
  // sound id is refused here.
  EXPECT_EQ(QkAL_LoopGetState(sound, &looping), VoiceNotFound);
  int32_t queue = 0;
  QkAL_QueueCreate(2, 48000, 0, 0, &queue);
  EXPECT_EQ(QkAL_LoopSetStart(queue, 1.0), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Audio queues do not support looping operations\n");
}

TEST_F(VoiceTest, PlaybackPositionsOfSoundsAndVoices) {
  const int32_t sound = AddConstantSound(48000);  // 1 s
  // A position equal to the duration is already refused for a sound; it has to lie below it.
  EXPECT_EQ(QkAL_AudioSetPlaybackPosition(sound, 1.0f), InvalidValue);
  EXPECT_STREQ(QkAL_GetLastError(), "Audio playback position cannot be greater than its duration\n");
  // Compared with the duration the library answers, in single precision: 0.7f
  // lies just below the double 0.7, but equals the duration as answered.
  SoundRecord* record = Audio_LookupAsset(sound);
  ASSERT_NE(record, nullptr);
  // The duration is written straight into the record, which lets one sound stand for several
  // lengths. It is set back to 1.0 before the playback part.
  record->info.duration = 0.7;
  EXPECT_EQ(QkAL_AudioSetPlaybackPosition(sound, 0.7f), InvalidValue);
  record->info.duration = -1.0;  // unknown: every position is refused
  EXPECT_EQ(QkAL_AudioSetPlaybackPosition(sound, 0.0f), InvalidValue);
  record->info.duration = 1.0;
  ASSERT_EQ(QkAL_AudioSetPlaybackPosition(sound, 0.25f), Ok);
  float position = -1;
  QkAL_AudioGetPlaybackPosition(sound, &position);
  EXPECT_FLOAT_EQ(position, 0.25f);
  const int32_t voice = Play(sound);  // new voices start at the sound's position
  QkAL_AudioGetPlaybackPosition(voice, &position);
  EXPECT_FLOAT_EQ(position, 0.25f);  // still waiting for its first pass
  // 480 frames are 0.01 s, which moves the voice from 0.25 to 0.26.
  Render(480);
  QkAL_AudioGetPlaybackPosition(voice, &position);
  EXPECT_NEAR(position, 0.26f, 1e-4);
  ASSERT_EQ(QkAL_AudioSetPlaybackPosition(voice, 0.75f), Ok);
  QkAL_AudioGetPlaybackPosition(voice, &position);
  EXPECT_FLOAT_EQ(position, 0.75f);
  // Voices are not checked: a time past the end, however far, plays from the end.
  for (float far : {5.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(QkAL_AudioSetPlaybackPosition(voice, far), Ok);
    QkAL_AudioGetPlaybackPosition(voice, &position);
    EXPECT_FLOAT_EQ(position, 1.0f) << far;
  }
  int32_t queue = 0;
  QkAL_QueueCreate(2, 48000, 0, 0, &queue);
  EXPECT_EQ(QkAL_AudioSetPlaybackPosition(queue, 0.0f), NotFound);
}

TEST_F(VoiceTest, ListenerMasksAndQueries) {
  const int32_t sound = AddConstantSound(48000, 16384, "snd_beep");
  const int32_t voice = Play(sound);
  // An arbitrary start value that shows whether the call wrote to it: a sound answers Ok but
  // leaves it alone.
  uint32_t mask = 77;
  EXPECT_EQ(QkAL_AudioGetListenerMask(sound, &mask), Ok);
  EXPECT_EQ(mask, 77u);  // sounds have no mask: left as it was
  EXPECT_EQ(QkAL_AudioSetListenerMask(sound, 2), VoiceNotFound);
  // Mask 2 has the second bit set and not the first, so the voice drops out of the device's mix
  // from its very first pass.
  EXPECT_EQ(QkAL_AudioSetListenerMask(voice, 2), Ok);
  QkAL_AudioGetListenerMask(voice, &mask);
  EXPECT_EQ(mask, 2u);
  EXPECT_EQ(Render(64)[2 * 63], 0.0f);  // the device hears listener 1 only
  const char* name = nullptr;
  QkAL_AudioGetName(voice, &name);
  EXPECT_STREQ(name, "snd_beep");
  int32_t id = -1;
  EXPECT_EQ(QkAL_AudioGetIdFromName("snd_beep", &id), Ok);
  EXPECT_EQ(id, sound);
  EXPECT_EQ(QkAL_AudioGetIdFromName("nothing", &id), InvalidValue);
  float duration = 0;
  QkAL_AudioGetDuration(voice, &duration);
  EXPECT_FLOAT_EQ(duration, 1.0f);
  uint8_t exists = 0;
  QkAL_AudioExists(sound, &exists);
  EXPECT_TRUE(exists);
  QkAL_AudioExists(voice + 100, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(QkAL_AudioIsPlaying(voice, nullptr), NullArgument);
  EXPECT_STREQ(QkAL_GetLastError(), "A given parameter was nullptr\n");
}

}  // namespace
