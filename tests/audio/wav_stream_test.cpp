// WAV file streams: header refusals with their messages, opening, reading with
// loops and segment marks, the end and its undoing, and the info getter.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "audio_fixture.h"
#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/host/stream_file.h"
#include "runtime/audio/stream/wav_file_stream.h"

using namespace audiotest;

namespace {

// Puts WAV files together chunk by chunk, writes them to a directory of the test's own and checks
// what the file stream makes of them. Most tests open a stream, set loop points or seek in
// seconds, read into a block over local memory and compare frames, marks and state. Sounds whose
// samples count upwards make each value name the frame it came from, so a wrong position shows at
// once. The engine has to be running before a stream can open its file, which is why the fixture
// starts it first.
class WavStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngine_Create();
    (*AudioEngine_GetInstance())->Init();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a string literal.
    char pattern[] = "/tmp/orv-wav-XXXXXX";
    dir = mkdtemp(pattern);
  }
  void TearDown() override {
    // The files go first, because rmdir removes only an empty directory.
    for (const std::string& f : files) std::remove(f.c_str());
    rmdir(dir.c_str());
    AudioEngine_Destroy();
  }
  std::string Write(const std::vector<uint8_t>& bytes) {
    std::string path = dir + "/" + std::to_string(files.size()) + ".wav";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    files.push_back(path);
    return path;
  }
  // Opened stream of a 16-bit mono 22050 Hz file whose frame i holds the value i.
  std::unique_ptr<WavFileStream> Counting(int frames) {
    std::vector<int16_t> samples;
    // Values stay distinct up to 32768 frames, the range of a non-negative 16-bit sample.
    for (int i = 0; i < frames; ++i) samples.push_back(int16_t(i));
    auto stream = std::make_unique<WavFileStream>(Write(PcmWav(1, 22050, 16, Samples16(samples))).c_str());
    stream->Open();
    return stream;
  }
  std::string dir;
  std::vector<std::string> files;
};

struct RefusalRow {
  const char* name;
  std::vector<uint8_t> file;
  const char* message;
};

// Wraps the given fmt body in an otherwise plain file, so that a refusal points at that body, or
// at the missing data chunk when withData is false.
std::vector<uint8_t> WithFmt(std::vector<uint8_t> fmt, bool withData = true) {
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", fmt);
  if (withData) PutChunk(chunks, "data", Samples16({1, 2}));
  return Riff(chunks);
}

