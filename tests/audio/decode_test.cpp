// Decode tasks and the four decode workers: a task's first messages and steps, the
// producer filling the voice's queue, routing of tasks and messages, pausing, and,
// through the library, streams kept ahead of playback and a damaged stream that
// stops its voice with a message.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "library_fixture.h"
#include "ogg_fixture.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/decode_task.h"
#include "runtime/audio/engine/decode_worker_pool.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/stream/buffer_queue.h"
#include "runtime/audio/stream/vorbis_stream.h"

using namespace audiotest;

namespace {

// True once the condition holds, polling for up to two seconds.
template <class Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngine_Create();
    engine = *AudioEngine_GetInstance();
    engine->Init();
    ogg = OggSine(1, 22050, 44100);
    sound.name = "music";
    sound.compressed = true;
    sound.data = ogg.data();
    sound.dataSize = uint32_t(ogg.size());
    sound.info.duration = 2.0;
  }
  void TearDown() override { AudioEngine_Destroy(); }
  AudioNoise& Voice(int32_t id, float startOffset = -1.0f) {
    AudioNoise& v = voices.emplace_back();
    v.voiceId = id;
    v.startOffset = startOffset;
    return v;
  }

  AudioEngine* engine = nullptr;
  std::vector<uint8_t> ogg;
  SoundRecord sound;
  std::deque<AudioNoise> voices;
  LogCatcher log;
};

// The stream frame where the queue's first ready block starts.
int64_t FirstReadyFrame(const DecodeTask& task) {
  std::deque<AudioDataBuffer*> ready = task.GetQueue()->ReadyList();
  return ready.empty() ? -1 : ready.front()->GetSegments().front().streamFrame;
}

TEST_F(DecodeTest, StartPositionComesFromTheVoiceOrTheSound) {
  struct Row {
    float voiceOffset;
    float soundStart;
    int64_t firstFrame;
  };
  const Row rows[] = {{0.5f, 0.0f, 11025}, {-1.0f, 1.0f, 22050}, {-1.0f, 0.0f, 0}, {0.0f, 1.0f, 0}};
  for (const Row& r : rows) {
    sound.startPosition = r.soundStart;
    DecodeTask task(&sound, &Voice(400100, r.voiceOffset));
    task.Start();
    task.CheckOpen();
    ASSERT_EQ(task.GetState(), DecodeTask::kDecoding);
    task.Update();
    EXPECT_EQ(FirstReadyFrame(task), r.firstFrame) << r.voiceOffset << " " << r.soundStart;
    EXPECT_EQ(task.GetQueue()->ReadyList().size(), 2u);  // both blocks filled in one pass
    task.GetQueue()->SetFlags(BufferQueue::kConsumerDone);
    task.Update();  // the source let go: the stream closes and the task finishes
    EXPECT_EQ(task.GetState(), DecodeTask::kFinished);
  }
}

TEST_F(DecodeTest, ProducerMarksTheEndAndAFailure) {
  std::vector<uint8_t> shortOgg = OggSine(1, 22050, 3000);
  sound.data = shortOgg.data();
  sound.dataSize = uint32_t(shortOgg.size());
  DecodeTask task(&sound, &Voice(400101));
  task.Start();
  task.CheckOpen();
  task.Update();
  EXPECT_EQ(task.GetQueue()->ReadyList().size(), 1u);  // the rest fits one block
  EXPECT_EQ(task.GetQueue()->GetFlags(), BufferQueue::kEndOfData);
  EXPECT_EQ(task.GetState(), DecodeTask::kDecoding);  // ended streams keep their task

  std::vector<uint8_t> junk(500, 3);
  sound.data = junk.data();
  sound.dataSize = 500;
  DecodeTask failing(&sound, &Voice(400102));
  failing.Start();
  failing.CheckOpen();
  EXPECT_EQ(failing.GetState(), DecodeTask::kFailed);
  EXPECT_EQ(failing.GetQueue()->GetFlags() & BufferQueue::kDecoderDone, BufferQueue::kDecoderDone);
  EXPECT_FALSE(failing.GetError().empty());
}

TEST_F(DecodeTest, TaskWithoutTheEngineHasFailed) {
  AudioEngine_Destroy();
  DecodeTask task(&sound, &Voice(400103));
  EXPECT_EQ(task.GetState(), DecodeTask::kFailed);
  EXPECT_EQ(task.GetError(), "Stream was not created\n");
}

