// The engine object (lifetime, queue-pool sizes, suspension, sync-group slots, its
// file system after the engine has gone), what exists when the library opens its
// device, the end-of-playback records on their own, and the audio-input table's
// handles.
#include <cstring>

#include "audio_fixture.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_input_registry.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/stream/buffer_queue_pool.h"

using namespace audiotest;

namespace {

// Runs each test against an initialised engine without starting the library around it. The engine
// is a single global object, so creation fails if an earlier test left one behind, and the test
// body is then skipped.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AudioEngine_Create());
    // GetInstance gives the address of the global pointer, hence the dereference.
    engine = *AudioEngine_GetInstance();
    engine->Init();
  }
  void TearDown() override { AudioEngine_Destroy(); }
  // Valid only until the engine is destroyed; a test that destroys it itself must not use this
  // pointer afterwards.
  AudioEngine* engine = nullptr;
};

TEST_F(EngineTest, OnlyOneEngineAndItsStates) {
  // A second creation is refused and leaves the first engine in place, as the unchanged pointer
  // shows.
  EXPECT_FALSE(AudioEngine_Create());
  EXPECT_EQ(*AudioEngine_GetInstance(), engine);
  EXPECT_EQ(engine->GetState(), AudioEngine::kRunning);
  engine->Suspend();
  EXPECT_TRUE(engine->IsSuspended());
  engine->Resume();
  EXPECT_EQ(engine->GetState(), AudioEngine::kRunning);
  // Shutdown resets the engine and drops its file system but keeps the object, which TearDown
  // destroys.
  engine->Shutdown();
  EXPECT_EQ(engine->GetState(), AudioEngine::kUninitialised);
  EXPECT_EQ(engine->GetFileSystem(), nullptr);
}

// The output device's callback starts rendering on its own thread as soon as the
// device opens: the bus registry it renders through and the engine it asks for
// the debug copy must exist by then.
TEST(LibraryStart, WhatTheDeviceCallbackReadsExistsBeforeTheDeviceOpens) {
  struct Seen {
    int opens = 0;
    bool registry = false, engine = false;
  };
  // Static because the hook is a plain function pointer: its lambda cannot capture, so it can
  // reach only static data.
  static Seen seen;
  // The hook only records what it sees while QkAL_Init is running; the checks wait until the
  // library has been closed.
  g_ALCdeviceOpenedHook = [](ALCdevice_struct*) {
    ++seen.opens;
    seen.registry = AudioBusRegistry_Get() != nullptr && AudioBusRegistry_Get()->GetMainBus() != nullptr;
    seen.engine = *AudioEngine_GetInstance() != nullptr;
  };
  ASSERT_EQ(QkAL_Init(), Ok);
  QkAL_Quit();
  // The hook is a global, so it is cleared to keep later device openings in other tests from
  // calling it.
  g_ALCdeviceOpenedHook = nullptr;
  ASSERT_EQ(seen.opens, 1);
  EXPECT_TRUE(seen.registry);
  EXPECT_TRUE(seen.engine);
}

TEST_F(EngineTest, VoiceCountSizesTheQueuePool) {
  // The rows fit one rule: half the voices, but not less than the smaller of the voice count and
  // 32. So 128 gives 64, 40 gives 32 where half would be 20, and 16 gives 16. The counts fall from
  // row to row, so the pool must also be able to shrink.
  const std::pair<uint64_t, size_t> rows[] = {{128, 64}, {64, 32}, {63, 32}, {40, 32}, {33, 32}, {32, 32}, {16, 16}, {0, 0}};
  EXPECT_EQ(engine->GetBufferQueuePool()->OwnedCount(), 64u);
  for (auto [voices, queues] : rows) {
    engine->SetNumVoices(voices);
    EXPECT_EQ(engine->GetNumVoices(), voices);
    EXPECT_EQ(engine->GetBufferQueuePool()->OwnedCount(), queues) << voices;
    // The number of decode workers does not follow the voice count, not even at 0 voices.
    EXPECT_EQ(engine->GetDecodePool()->GetWorkerCount(), 4u);
  }
}