TEST_F(WavStreamTest, DamagedOrUnsupportedHeadersAreRefusedWithTheirMessage) {
  std::vector<uint8_t> badAlign = FmtBody(1, 1, 44100, 16);
  // Fields in the fmt body are stored low byte first, with the block align at offset 12. This
  // turns the right value 2 into 3.
  badAlign[12] = 3;  // block align 3 for 16-bit mono (byte rate still right)
  std::vector<uint8_t> badRate = FmtBody(1, 1, 44100, 16);
  // The byte rate starts at offset 8. 44100 * 2 = 88200 is 0x15888, and clearing its low byte
  // leaves 88064, which no longer matches rate and frame size.
  badRate[8] = 0;  // byte rate
  std::vector<uint8_t> notWave = PcmWav(1, 44100, 16, Samples16({1}));
  notWave[11] = 'X';
  std::vector<uint8_t> notRiff = PcmWav(1, 44100, 16, Samples16({1}));
  notRiff[0] = 'X';
  std::vector<uint8_t> tinyRiff = PcmWav(1, 44100, 16, Samples16({1}));
  // The size field follows the four RIFF letters. A size of 2 cannot even cover the four letters
  // WAVE that come after it.
  tinyRiff[4] = 2;
  tinyRiff[5] = tinyRiff[6] = tinyRiff[7] = 0;
  std::vector<uint8_t> noFmt;
  PutChunk(noFmt, "data", Samples16({1}));
  // Each row spoils one thing, so the message tells which check turned the file down. The last row
  // announces 16 bytes of fmt but holds 2.
  const std::vector<RefusalRow> rows = {
      {"format tag 3", WithFmt(FmtBody(3, 1, 44100, 16)), "Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"},
      {"six channels", WithFmt(FmtBody(1, 6, 44100, 16)), "Invalid 'fmt' subchunk: Number of channels is not supported\n"},
      {"96 kHz", WithFmt(FmtBody(1, 2, 96000, 16)), "Invalid 'fmt' subchunk: Sample rate is not supported\n"},
      {"24-bit", WithFmt(FmtBody(1, 1, 44100, 24)), "Invalid 'fmt' subchunk: Bit depth is not supported\n"},
      {"byte rate", WithFmt(badRate), "Invalid 'fmt' subchunk: Byte rate is invalid\n"},
      {"block align", WithFmt(badAlign), "Invalid 'fmt' subchunk: Block align is invalid\n"},
      {"short file", {'R', 'I', 'F', 'F', 1, 0, 0}, "Failed to read RIFF header\n"},
      {"not RIFF", notRiff, "File is not of RIFF format\n"},
      {"RIFF size", tinyRiff, "RIFF chunk size is invalid\n"},
      {"not WAVE", notWave, "File is not of WAV format\n"},
      {"no data", WithFmt(FmtBody(1, 1, 44100, 16), false), "Failed to find 'data' subchunk\n"},
      {"no fmt", Riff(noFmt), "Failed to find 'fmt' subchunk\n"},
      {"fmt cut short", Riff({'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}), "Failed to read 'fmt' subchunk\n"},
  };
  for (const RefusalRow& row : rows) {
    WavFileStream stream(Write(row.file).c_str());
    stream.Open();
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kFailed) << row.name;
    EXPECT_EQ(stream.GetError(), row.message) << row.name;
  }
  WavFileStream missing((dir + "/none.wav").c_str());
  missing.Open();
  EXPECT_EQ(missing.GetError(), "Failed to open file stream\n");
}

TEST_F(WavStreamTest, OpensWithLengthAndDurationFromTheDataChunk) {
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 2, 44100, 16));
  PutChunk(chunks, "LIST", {'I', 'N', 'F', 'O', 1});
  // The LIST body has 5 bytes, and RIFF pads odd chunks to an even length without counting the pad
  // in the size. A reader that skipped 5 bytes instead of 6 would look for the data chunk one byte
  // too early.
  chunks.push_back(0);
  PutChunk(chunks, "data", Samples16(std::vector<int16_t>(2 * 441, 7)));
  std::vector<uint8_t> file = Riff(chunks);
  file.insert(file.end(), {9, 9, 9, 9});  // bytes after the data chunk are not sound
  WavFileStream stream(Write(file).c_str());
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen) << stream.GetError();
  EXPECT_EQ(stream.GetLength(), 441);
  EXPECT_EQ(stream.GetLoopEnd(), 441);
  EXPECT_DOUBLE_EQ(stream.GetStreamInfo().duration, 441 * 4 / (4.0 * 44100));
  EXPECT_EQ(stream.GetStreamInfo().channels, 2);
  std::vector<uint8_t> memory(8192);
  AudioDataBuffer block(memory.data(), memory.size(), 1);
  stream.Read(&block);
  // 441 frames of 4 bytes are 1764; the four trailing bytes would have made it 1768.
  EXPECT_EQ(block.GetUsedBytes(), 441u * 4);
  EXPECT_EQ(block.GetFormat(), 0x1103);
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
  stream.Close();
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kClosed);
}