TEST_F(DecodeTest, NewTasksGoToTheLeastLoadedWorker) {
  DecodeWorkerPool* pool = engine->GetDecodePool();
  ASSERT_EQ(pool->GetWorkerCount(), 4u);
  struct Row {
    std::vector<int> loads;
    size_t chosen;
  };
  const Row rows[] = {{{2, 1, 1, 0}, 3}, {{2, 2, 2, 2}, 0}, {{3, 2, 2, 5}, 1}};  // loads only grow
  int32_t id = 401000;
  for (const Row& r : rows) {
    pool->Pause();  // the loads stand still while they are counted
    std::vector<size_t> before;
    for (size_t w = 0; w < 4; ++w) {
      before.push_back(pool->GetWorker(w)->CountLoad());
      for (int k = 0; k < r.loads[w] - int(before[w]); ++k) pool->GetWorker(w)->AddTask(DecodeTask(&sound, &Voice(id++)));
    }
    for (size_t w = 0; w < 4; ++w) ASSERT_EQ(pool->GetWorker(w)->CountLoad(), size_t(r.loads[w]));
    pool->AddTask(DecodeTask(&sound, &Voice(id++)));
    for (size_t w = 0; w < 4; ++w)
      EXPECT_EQ(pool->GetWorker(w)->CountLoad(), size_t(r.loads[w]) + (w == r.chosen ? 1 : 0)) << "worker " << w;
    pool->Resume();
    // Back to the next row's starting loads: the extra task goes.
    pool->PostMessage(id - 1, DecodeTask::kStop, 1);
    ASSERT_TRUE(Eventually([&] {
      std::list<DecodeTask> finished;
      pool->TakeFinishedTasks(finished);
      return !finished.empty();
    }));
  }
}

TEST_F(DecodeTest, MessageForATaskNotYetRunIsDeliveredAtItsFirstPass) {
  DecodeWorkerPool* pool = engine->GetDecodePool();
  pool->Pause();
  DecodeTask task(&sound, &Voice(402000, 0.0f));
  BufferQueue* queue = task.GetQueue();
  pool->AddTask(std::move(task));
  pool->PostMessage(402000, DecodeTask::kSeek, 1.0);  // the task is still incoming
  EXPECT_TRUE(log.lines.empty());
  pool->Resume();
  ASSERT_TRUE(Eventually([&] { return !queue->ReadyList().empty(); }));
  EXPECT_EQ(queue->ReadyList().front()->GetSegments().front().streamFrame, 22050);
}

TEST_F(DecodeTest, FinishedTaskWaitingForCollectionRefusesMessages) {
  DecodeWorkerPool* pool = engine->GetDecodePool();
  pool->AddTask(DecodeTask(&sound, &Voice(403000)));
  pool->PostMessage(403000, DecodeTask::kStop, 1);
  ASSERT_TRUE(Eventually([&] {
    for (size_t w = 0; w < 4; ++w)
      if (pool->GetWorker(w)->PostMessage({403000, DecodeTask::kSetLoopEnd, 1.0}) == DecodeWorker::kFinished)
        return true;
    return false;
  }));
  pool->PostMessage(403000, DecodeTask::kSetLoopEnd, 1.0);
  EXPECT_TRUE(log.Has(
      "3:Warning: Message for sound with id 403000 was rejected as it has finished and is waiting to deinitialise\n"));
  pool->PostMessage(999, DecodeTask::kSeek, 0.0);
  EXPECT_TRUE(log.Has("2:Error: Could not find decoding task for sound with id 999\n"));
}

TEST_F(DecodeTest, PausedWorkersReadNothingUntilResumed) {
  engine->Suspend();
  EXPECT_TRUE(engine->GetDecodePool()->IsPaused());
  DecodeTask task(&sound, &Voice(404000));
  BufferQueue* queue = task.GetQueue();
  engine->PostDecodeTask(std::move(task));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(queue->ReadyList().empty());
  engine->Suspend();  // a second suspend changes nothing
  engine->Resume();
  EXPECT_TRUE(Eventually([&] { return queue->ReadyList().size() == 2; }));
  engine->Resume();  // resuming while running does nothing
  EXPECT_FALSE(engine->IsSuspended());
}

// ---- through the library -----------------------------------------------------------------

class StreamedVoiceTest : public LibraryTest {};