TEST_F(EngineTest, SyncGroupSlotsAreReused) {
  EXPECT_EQ(engine->CreateSyncGroup(0), 0);
  EXPECT_EQ(engine->CreateSyncGroup(1), 1);
  EXPECT_EQ(engine->CreateSyncGroup(0), 2);
  EXPECT_TRUE(engine->FreeSyncGroup(1));
  EXPECT_EQ(engine->GetSyncGroup(1), nullptr);
  // Slot 1 is the gap left by the free, and it is filled before the table grows to a fourth slot.
  EXPECT_EQ(engine->CreateSyncGroup(0), 1);
  EXPECT_FALSE(engine->FreeSyncGroup(-1));
  EXPECT_FALSE(engine->FreeSyncGroup(99));
  EXPECT_EQ(engine->GetSyncGroup(99), nullptr);
  EXPECT_EQ(engine->GetSyncGroup(2)->GetState(), SyncGroup::kStopped);
}

// A host that completes opens later, on request of the test.
struct LateHost {
  // The file system callbacks are plain functions and cannot capture the test's host, so they find
  // it through this static pointer.
  static LateHost*& Current() {
    static LateHost* current = nullptr;
    return current;
  }
  // Kept from the open request; the test must pass this same context back when it completes the
  // open.
  void* context = nullptr;
  QkALFileOpened opened = nullptr;
  int closes = 0;
};

TEST_F(EngineTest, OpenCompletedAfterTheEngineWentFreesItsRequestOnly) {
  LateHost host;
  LateHost::Current() = &host;
  // The open callback reports Ok but finishes nothing: it only stores what is needed to complete
  // the request later. The close callback counts its calls and ignores the handle. The last three
  // are placeholders that report no data or failure.
  static const QkALFileSystemFunctions files{
      [](const char*, void* context, QkALFileOpened onOpened, QkALFileFailed) {
        LateHost::Current()->context = context;
        LateHost::Current()->opened = onOpened;
        return Ok;
      },
      [](void*) {
        ++LateHost::Current()->closes;
        return 0;
      },
      [](void*, size_t, size_t, void*) -> size_t { return 0; }, [](void*, long, int) { return -1; },
      [](void*) -> long { return -1; }};
  // The table has to be set before OpenAsync, so that the request goes to the late host.
  QkAL_SetFileSystem(&files);
  static bool called = false;
  engine->GetFileSystem()->OpenAsync(
      "late.ogg", nullptr,
      [](AudioFile*, void*) {
        called = true;
        return Ok;
      },
      [](void*) { return Failed; });
  // The engine goes while the open is still pending, so the request must live on without it until
  // the host answers.
  AudioEngine_Destroy();
  // The handle 1 is a made-up value that must never be dereferenced; the callbacks here only
  // receive it.
  host.opened(reinterpret_cast<void*>(1), host.context);
  EXPECT_FALSE(called);
  EXPECT_EQ(host.closes, 1);  // nobody else would close the file
  QkAL_SetFileSystem(nullptr);
  // TearDown destroys an engine, so a new one is put in place for it.
  AudioEngine_Create();
}

// ---- end-of-playback records -------------------------------------------------------------

class EndOfPlaybackTest : public ::testing::Test {
 protected:
  // The queue is tested without a started library, so the source table is filled by hand. Index i
  // has id 11 + i: voices are started and stopped by index, while ended sources are reported by
  // id, so id 16 means index 5.
  void SetUp() override {
    AudioLibrary& lib = Audio_Library();
    lib.sourceIds = {11, 12, 13, 14, 15, 16};
    lib.sourcesMade = true;
  }
  // The library object is global, so the made-up ids are removed before another test can see them.
  void TearDown() override {
    Audio_Library().sourceIds.clear();
    Audio_Library().sourcesMade = false;
  }
  // Popping empties the output, so a second call returns only what was added since. The record's
  // initial values are overwritten before they are read.
  std::vector<std::tuple<int32_t, int32_t, bool>> Output() {
    std::vector<std::tuple<int32_t, int32_t, bool>> out;
    EndOfPlaybackRecord r(0, 0);
    while (queue.PopOutput(&r)) out.emplace_back(r.GetVoiceId(), r.GetSoundId(), r.WasStopped());
    return out;
  }
  EndOfPlaybackQueue queue;
};