// Every fmt chunk met before the data is read, and the last one gives the format.
TEST_F(WavStreamTest, TheLastFmtChunkGivesTheFormat) {
  std::vector<uint8_t> chunks;
  PutChunk(chunks, "fmt ", FmtBody(1, 1, 44100, 16));
  PutChunk(chunks, "fmt ", FmtBody(1, 2, 22050, 8));
  // 200 bytes make 100 frames under either fmt chunk, since 16-bit mono and 8-bit stereo both take
  // 2 bytes a frame. The rate and the channel count are what show that the second one was used.
  PutChunk(chunks, "data", std::vector<uint8_t>(2 * 100, 128));
  WavFileStream stream(Write(Riff(chunks)).c_str());
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen) << stream.GetError();
  EXPECT_EQ(stream.GetStreamInfo().sampleRate, 22050);
  EXPECT_EQ(stream.GetStreamInfo().channels, 2);
  EXPECT_EQ(stream.GetLength(), 100);
  std::vector<uint8_t> broken;
  PutChunk(broken, "fmt ", FmtBody(1, 1, 44100, 16));
  // A good fmt chunk earlier in the file does not save it: the later one is checked as well and
  // refuses the stream.
  PutChunk(broken, "fmt ", FmtBody(1, 1, 96000, 16));
  PutChunk(broken, "data", Samples16({1, 2}));
  WavFileStream refused(Write(Riff(broken)).c_str());
  refused.Open();
  EXPECT_EQ(refused.GetError(), "Invalid 'fmt' subchunk: Sample rate is not supported\n");
}

// A file cut inside its data chunk (a recording that stopped early) plays the
// frames it holds and then ends.
TEST_F(WavStreamTest, DataChunkCutShortPlaysWhatTheFileHolds) {
  std::vector<uint8_t> file = PcmWav(1, 44100, 16, Samples16({1, 2, 3, 4}));
  // Eight bytes of samples shrink to five while the chunk header still says eight. Two whole
  // frames remain, and the odd fifth byte is not played.
  file.erase(file.end() - 3, file.end());
  WavFileStream stream(Write(file).c_str());
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen) << stream.GetError();
  std::vector<uint8_t> memory(64);
  AudioDataBuffer block(memory.data(), memory.size(), 1);
  stream.Read(&block);
  ASSERT_EQ(block.GetUsedBytes(), 4u);
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 4), Samples16({1, 2}));
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
}

TEST_F(WavStreamTest, LoopRegionRepeatsWithASegmentAfterEachJump) {
  auto stream = Counting(3000);
  ASSERT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
  stream->SetLoopEnd(1500.0 / 22050);
  stream->SetLoopStart(500.0 / 22050);
  stream->SetLooping(true);
  // Starting at the loop start makes the block hold laps of 1000 frames from its first frame on:
  // 500 to 1499 twice, then 500 to 999.
  stream->Seek(500.0 / 22050);
  std::vector<uint8_t> memory(2 * 2500);
  AudioDataBuffer block(memory.data(), memory.size(), 1);
  stream->Read(&block);
  EXPECT_EQ(block.GetUsedBytes(), memory.size());
  auto frame = [&](int i) { return int16_t(memory[2 * i] | memory[2 * i + 1] << 8); };
  EXPECT_EQ(frame(0), 500);
  EXPECT_EQ(frame(999), 1499);
  EXPECT_EQ(frame(1000), 500);
  EXPECT_EQ(frame(2499), 999);
  const std::vector<AudioSegment>& marks = block.GetSegments();
  // One mark for the start of the read and one for each jump, at 1000 and 2000. The block ends in
  // the middle of a lap, so no mark falls on its end.
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[1].frameInBlock, 1000);
  EXPECT_EQ(marks[1].streamFrame, 500);
  EXPECT_EQ(marks[2].frameInBlock, 2000);
  EXPECT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
}

TEST_F(WavStreamTest, LoopPointsAreClampedToTheStream) {
  auto stream = Counting(1000);
  // A loop end of 0 stands for the end of the sound, while a negative time is held to frame 1, so
  // the end never comes before the first frame has played.
  stream->SetLoopEnd(0);
  EXPECT_EQ(stream->GetLoopEnd(), 1000);
  stream->SetLoopEnd(-1);
  EXPECT_EQ(stream->GetLoopEnd(), 1);
  stream->SetLoopEnd(0);
  stream->SetLoopStart(10.0);
  EXPECT_EQ(stream->GetLoopStart(), 999);
  // Times beyond any frame count follow the same rules.
  stream->SetLoopStart(-1e30);
  EXPECT_EQ(stream->GetLoopStart(), 0);
  stream->SetLoopEnd(1e30);
  EXPECT_EQ(stream->GetLoopEnd(), 1000);
  stream->SetLoopEnd(-1e30);
  EXPECT_EQ(stream->GetLoopEnd(), 1);
  // The loop end was just put at 1, yet the start goes to 999: it is held to the last frame of the
  // sound and not to the loop end.
  stream->SetLoopStart(1e30);
  EXPECT_EQ(stream->GetLoopStart(), 999);
}

