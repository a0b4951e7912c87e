// Sync groups, buses and effects, audio inputs and the small entry points, through
// the library: tracks that start in one pass and stay in step, the sync-group state
// rules with their messages, effect chains on a bus heard at the output, and the
// checks of the bus, effect and input entry points.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

#include "library_fixture.h"
#include "ogg_fixture.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/effects/eq_effect.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/library/library_voices.h"

using namespace audiotest;

namespace {

class SyncGroupTest : public LibraryTest {
 protected:
  int32_t NewGroup(int32_t loop = 0) {
    int32_t g = -1;
    EXPECT_EQ(QkAL_SyncGroupCreate(loop, &g), Ok);
    return g;
  }
  int32_t State(int32_t g) { return (*AudioEngine_GetInstance())->GetSyncGroup(g)->GetState(); }
};

TEST_F(SyncGroupTest, StateRulesAndTheirMessages) {
  const int32_t sound = AddConstantSound(4800);
  const int32_t g = NewGroup();
  QkAL_SyncGroupPlay(g);
  EXPECT_TRUE(log.Has("2:Error: Cannot play a sync group that contains no tracks\n"));
  EXPECT_EQ(State(g), SyncGroup::kStopped);
  int32_t track = -1;
  ASSERT_EQ(QkAL_SyncGroupAddSound(g, sound, &track), Ok);
  EXPECT_EQ(track, 0);
  QkAL_SyncGroupPlay(g);
  QkAL_SyncGroupPause(g);
  QkAL_SyncGroupPlay(g);
  EXPECT_TRUE(log.Has("2:Error: Cannot play a sync group that isn't stopped\n"));
  uint8_t playing = 0, paused = 0;
  QkAL_SyncGroupIsPlaying(g, &playing);
  QkAL_SyncGroupIsPaused(g, &paused);
  EXPECT_TRUE(playing);  // a paused group counts as playing
  EXPECT_TRUE(paused);
  QkAL_SyncGroupAddSound(g, sound, &track);
  EXPECT_TRUE(log.Has("2:Error: Cannot add assets to a sync group that isn't stopped\n"));
  QkAL_SyncGroupResume(g);
  EXPECT_EQ(State(g), SyncGroup::kPlaying);
  Render(64);
  QkAL_SyncGroupStop(g);  // playing with a gain: fades
  EXPECT_EQ(State(g), SyncGroup::kStopping);
  ASSERT_EQ(QkAL_SyncGroupAddSound(g, sound, &track), Ok);  // accepted while stopping
  EXPECT_EQ(track, 1);
  Render(64);
  QkAL_Tick();
  EXPECT_EQ(State(g), SyncGroup::kStopped);
  float position = 1;
  QkAL_SyncGroupGetPlaybackPosition(g, &position);
  EXPECT_EQ(position, 0.0f);
  (*AudioEngine_GetInstance())->GetSyncGroup(g)->ForceStop();
  EXPECT_TRUE(log.Has("2:Error: Cannot force stop a sync group that is already stopped\n"));
  EXPECT_EQ(QkAL_SyncGroupPlay(42), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Index did not map to an existing audio sync group\n");
  EXPECT_EQ(QkAL_SyncGroupAddSound(g, 777, &track), NotFound);
}

// An AL error pending at a step's check is logged with the step, the group's
// source file, the function and that step's own line. (The last AL call of each
// of these steps sets no error itself: one set just before is still pending.)
TEST_F(SyncGroupTest, ErrorChecksNameTheStepsOwnPlace) {
  const int32_t sound = AddConstantSound(4800);
  const int32_t g = NewGroup(1);
  int32_t track = -1;
  ASSERT_EQ(QkAL_SyncGroupAddSound(g, sound, &track), Ok);
  SyncGroup* group = (*AudioEngine_GetInstance())->GetSyncGroup(g);
  auto checkedStep = [&](void (*step)(SyncGroup*), const char* action, const char* function, int line) {
    SCOPED_TRACE(function);
    log.lines.clear();
    qkalSetError(context, 0xA003);
    step(group);
    char expected[512];
    std::snprintf(expected, sizeof expected,
                  "2:OpenAL Error: %d (Invalid value)\n    After: %s\n    In file: QkAL/src/SyncGroup\n"
                  "    In function: %s\n    On line: %d\n",
                  0xA003, action, function, line);
    EXPECT_TRUE(log.Has(expected));
  };
  group->Play();
  checkedStep([](SyncGroup* s) { s->Pause(); }, "Pausing sources", "Pause", 154);
  checkedStep([](SyncGroup* s) { s->GetPlaybackPosition(); }, "Getting source offset", "GetPlaybackPosition", 262);
  checkedStep([](SyncGroup* s) { s->Resume(); }, "Playing sources", "Resume", 173);
  checkedStep([](SyncGroup* s) { s->ForceStop(); }, "Stopping sources", "ForceStop", 236);
  group->Play();
  checkedStep([](SyncGroup* s) { s->Stop(); }, "Fading sources", "Stop", 196);
}

TEST_F(SyncGroupTest, TracksWaitForTheStreamedOneThenStartTogetherAndStayInStep) {
  const int32_t a = AddConstantSound(48000, 16384);
  std::vector<uint8_t> music = OggSine(1, 48000, 48000, 330.0);
  const int32_t streamed = AddSound(music, 102, 1.0f);
  const int32_t c = AddConstantSound(48000, 8192);
  const int32_t g = NewGroup();
  int32_t track = 0;
  for (int32_t s : {a, streamed, c}) QkAL_SyncGroupAddSound(g, s, &track);
  // Paused workers: the streamed track has no data, so none of the three starts.
  QkAL_Suspend();
  QkAL_SyncGroupPlay(g);
  std::vector<float> out = Render(256);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2 * 255], 0.0f);
  const std::vector<int32_t>& sources = (*AudioEngine_GetInstance())->GetSyncGroup(g)->GetSourceIds();
  ASSERT_EQ(sources.size(), 3u);
  // The workers decode the streamed track's first block (a minute at the most).
  QkAL_Unsuspend();
  const auto decoded = [&] {
    const ALsource* streaming = context->FindSource(sources[1]);
    return streaming != nullptr && streaming->bufferQueue != nullptr && !streaming->bufferQueue->ReadyList().empty();
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!decoded() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(decoded());
  out = Render(256);
  EXPECT_NE(out[0], 0.0f);
  for (int pass = 0; pass < 4; ++pass) Render(1000);
  int32_t offsets[3];
  for (int i = 0; i < 3; ++i) qkalGetSourcei(sources[size_t(i)], 0x1025, &offsets[i]);
  EXPECT_EQ(offsets[0], 256 + 4000);
  float positions[3];
  for (int i = 0; i < 3; ++i) qkalGetSourcef(sources[size_t(i)], 0x1024, &positions[i]);
  EXPECT_FLOAT_EQ(positions[1], positions[0]);
  EXPECT_FLOAT_EQ(positions[2], positions[0]);
  float groupPosition = 0;
  QkAL_SyncGroupGetPlaybackPosition(g, &groupPosition);
  EXPECT_FLOAT_EQ(groupPosition, positions[0]);
}

TEST_F(SyncGroupTest, GroupReturnsToStoppedWhenItsTracksEnd) {
  const int32_t sound = AddConstantSound(100);
  const int32_t g = NewGroup(0);
  int32_t track = 0;
  QkAL_SyncGroupAddSound(g, sound, &track);
  QkAL_SyncGroupAddSound(g, sound, &track);
  QkAL_SyncGroupPlay(g);
  Render(256);
  EXPECT_EQ(State(g), SyncGroup::kPlaying);
  QkAL_Tick();
  EXPECT_EQ(State(g), SyncGroup::kStopped);
  EXPECT_EQ(Events().size(), 2u);
  // Pause-all and resume-all reach sync groups too.
  const int32_t looping = NewGroup(1);
  QkAL_SyncGroupAddSound(looping, sound, &track);
  QkAL_SyncGroupPlay(looping);
  QkAL_AudioPauseAll();
  EXPECT_EQ(State(looping), SyncGroup::kPaused);
  QkAL_AudioResumeAll();
  EXPECT_EQ(State(looping), SyncGroup::kPlaying);
}

// ---- buses and effects ---------------------------------------------------------------------

class BusApiTest : public LibraryTest {};

TEST_F(BusApiTest, EffectsOnABusAreHeardInOrder) {
  const int32_t sound = AddConstantSound(48000, 16384);
  uint32_t bus = 0;
  ASSERT_EQ(QkAL_BusCreate(&bus), Ok);
  int32_t emitter = -1;
  QkAL_EmitterCreate(&emitter);
  QkAL_EmitterSetBus(emitter, bus);
  const double half[] = {0, 0.5};
  const double delay[] = {0, 0.001, 0, 0.5};  // 49 frames late, half wet
  int32_t gain = -1, echo = -1;
  ASSERT_EQ(QkAL_EffectCreate(2, half, &gain), Ok);
  ASSERT_EQ(QkAL_EffectCreate(1, delay, &echo), Ok);
  QkAL_BusSetEffect(bus, 0, gain);
  QkAL_BusSetEffect(bus, 5, echo);
  EXPECT_EQ(PlayAt(sound, emitter), Ok);
  // Emitter at the listener: 0.5 x 1/sqrt(2) in, halved, then the delay's dry half,
  // and its wet half from frame 49 on.
  std::vector<float> out = Render(100);
  const float in = 0.5f * 0.70710677f * 0.5f;
  EXPECT_NEAR(out[0], in * 0.5f, 1e-6);
  EXPECT_NEAR(out[2 * 60], in, 1e-6);
  double value = 0;
  QkAL_BusSetParameter(bus, 1, 2.0);
  QkAL_BusGetParameter(bus, 1, &value);
  EXPECT_EQ(value, 2.0);
  EXPECT_NEAR(Render(100)[2 * 50], 2 * in, 1e-6);
  QkAL_BusSetParameter(bus, 0, 1.0);  // bypassed: the bus is heard without its effects
  EXPECT_NEAR(Render(100)[2 * 50], in * 2, 1e-6);
  int32_t slot = -2;
  QkAL_BusGetEffect(bus, 5, &slot);
  EXPECT_EQ(slot, echo);
  QkAL_BusGetEffect(bus, 9, &slot);
  EXPECT_EQ(slot, -1);
}

TEST_F(BusApiTest, ChecksOfBusesAndEffects) {
  uint32_t bus = 0;
  QkAL_BusCreate(&bus);
  EXPECT_EQ(QkAL_BusClearEffect(bus, 8), InvalidValue);
  EXPECT_STREQ(QkAL_GetLastError(), "Attempted to clear a non-existent effect slot\n");
  EXPECT_EQ(QkAL_BusClearEffect(bus, 3), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Attempted to clear an empty bus slot\n");
  double v = 0;
  EXPECT_EQ(QkAL_BusGetParameter(bus, 2, &v), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Attempted to get unknown bus parameter\n");
  EXPECT_EQ(QkAL_BusSetParameter(bus, 7, 1), InvalidOperation);
  EXPECT_EQ(QkAL_BusDestroy(0), InvalidOperation);
  EXPECT_EQ(QkAL_BusSetEffect(bus, 0, 9999), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Handle did not map to an existing audio effect\n");
  const double values[8] = {};
  int32_t e = -1;
  EXPECT_EQ(QkAL_EffectCreate(12, values, &e), InvalidValue);
  // A bus takes an effect id for its gain stage.
  int32_t first = -1, second = -1;
  QkAL_EffectCreate(2, values, &first);
  QkAL_BusCreate(&bus);
  QkAL_EffectCreate(2, values, &second);
  EXPECT_EQ(second - first, 2);
  EXPECT_EQ(QkAL_BusDestroy(bus), Ok);
  EXPECT_EQ(QkAL_BusDestroy(bus), NotFound);
}

TEST_F(BusApiTest, EqBandsThroughTheEntryPoints) {
  const double values[8] = {0, 1000, 1, 4};
  int32_t eq = -1, band = -1, other = -1;
  QkAL_EffectCreate(10, values, &eq);
  QkAL_EffectCreate(9, values, &band);
  QkAL_EffectCreate(2, values, &other);
  ASSERT_EQ(QkAL_EffectSetSubEffect(eq, 1, band), Ok);
  auto* e = static_cast<EQEffect*>(AudioBusRegistry_Get()->FindEffect(eq).get());
  EXPECT_NE(e->GetBand(1), nullptr);
  EXPECT_EQ(QkAL_EffectSetSubEffect(eq, 1, 4242), Ok);  // an unknown band empties the slot
  EXPECT_EQ(e->GetBand(1), nullptr);
  EXPECT_EQ(QkAL_EffectSetSubEffect(other, 1, band), NotFound);  // only an EQ has bands
  EXPECT_EQ(QkAL_EffectSetSubEffect(eq, 8, band), InvalidValue);
  QkAL_EffectSetSubEffect(eq, 2, band);
  QkAL_EffectDestroy(band);  // its last owner: the EQ skips it from now on
  EXPECT_EQ(e->GetBand(2), nullptr);
  EXPECT_EQ(QkAL_EffectSetParameter(band, 0, 1), NotFound);
}

TEST_F(BusApiTest, SmallEntryPoints) {
  double out = 1;
  QkAL_LinToDb(&out, 1.0);
  EXPECT_EQ(out, 0.0);
  QkAL_DbToLin(&out, -6.0);
  EXPECT_NEAR(out, 0.501, 0.001);
  QkAL_LinToDb(&out, 0.0);
  EXPECT_TRUE(std::isinf(out) && out < 0);
  QkAL_EndOfPlaybackEvent e;
  EXPECT_EQ(QkAL_PopEndOfPlaybackEvent(&e), NothingPending);
  int32_t rate = 0;
  EXPECT_EQ(QkAL_EngineGetSampleRate(&rate), Ok);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(QkAL_EngineSetFalloffModel(9), InvalidValue);
  EXPECT_STREQ(QkAL_GetLastError(), "Value does not map to an audio falloff model\n");
  QkAL_DebugSignal signal;
  EXPECT_EQ(QkAL_EngineAcquireDebugSignal(&signal), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Debug mode is not enabled\n");
  QkAL_EngineSetDebugMode(1);
  Render(32);
  ASSERT_EQ(QkAL_EngineAcquireDebugSignal(&signal), Ok);
  EXPECT_EQ(signal.channels, 2);
  QkAL_EngineReleaseDebugSignal();
  int32_t sources = 0;
  QkAL_EngineGetNumSources(&sources);
  EXPECT_EQ(sources, 128);
  std::vector<QkAL_DebugSourceInfo> info(static_cast<size_t>(sources));
  QkAL_EngineGetDebugInfo(info.data());
  EXPECT_STREQ(info[0].bufferName, "none");
  EXPECT_EQ(info[0].state, 0);
  uint8_t available = 0;
  QkAL_EngineIsAvailable(&available);
  EXPECT_TRUE(available);
}

// The debug record's gain is the source's gain in 1/65535 steps, held in its
// 32-bit field however loud a script made the sound.
TEST_F(BusApiTest, DebugInfoGainsStayInTheirField) {
  const int32_t sound = AddConstantSound(48000);
  const int32_t voice = Play(sound);
  const int32_t source = Audio_FindVoice(voice)->SourceId();
  const std::pair<float, int32_t> rows[] = {
      {0.5f, 32767},
      {1e6f, INT32_MAX},
      {std::numeric_limits<float>::infinity(), INT32_MAX},
  };
  for (const auto& [gain, expected] : rows) {
    ASSERT_EQ(QkAL_AudioSetGain(voice, 0, gain), Ok);
    Render(32);
    int32_t sources = 0;
    QkAL_EngineGetNumSources(&sources);
    std::vector<QkAL_DebugSourceInfo> info(static_cast<size_t>(sources));
    ASSERT_EQ(QkAL_EngineGetDebugInfo(info.data()), Ok);
    auto it = std::find_if(info.begin(), info.end(), [&](const QkAL_DebugSourceInfo& i) { return i.sourceId == source; });
    ASSERT_NE(it, info.end());
    EXPECT_EQ(it->gain, expected) << gain;
  }
}

TEST_F(BusApiTest, SuspendedLibraryTicksDoNothing) {
  FakeClock clock;
  const int32_t sound = AddConstantSound(100);
  const int32_t voice = Play(sound);
  QkAL_AudioSetGain(voice, 100, 0.0f);
  Render(256);  // the voice runs out
  QkAL_Suspend();
  clock.Advance(200);
  QkAL_Tick();
  EXPECT_TRUE(Events().empty());
  float gain = 0;
  QkAL_AudioGetGain(voice, &gain);
  EXPECT_EQ(gain, 1.0f);  // the fade did not move
  QkAL_Unsuspend();
  QkAL_Tick();
  EXPECT_EQ(Events().size(), 1u);
}

// ---- inputs -----------------------------------------------------------------------------------

class InputTest : public LibraryTest {};

TEST_F(InputTest, StartPauseResumeAndReadByHandle) {
  int32_t devices = 0;
  ASSERT_EQ(QkAL_InputGetCount(&devices), Ok);
  ASSERT_GT(devices, 0) << "the test PulseAudio server offers a capture source";
  int32_t handle = -1, again = -1;
  ASSERT_EQ(QkAL_InputStart(0, &handle), Ok);
  EXPECT_EQ(handle, 0);
  EXPECT_EQ(QkAL_InputStart(0, &again), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Audio input device is already active\n");
  EXPECT_EQ(QkAL_InputStart(devices, &again), NotFound);
  char buffer[8];
  EXPECT_EQ(QkAL_InputRead(handle, buffer, 3), InvalidValue);
  EXPECT_EQ(QkAL_InputRead(handle, buffer, -2), InvalidValue);
  EXPECT_EQ(QkAL_InputRead(handle, buffer, 0), Ok);
  QkAL_InputPauseAll();
  int32_t active = -1;
  QkAL_InputGetNumActive(&active);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(QkAL_InputRead(handle, buffer, 2), NotFound);
  QkAL_InputResumeAll();
  QkAL_InputGetNumActive(&active);
  EXPECT_EQ(active, 1);
  // Resumed capture delivers samples again (within 10 s: the server's clients
  // share a loaded machine's cores with every other test).
  int32_t available = 0;
  for (int i = 0; i < 1000 && available < 2048; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    QkAL_InputGetAvailableBytes(handle, &available);
  }
  EXPECT_GE(available, 2048);
  EXPECT_EQ(QkAL_InputStop(handle), Ok);
  EXPECT_EQ(QkAL_InputStop(handle), NotFound);
  ASSERT_EQ(QkAL_InputStart(0, &again), Ok);
  EXPECT_EQ(again, 0);  // the stopped input's handle again
}

}  // namespace
