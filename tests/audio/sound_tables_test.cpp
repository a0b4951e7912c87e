// Sounds and their groups through the library: audio groups loading on their own
// thread and unloading while their voices fade, sound creation and kinds, buffer
// sounds, play queues and their events.
#include <chrono>
#include <thread>

#include "library_fixture.h"
#include "ogg_fixture.h"
#include "runtime/audio/engine/audio_group_manager.h"

using namespace audiotest;

namespace {

// Each test drives the library from outside, so its expected ids, counts and log lines hold only
// if the tables start empty. Sounds made by GroupSound carry no samples until QkAL_AudioSetData
// supplies them under the same group and entry.
class SoundTablesTest : public LibraryTest {
 protected:
  // A sound of a group whose data arrives with the group's load.
  int32_t GroupSound(int32_t group, const char* name, int32_t entry, float seconds) {
    // The fields are name, file, kind, gain, group, entry and length in seconds. Without a file,
    // the group and entry pair is what later ties sample data to the sound.
    QkAL_SoundDescription d{name, nullptr, 0, 1.0f, group, entry, seconds};
    int32_t id = -1;
    EXPECT_EQ(QkAL_AudioCreate(&d, &id), Ok);
    return id;
  }
  std::vector<uint8_t> Wav(float seconds) {
    return PcmWav(1, 48000, 16, Samples16(std::vector<int16_t>(size_t(48000 * seconds), 8000)));
  }
  // Ticks until the group's load is reported (at most two seconds).
  bool TickUntilLoaded(int32_t group) {
    // Each round ticks before it asks, since the test expects loads to be reported through the
    // tick; 400 rounds of 5 ms give the two seconds. The first group reported ends the wait, so a
    // different id gives false instead of further polling.
    for (int i = 0; i < 400; ++i) {
      QkAL_Tick();
      int32_t loaded = -1;
      if (QkAL_GroupPopLoaded(&loaded) == Ok) return loaded == group;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(SoundTablesTest, GroupLoadsOnItsThreadAndUnloadsWhenItsVoicesHaveFaded) {
  int32_t g0 = -1, g1 = -1;
  // This group takes index 0, so that "sfx" below gets index 1, the number both sounds already
  // name before that group exists.
  QkAL_GroupCreate("audiogroup_default", "audiogroup_default.dat", &g0);
  const int32_t a = GroupSound(1, "snd_a", 0, 1.0f);
  const int32_t b = GroupSound(1, "snd_b", 1, 0.5f);
  ASSERT_EQ(QkAL_GroupCreate("sfx", "sfx.dat", &g1), Ok);  // adopts the two sounds made before it
  ASSERT_EQ(g1, 1);
  int32_t n = 0;
  QkAL_GroupGetNumAssets(1, &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Play(a), -1);
  EXPECT_TRUE(log.Has("2:Error: Audio group for snd_a (1) is not loaded\n"));

  // Both entries get their data before the load starts, as the loading thread works on what the
  // sounds hold by then.
  QkAL_AudioSetData(1, 0, Entry(Wav(1.0f)));
  QkAL_AudioSetData(1, 1, Entry(Wav(0.5f)));
  int fileImage = 0;  // stands for the group file the front end read
  ASSERT_EQ(QkAL_GroupLoad(1, &fileImage), Ok);
  int32_t state = -1;
  // No tick has run since the load began, so the group is expected to be still at 1 (loading), and
  // a second load is refused.
  QkAL_GroupGetState(1, &state);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(QkAL_GroupLoad(1, &fileImage), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Failed to load audio group\n");
  ASSERT_TRUE(TickUntilLoaded(1));
  double progress = 0;
  QkAL_GroupGetLoadProgress(1, &progress);
  EXPECT_EQ(progress, 100.0);
  EXPECT_TRUE(log.Has("5:Audio group 1 -> Loaded\n"));

  const int32_t voice = Play(a, true);
  ASSERT_GT(voice, 0);
  // The voice has to be heard before the unload, so that there is something to fade. The next
  // Render then plays the fade out, and only the tick after it may take the group from 3
  // (unloading) to 0 (unloaded).
  Render(64);
  ASSERT_EQ(QkAL_GroupUnload(1), Ok);
  QkAL_GroupGetState(1, &state);
  EXPECT_EQ(state, 3);
  QkAL_Tick();  // the voice is still fading out: the group waits
  QkAL_GroupGetState(1, &state);
  EXPECT_EQ(state, 3);
  Render(64);
  QkAL_Tick();
  QkAL_GroupGetState(1, &state);
  EXPECT_EQ(state, 0);
  EXPECT_TRUE(log.Has("5:Audio group 1 -> Unloaded\n"));
  // The pointer given to QkAL_GroupLoad comes back exactly once, after the unload has finished;
  // this tells the front end that it may release the file image.
  void* released = nullptr;
  EXPECT_EQ(QkAL_GroupPopEvent(&released), Ok);
  EXPECT_EQ(released, &fileImage);
  EXPECT_EQ(QkAL_GroupPopEvent(&released), NothingPending);
  EXPECT_EQ(Play(b), -1);
  EXPECT_EQ(Events(), (std::vector<std::pair<int32_t, bool>>{{voice, true}}));
}

TEST_F(SoundTablesTest, GroupZeroAndUnknownGroups) {
  int32_t id = -1;
  QkAL_GroupCreate("audiogroup_default", "", &id);
  double progress = 0;
  QkAL_GroupGetLoadProgress(0, &progress);
  EXPECT_EQ(progress, 100.0);
  EXPECT_EQ(QkAL_GroupUnload(0), InvalidOperation);
  EXPECT_STREQ(QkAL_GetLastError(), "Failed to unload audio group\n");
  QkAL_GroupGetLoadProgress(7, &progress);
  EXPECT_EQ(progress, 0.0);
  int32_t state = 0;
  EXPECT_EQ(QkAL_GroupGetState(7, &state), NotFound);
  // The -5 is a marker: for an unknown group the call answers Ok but must leave the array
  // untouched. The name below is preset to "x" for the opposite reason, to show that null really
  // is written.
  int32_t ids[1] = {-5};
  EXPECT_EQ(QkAL_GroupGetAssetIds(7, ids), Ok);
  EXPECT_EQ(ids[0], -5);
  EXPECT_EQ(QkAL_GroupPopLoaded(&state), NothingPending);
  const char* name = "x";
  QkAL_GroupGetName(7, &name);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(QkAL_GroupSetGain(7, 0, 1.0f), NotFound);
}

TEST_F(SoundTablesTest, SoundJoiningALoadedGroupIsPreparedAtOnce) {
  AudioGroup* group = AudioGroupManager::Get().Create("late", "late.dat");
  // Setting the state by hand skips the loading thread, so the AL buffer checked below can only
  // come from AddAsset itself.
  group->SetState(AudioGroup::kLoaded);
  SoundRecord record;
  std::vector<uint8_t> wav = Wav(0.1f);
  record.encoded = Entry(wav);
  group->AddAsset(&record);
  EXPECT_GT(record.alBuffer, 0);
  record.FreeALBuffer();
}

TEST_F(SoundTablesTest, SoundKindsNamesAndCounts) {
  struct Row {
    int32_t kind;
    bool streamed, compressed, decodeOnLoad, hidden;
  };
  // Kinds 0, -3 and 101 set no flag, 7 and 100 are both streamed and compressed, and 102, 103 and
  // 104 set one flag each.
  const Row rows[] = {{0, false, false, false, false},  {-3, false, false, false, false},
                      {101, false, false, false, false}, {7, true, true, false, false},
                      {100, true, true, false, false},  {102, false, true, false, false},
                      {103, false, false, true, false},  {104, false, false, false, true}};
  for (const Row& r : rows) {
    QkAL_SoundDescription d{"same_name", "f.ogg", r.kind, 0.5f, 0, 90, 1.0f};
    int32_t id = -1;
    ASSERT_EQ(QkAL_AudioCreate(&d, &id), Ok);
    const SoundRecord* s = Audio_LookupAsset(id);
    EXPECT_EQ(s->streamed, r.streamed) << r.kind;
    EXPECT_EQ(s->compressed, r.compressed) << r.kind;
    EXPECT_EQ(s->decodeOnLoad, r.decodeOnLoad) << r.kind;
    EXPECT_EQ(s->hidden, r.hidden) << r.kind;
    EXPECT_FLOAT_EQ(s->gain.Get(), 0.5f);
  }
  int32_t first = -1;
  QkAL_AudioGetIdFromName("same_name", &first);
  EXPECT_EQ(first, 0);  // a name keeps its first index
  int32_t count = 0;
  QkAL_AudioGetCount(&count);
  EXPECT_EQ(count, 7);  // kind 104 is left out
  // The buffer sound raises the count from 7 to 8, so the count is read again before the id list
  // is sized: QkAL_AudioGetIds is given no length. The hidden sound, created last with id 7, is
  // missing from the list.
  int32_t buffer = 0;
  std::vector<uint8_t> pcm(100, 128);
  QkAL_BufferSoundCreate(pcm.data(), 5, 1, 8000, 0, 100, 0, &buffer);
  QkAL_AudioGetCount(&count);
  std::vector<int32_t> ids(static_cast<size_t>(count));
  QkAL_AudioGetIds(ids.data());
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 100000}));
  const char* name = "x";
  QkAL_AudioGetName(buffer, &name);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(QkAL_AudioSetData(0, 12345, Entry({1})), NotFound);
}

TEST_F(SoundTablesTest, BufferSoundsTakeTheirFormatAndTheirSlotsAreReused) {
  struct Row {
    int32_t sampleType, channels;
    int32_t alChannels, bits;
    double duration;
  };
  // Channel value 1 means stereo, while 0 and 2 give mono; sample type 1 is 8-bit and 4 is 16-bit.
  // The duration is bytes / frame size / rate: for {4, 1} the 1000 bytes hold 250 frames of 4
  // bytes, or 0.03125 s at 8000 Hz.
  const Row rows[] = {{1, 1, 2, 8, 1000.0 / 2 / 8000}, {1, 2, 1, 8, 1000.0 / 8000}, {4, 1, 2, 16, 1000.0 / 4 / 8000},
                      {4, 0, 1, 16, 1000.0 / 2 / 8000}};
  std::vector<uint8_t> pcm(1000, 128);
  for (const Row& r : rows) {
    int32_t id = -1;
    ASSERT_EQ(QkAL_BufferSoundCreate(pcm.data(), 9, r.sampleType, 8000, 0, 1000, r.channels, &id), Ok);
    // The id is the same in every round because the round before freed its slot.
    EXPECT_EQ(id, 100000);
    const SoundRecord* s = Audio_LookupAsset(id);
    int32_t channels = 0, bits = 0;
    qkalGetBufferi(s->alBuffer, 0x2003, &channels);
    qkalGetBufferi(s->alBuffer, 0x2002, &bits);
    EXPECT_EQ(channels, r.alChannels);
    EXPECT_EQ(bits, r.bits);
    EXPECT_FLOAT_EQ(float(s->info.duration), float(r.duration));
    int32_t user = 0;
    ASSERT_EQ(QkAL_BufferSoundFree(id, &user), Ok);
    EXPECT_EQ(user, 9);
  }
  int32_t user = 0;
  EXPECT_EQ(QkAL_BufferSoundFree(100000, &user), NotFound);
  EXPECT_EQ(QkAL_BufferSoundFree(5, &user), NotFound);
  EXPECT_STREQ(QkAL_GetLastError(), "Index did not map to an existing buffer sound\n");
  int32_t id = -1;
  // Type 4 with channel value 1 has 4-byte frames, and 999 bytes leave 3 over after 249 frames.
  EXPECT_EQ(QkAL_BufferSoundCreate(pcm.data(), 9, 4, 8000, 0, 999, 1, &id), Failed);  // not whole frames
  EXPECT_STREQ(QkAL_GetLastError(), "Failed to buffer the given data\n");
  EXPECT_EQ(QkAL_BufferSoundCreate(nullptr, 9, 4, 8000, 0, 100, 1, &id), Failed);
}

TEST_F(SoundTablesTest, QueuePlaysItsBuffersInOrderAndReportsEachOnce) {
  int32_t queue = -1;
  ASSERT_EQ(QkAL_QueueCreate(2, 48000, 0, 1, &queue), Ok);
  EXPECT_EQ(queue, 200000);
  EXPECT_TRUE(log.Has("5:create queue 200000\n"));
  EXPECT_EQ(Play(queue), -1);
  EXPECT_TRUE(log.Has("2:Error: Audio queue has no queued buffers\n"));
  std::vector<uint8_t> a = Samples16(std::vector<int16_t>(100, 16384));
  std::vector<uint8_t> b = Samples16(std::vector<int16_t>(100, -16384));
  std::vector<uint8_t> c = Samples16(std::vector<int16_t>(100, 8192));
  int32_t voice = -1;
  // Each block is 200 bytes, that is 100 mono 16-bit frames, and carries its user id (1, 2 or 3)
  // for the events to report.
  for (auto [data, user] : {std::pair{&a, 1}, std::pair{&b, 2}, std::pair{&c, 3}})
    ASSERT_EQ(QkAL_QueueBuffer(queue, data->data(), user, 0, 200, &voice), Ok);
  int32_t queued = 0;
  QkAL_QueueGetNumBuffers(queue, &queued);
  EXPECT_EQ(queued, 3);
  const int32_t playing = Play(queue);
  ASSERT_GT(playing, 0);
  EXPECT_EQ(Play(queue), -1);
  EXPECT_TRUE(log.Has("2:Error: Can only play one instance of each audio queue\n"));
  // 150 frames end halfway through the second block, so just one block is finished at the tick.
  // Output is interleaved stereo: frame 99 is the last of the first block (16384 / 32768 = 0.5,
  // times the centre pan) and frame 100 the first of the second, with no gap between them.
  std::vector<float> out = Render(150);
  EXPECT_NEAR(out[2 * 99], 0.5f * 0.70710677f, 1e-5);
  EXPECT_NEAR(out[2 * 100], -0.5f * 0.70710677f, 1e-5);
  QkAL_Tick();
  int32_t events = 0;
  QkAL_QueueGetNumEvents(&events);
  ASSERT_EQ(events, 1);
  QkAL_QueueEvent e[3];
  QkAL_QueueGetEvents(e);
  EXPECT_EQ(e[0].queueId, queue);
  EXPECT_EQ(e[0].userBufferId, 1);
  EXPECT_EQ(e[0].freed, 0);
  // Freeing the queue hands back the two still queued.
  ASSERT_EQ(QkAL_QueueFree(queue), Ok);
  // The count is 2 and not 3, because reading the first event removed it. The last event carries
  // freed = 1, telling the owner that nothing more will come from this queue.
  QkAL_QueueGetNumEvents(&events);
  ASSERT_EQ(events, 2);
  QkAL_QueueGetEvents(e);
  EXPECT_EQ(e[0].userBufferId, 2);
  EXPECT_EQ(e[1].userBufferId, 3);
  EXPECT_EQ(e[1].freed, 1);
  EXPECT_EQ(Audio_LookupAsset(100000), nullptr);  // their buffer sounds are gone
  EXPECT_EQ(QkAL_QueueFree(queue), NotFound);
}

TEST_F(SoundTablesTest, QueueWithoutEventsFreesItsBuffersQuietly) {
  int32_t queue = -1, voice = -1;
  // The last 0 turns events off; the test above passes 1 there.
  QkAL_QueueCreate(1, 8000, 0, 0, &queue);
  std::vector<uint8_t> a(80, 200);
  QkAL_QueueBuffer(queue, a.data(), 1, 0, 80, &voice);
  Play(queue);
  // 10 ms are 480 frames at the 48000 Hz output, so 1024 frames outlast the block and the tick
  // finds it finished.
  Render(1024);  // 10 ms at 8 kHz
  QkAL_Tick();
  int32_t events = -1;
  QkAL_QueueGetNumEvents(&events);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Audio_LookupAsset(100000), nullptr);
  // A sound that is not a queue answers the queued count of its first voice.
  const int32_t sound = AddConstantSound(48000);
  Play(sound);
  int32_t queued = -1;
  EXPECT_EQ(QkAL_QueueGetNumBuffers(sound, &queued), Ok);
  EXPECT_EQ(queued, 0);
}

}  // namespace