TEST_F(StreamedVoiceTest, CompressedSoundPlaysSampleExactWhileWorkersKeepAhead) {
  std::vector<uint8_t> music = OggSine(1, 48000, 48000, 330.0);
  const std::vector<int16_t> reference = ReferenceDecode(music);
  const int32_t sound = AddSound(music, 102, 1.0f);
  const int32_t voice = Play(sound);
  ASSERT_GT(voice, 0);
  std::vector<float> left;
  // Rendered in real time, so a gap would show where the workers fell behind.
  auto next = std::chrono::steady_clock::now();
  for (int blocks = 0; blocks < 150 && IsPlaying(voice); ++blocks) {
    next += std::chrono::microseconds(1024 * 1000000 / 48000);
    std::this_thread::sleep_until(next);
    std::vector<float> out = Render(1024);
    for (size_t f = 0; f < 1024; ++f) left.push_back(out[2 * f]);
    QkAL_Tick();
  }
  // The source waited for its first block: line the first sounding frames up.
  size_t start = 0;
  while (start < left.size() && left[start] == 0.0f) ++start;
  size_t firstSound = 0;
  while (reference[firstSound] == 0) ++firstSound;
  ASSERT_GE(start, firstSound);
  start -= firstSound;
  ASSERT_GE(left.size() - start, reference.size() - 1);
  // Every frame up to the last, which ends the sound (the mixer steps past it).
  for (size_t i = 0; i + 1 < reference.size(); ++i) {
    const float expected = float(reference[i]) * (1.0f / 32768.0f) * 0.70710677f;
    ASSERT_NEAR(left[start + i], expected, 1e-6) << "frame " << i;
  }
}

TEST_F(StreamedVoiceTest, DamagedStreamStopsItsVoiceWithTheMessage) {
  const int32_t sound = AddSound(DamagePage(OggSine(1, 22050, 88200), 1), 102, 4.0f);
  const int32_t voice = Play(sound);
  ASSERT_GT(voice, 0);
  // Renders and ticks until the task has failed and the tick has stopped the voice.
  for (int i = 0; i < 400 && IsPlaying(voice); ++i) {
    Render(4096);
    QkAL_Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(IsPlaying(voice));
  EXPECT_TRUE(log.Has("2:Error: Invalid Vorbis bitstream header.\n"));
  // One end for the voice (stopped when the tick saw the failure first, ended when
  // the mixer saw the queue's end first). A tick that stops the voice reports it at
  // the next one; further ticks report nothing more.
  for (int i = 0; i < 3; ++i) QkAL_Tick();
  std::vector<std::pair<int32_t, bool>> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, voice);
  // The mixer goes on with the other voices.
  const int32_t tone = AddConstantSound(4800);
  Play(tone);
  EXPECT_NE(Render(64)[0], 0.0f);
}

TEST_F(StreamedVoiceTest, StreamFromAFilePlaysAndSeeks) {
  std::vector<uint8_t> music = OggSine(1, 48000, 24000, 330.0);
  const std::vector<int16_t> reference = ReferenceDecode(music);
  const std::string path = "/tmp/orv-stream-" + std::to_string(getpid()) + ".ogg";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(music.data()), long(music.size()));
  int32_t stream = -1;
  ASSERT_EQ(QkAL_StreamCreate(path.c_str(), 1, &stream), Ok);
  EXPECT_EQ(stream, 300000);
  float duration = 0;
  QkAL_AudioGetDuration(stream, &duration);
  EXPECT_FLOAT_EQ(duration, 0.5f);
  int32_t type = 0;
  QkAL_AudioGetType(stream, &type);
  EXPECT_EQ(type, 1);
  const int32_t voice = Play(stream);
  ASSERT_TRUE(Eventually([&] { return Render(256)[2 * 255] != 0.0f; }));
  // Seeking with the workers held, so no block of the old position is in flight.
  QkAL_Suspend();
  ASSERT_EQ(QkAL_AudioSetPlaybackPosition(voice, 0.2604f), Ok);
  QkAL_Unsuspend();
  std::vector<float> out;
  ASSERT_TRUE(Eventually([&] {
    out = Render(64);
    return out[0] != 0.0f;
  }));
  EXPECT_NEAR(out[0], float(reference[12499]) / 32768.0f * 0.70710677f, 1e-5);
  float position = 0;
  QkAL_AudioGetPlaybackPosition(voice, &position);
  EXPECT_NEAR(position, (12499 + 64) / 48000.0, 1e-4);
  QkAL_StreamFree(stream);
  EXPECT_FALSE(IsPlaying(voice));
  std::remove(path.c_str());
  int32_t missing = -1;
  QkAL_StreamCreate("/nonexistent/x.ogg", 1, &missing);
  QkAL_AudioGetDuration(missing, &duration);
  EXPECT_EQ(duration, -1.0f);
}

}  // namespace