TEST_F(WavStreamTest, EndedStreamReopensAfterSeekingBack) {
  auto stream = Counting(100);
  std::vector<uint8_t> memory(1000);
  AudioDataBuffer block(memory.data(), memory.size(), 1);
  stream->Read(&block);
  EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
  stream->Seek(0);
  EXPECT_EQ(stream->GetState(), CompressedAudioStream::kOpen);
}

// Times before the start or past the end land on the sound's first frame or its
// end: the header's bytes never play as samples, and no time overflows.
TEST_F(WavStreamTest, SeeksOutsideTheSoundStopAtItsEnds) {
  auto stream = Counting(100);
  std::vector<uint8_t> memory(2 * 10);
  auto frame = [&](int i) { return int16_t(memory[2 * i] | memory[2 * i + 1] << 8); };
  for (double seconds : {-10.0 / 22050, -1.0, -1e30}) {
    // Moving to frame 50 first makes a seek that did nothing show up, as the read would then begin
    // with 50 instead of 0.
    stream->Seek(50.0 / 22050);
    stream->Seek(seconds);
    AudioDataBuffer block(memory.data(), memory.size(), 1);
    stream->Read(&block);
    EXPECT_EQ(frame(0), 0) << seconds;
    EXPECT_EQ(frame(9), 9) << seconds;
  }
  // The last time is exactly the length of the sound. Such seeks do not fail; the read that
  // follows finds nothing and ends the stream, and the next round's seek to 0 opens it again.
  for (double seconds : {1e30, 1e9, 100.0 / 22050}) {
    stream->Seek(0);
    stream->Seek(seconds);
    AudioDataBuffer block(memory.data(), memory.size(), 1);
    stream->Read(&block);
    EXPECT_EQ(block.GetUsedBytes(), 0u) << seconds;
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded) << seconds;
  }
}

TEST_F(WavStreamTest, InfoGetterReadsTheHeaderOrLogsTheRefusal) {
  LogCatcher log;
  AudioStreamInfo info;
  WavFileStream::GetInfo(Write(PcmWav(2, 48000, 8, std::vector<uint8_t>(960, 128))).c_str(), &info);
  // 960 bytes of 8-bit stereo are 480 frames, and 480 / 48000 is 0.01 seconds.
  EXPECT_DOUBLE_EQ(info.duration, 0.01);
  EXPECT_EQ(info.sampleRate, 48000);
  AudioStreamInfo untouched;
  WavFileStream::GetInfo(Write(WithFmt(FmtBody(1, 1, 1000, 16))).c_str(), &untouched);
  EXPECT_EQ(untouched.duration, -1.0);
  // The getter wraps the stream's own error, which already ends in a newline, and adds another,
  // hence the two at the end.
  EXPECT_TRUE(log.Has("2:Error: Failed to open file stream: Invalid 'fmt' subchunk: Sample rate is not supported\n\n"));
}

TEST_F(WavStreamTest, StreamFilesNeedTheEngine) {
  AudioEngine_Destroy();
  // The file is valid and present, so the missing engine is what makes the open fail, with the
  // same text as for an absent file.
  WavFileStream stream(Write(PcmWav(1, 22050, 16, Samples16({1}))).c_str());
  stream.Open();
  EXPECT_EQ(stream.GetError(), "Failed to open file stream\n");
  EXPECT_EQ(AudioStreamFile_Read(nullptr, 1, 1, nullptr), 0u);
  EXPECT_EQ(AudioStreamFile_Seek(nullptr, 0, 0), -1);
  EXPECT_EQ(AudioStreamFile_Tell(nullptr), -1);
  EXPECT_EQ(AudioStreamFile_Close(nullptr), -1);
}

}  // namespace