TEST_F(EndOfPlaybackTest, EndedStoppedAndRepeatedEnds) {
  using Out = std::vector<std::tuple<int32_t, int32_t, bool>>;
  std::vector<int32_t> ended = {16};
  queue.OnVoiceStarted(5, 400001, 3);
  queue.OnSourcesEnded(ended);
  // The queue empties the list it is given, which is why the test fills it again before each
  // report.
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(Output().empty());  // nothing before the collection
  queue.Collect();
  EXPECT_EQ(Output(), (Out{{400001, 3, false}}));

  // Two voices on one source: the first runs out, the second is stopped.
  queue.OnVoiceStarted(5, 400002, 3);
  ended = {16};
  queue.OnSourcesEnded(ended);
  queue.OnVoiceStarted(5, 400003, 4);
  // The stop applies to the second voice only: the first was already marked as ended, so it keeps
  // its false flag and its earlier place in the output.
  queue.OnSourceStopped(5);
  queue.Collect();
  EXPECT_EQ(Output(), (Out{{400002, 3, false}, {400003, 4, true}}));

  // Reported twice, recorded once.
  queue.OnVoiceStarted(0, 400004, 1);
  ended = {11, 11};
  // The second 11 finds no running voice left on source 0, and neither does the stop that follows.
  queue.OnSourcesEnded(ended);
  queue.OnSourceStopped(0);
  queue.Collect();
  EXPECT_EQ(Output(), (Out{{400004, 1, false}}));
}

TEST_F(EndOfPlaybackTest, FlushEndsEveryRecordedVoiceInSourceOrder) {
  using Out = std::vector<std::tuple<int32_t, int32_t, bool>>;
  queue.OnVoiceStarted(3, 400010, 1);
  queue.OnVoiceStarted(0, 400011, 2);
  queue.OnVoiceStarted(0, 400012, 2);
  queue.FlushAll();
  // Voices come out by source index, 0 before 3, and within a source in the order they started.
  // All count as stopped, and they can be popped without a Collect.
  EXPECT_EQ(Output(), (Out{{400011, 2, true}, {400012, 2, true}, {400010, 1, true}}));
  queue.Collect();
  EXPECT_TRUE(Output().empty());
}

// ---- audio inputs ----------------------------------------------------------------------------

TEST(AudioInputRegistryTest, HandlesCountUpAndComeBackOldestFirst) {
  AudioInputRegistry& inputs = AudioInputRegistry::Get();
  // The registry is shared by the whole process, so the test clears it first to be sure of
  // counting from 0.
  inputs.Clear();
  EXPECT_EQ(inputs.TakeHandle(), 0);
  EXPECT_EQ(inputs.TakeHandle(), 1);
  EXPECT_EQ(inputs.TakeHandle(), 2);
  inputs.GiveBackHandle(1);
  inputs.GiveBackHandle(0);
  // Handle 1 was given back first, so it returns before 0: the order of return decides, not the
  // smallest number. When both are used up the count goes on at 3.
  EXPECT_EQ(inputs.TakeHandle(), 1);
  EXPECT_EQ(inputs.TakeHandle(), 0);
  EXPECT_EQ(inputs.TakeHandle(), 3);
  // Clearing also restarts the count, so the next handle is 0 and not 4.
  inputs.Clear();
  EXPECT_EQ(inputs.TakeHandle(), 0);
  inputs.Clear();
}

}  // namespace
