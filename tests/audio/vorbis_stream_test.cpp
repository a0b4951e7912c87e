// Ogg Vorbis streams: opening with the info checks, reads against the decoder's own
// read loop, sample-exact loops with their segment marks, seeks, the whole-sound
// decoder, the memory callbacks, file streams and their info getter, and damaged
// data.
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "ogg_fixture.h"
#include "runtime/audio/al/audio_data_buffer.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/host/qkal_host.h"
#include "runtime/audio/stream/vorbis_stream.h"

using namespace audiotest;

namespace {

// Encodes short sounds to Ogg in memory, or writes them to temporary files, and compares what the
// Vorbis streams give back with a reference decode of the same bytes. The fixture brings the audio
// engine up before each test and takes it down after, and its log catcher lets tests check what
// was reported. A typical test opens a stream, reads into a block it owns, and then looks at
// samples, segment marks and stream state. Failures are read back from the stream as a state plus
// an error text. Frame counts, byte counts and seconds are all in play, so the expected numbers
// depend on channels, sample size and rate.
class VorbisStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioEngine_Create();
    (*AudioEngine_GetInstance())->Init();
  }
  void TearDown() override {
    for (const std::string& f : files) std::remove(f.c_str());
    AudioEngine_Destroy();
  }
  // The process id keeps test programs running side by side apart, and the running count keeps
  // files within one test apart. The output stream is a temporary, so the bytes are flushed and
  // the file closed before the path is returned.
  std::string Write(const std::vector<uint8_t>& bytes) {
    std::string path = "/tmp/orv-ogg-test-" + std::to_string(getpid()) + "-" + std::to_string(files.size()) + ".ogg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    files.push_back(path);
    return path;
  }
  std::vector<std::string> files;
  LogCatcher log;
};

// A block of the given size over memory the test owns.
struct Block {
  // The memory has to be declared before the buffer: members are initialised in declaration order,
  // and the buffer is built from the vector's pointer.
  explicit Block(size_t bytes) : memory(bytes), buffer(memory.data(), bytes, 1) {}
  std::vector<uint8_t> memory;
  AudioDataBuffer buffer;
};

TEST_F(VorbisStreamTest, OneSecondMonoStreamOpensWithItsLength) {
  std::vector<uint8_t> ogg = OggSine(1, 22050, 22050);
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen) << stream.GetError();
  EXPECT_DOUBLE_EQ(stream.GetStreamInfo().duration, 1.0);
  EXPECT_EQ(stream.GetStreamInfo().sampleRate, 22050);
  EXPECT_EQ(stream.GetStreamInfo().channels, 1);
  EXPECT_EQ(stream.GetLength(), 22050);
  // With no loop end set, the loop end stands at the length of the sound.
  EXPECT_EQ(stream.GetLoopEnd(), 22050);
  stream.Close();
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kClosed);
}

TEST_F(VorbisStreamTest, ReadsGiveTheDecodersOwnSamplesBlockAfterBlock) {
  std::vector<uint8_t> ogg = OggSine(2, 44100, 30000);
  const std::vector<int16_t> reference = ReferenceDecode(ogg);
  ASSERT_EQ(reference.size(), 60000u);
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  std::vector<int16_t> got;
  // 16384 bytes hold 4096 stereo frames of 4 bytes, so 30000 frames take several reads and the
  // last one fills its block only in part.
  Block block(16384);
  while (stream.GetState() == CompressedAudioStream::kOpen) {
    block.buffer.Reset();
    stream.Read(&block.buffer);
    EXPECT_EQ(block.buffer.GetFormat(), 0x1103);
    // The first segment names the stream frame at which the block begins. It has to equal the
    // frames collected so far, two samples to a frame, or a gap or overlap between blocks would go
    // unseen.
    EXPECT_EQ(block.buffer.GetSegments().front().streamFrame, int64_t(got.size() / 2));
    std::vector<int16_t> s = BlockSamples(block.buffer);
    got.insert(got.end(), s.begin(), s.end());
  }
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
  EXPECT_EQ(got, reference);
}

// Six channels make 12-byte frames, which do not divide a block: the tail smaller
// than a frame must read as a full block, not as the end of the sound.
TEST_F(VorbisStreamTest, FramesThatDoNotDivideTheBlockDoNotEndTheStream) {
  std::vector<uint8_t> wav = PcmWav(6, 48000, 16, Samples16(std::vector<int16_t>(6 * 4000, 1000)));
  std::vector<uint8_t> ogg;
  std::string error;
  ASSERT_TRUE(orvbuild::EncodeOgg(wav, 0.3f, 3, ogg, error)) << error;
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  ASSERT_EQ(stream.GetStreamInfo().channels, 6);
  Block block(16384);
  stream.Read(&block.buffer);
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
  // 16384 / 12 gives 1365 whole frames, so 16380 bytes are used and 4 stay free. The sound has
  // 4000 frames, so the end is not near when the state is checked.
  EXPECT_EQ(block.buffer.GetUsedBytes(), 16384u / 12 * 12);
}

TEST_F(VorbisStreamTest, LoopRegionRepeatsWithOneSegmentMarkPerJump) {
  std::vector<uint8_t> ogg = OggSine(1, 22050, 22050);
  const std::vector<int16_t> reference = ReferenceDecode(ogg);
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  stream.SetLooping(true);
  // Loop points are given in seconds and kept in frames. 1000 / 22050 has no exact binary form, so
  // the two checks below make sure the way back lands on the very frame.
  stream.SetLoopStart(1000.0 / 22050);
  stream.SetLoopEnd(3000.0 / 22050);
  ASSERT_EQ(stream.GetLoopStart(), 1000);
  ASSERT_EQ(stream.GetLoopEnd(), 3000);
  Block block(2 * 7000);  // 7000 frames: the start, then 2000 per lap
  stream.Read(&block.buffer);
  std::vector<int16_t> got = BlockSamples(block.buffer);
  ASSERT_EQ(got.size(), 7000u);
  // Frames 0 to 2999 play first, then 1000 to 2999 twice: 3000 + 2000 + 2000 = 7000.
  std::vector<int16_t> expected(reference.begin(), reference.begin() + 3000);
  for (int lap = 0; lap < 2; ++lap) expected.insert(expected.end(), reference.begin() + 1000, reference.begin() + 3000);
  EXPECT_EQ(got, expected);
  const std::vector<AudioSegment>& marks = block.buffer.GetSegments();
  ASSERT_EQ(marks.size(), 4u);  // the read's own, then one per jump
  EXPECT_EQ(marks[1].frameInBlock, 3000);
  EXPECT_EQ(marks[1].streamFrame, 1000);
  // The jumps fall at 3000, 5000 and 7000 frames into the block. The last comes just as the block
  // is full, so its mark sits one past the last frame held and still says where the next read goes
  // on.
  EXPECT_EQ(marks[3].frameInBlock, 7000);
}

TEST_F(VorbisStreamTest, SeeksLandOnTheFrameAndPastTheEndFail) {
  std::vector<uint8_t> ogg = OggSine(1, 22050, 22050);
  const std::vector<int16_t> reference = ReferenceDecode(ogg);
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  stream.Seek(0.5);
  EXPECT_EQ(stream.GetPosition(), 11025) << stream.GetError();
  Block block(200);
  stream.Read(&block.buffer);
  // 200 bytes are 100 mono frames, so the block covers frames 11025 to 11124.
  EXPECT_EQ(BlockSamples(block.buffer), std::vector<int16_t>(reference.begin() + 11025, reference.begin() + 11125));
  // Two seconds lie past the one-second sound. The Vorbis stream fails here with the text of code
  // -131, where the WAV stream stops at its end instead.
  stream.Seek(2.0);
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kFailed);
  EXPECT_EQ(stream.GetError(), "Invalid argument value.\n");
}

TEST_F(VorbisStreamTest, AnEndedStreamOpensAgainWhenSoughtBack) {
  std::vector<uint8_t> ogg = OggSine(1, 22050, 2000);
  VorbisMemoryStream stream(ogg.data(), int64_t(ogg.size()));
  stream.Open();
  // Room for 4000 frames against a sound of 2000, so a single read reaches the end.
  Block block(8000);
  stream.Read(&block.buffer);
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
  stream.Seek(0.0);
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
  EXPECT_EQ(stream.GetPosition(), 0);
}

TEST_F(VorbisStreamTest, RefusedDataFailsWithTheDecodersMessage) {
  std::vector<uint8_t> notOgg(4000, 0x41);
  VorbisMemoryStream stream(notOgg.data(), int64_t(notOgg.size()));
  stream.Open();
  EXPECT_EQ(stream.GetState(), CompressedAudioStream::kFailed);
  // Either code counts as a refusal, since the test does not depend on which step of the decoder's
  // header check turns the data down.
  EXPECT_TRUE(stream.GetError() == VorbisStream::ErrorText(-132) || stream.GetError() == VorbisStream::ErrorText(-133))
      << stream.GetError();
  AudioStreamInfo info;
  VorbisMemoryStream::GetInfo(notOgg.data(), int64_t(notOgg.size()), &info);
  // A refused sound leaves the record's duration at -1, which is how a caller can tell that
  // nothing was filled in.
  EXPECT_EQ(info.duration, -1.0);
  EXPECT_TRUE(log.Has("2:" + stream.GetError()));
}

// Damaged set-up headers refuse the stream at open; after a damaged audio page the
// decoder ends the sound early or reports the gap, and never reads garbage.
TEST_F(VorbisStreamTest, DamagedPagesRefuseTheStreamOrEndItEarly) {
  std::vector<uint8_t> ogg = OggSine(2, 44100, 3 * 44100);
  std::vector<uint8_t> header = DamagePage(ogg, 1);
  VorbisMemoryStream refused(header.data(), int64_t(header.size()));
  refused.Open();
  EXPECT_EQ(refused.GetState(), CompressedAudioStream::kFailed);
  EXPECT_EQ(refused.GetError(), "Invalid Vorbis bitstream header.\n");

  std::vector<uint8_t> audio = DamagePage(ogg, 3);
  VorbisMemoryStream stream(audio.data(), int64_t(audio.size()));
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen);
  int64_t frames = 0;
  Block block(16384);
  while (stream.GetState() == CompressedAudioStream::kOpen) {
    block.buffer.Reset();
    stream.Read(&block.buffer);
    frames += int64_t(block.buffer.GetUsedBytes()) / 4;
  }
  // Both ends are allowed: the decoder may report the hole as code -3, or run on to an early end.
  // The frame bounds below hold in either case.
  if (stream.GetState() == CompressedAudioStream::kFailed)
    EXPECT_EQ(stream.GetError(), VorbisStream::ErrorText(-3));
  else
    EXPECT_EQ(stream.GetState(), CompressedAudioStream::kEnded);
  EXPECT_LT(frames, 3 * 44100);
  EXPECT_LE(frames, stream.GetLength());
}

TEST_F(VorbisStreamTest, ErrorTextsByCode) {
  // The last two rows are codes without a text of their own, success (0) among them, and fall to
  // the common unknown text.
  const std::pair<int, const char*> rows[] = {
      {-1, "The call returned a 'false' status.\n"},
      {-2, "Reached end of file.\n"},
      {-128, "A read from media returned an error.\n"},
      {-131, "Invalid argument value.\n"},
      {-132, "Bitstream/page/packet is not Vorbis data.\n"},
      {-137, "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n"},
      {-138, "Bitstream is not seekable.\n"},
      {-4, "Unknown error code.\n"},
      {0, "Unknown error code.\n"},
  };
  for (auto [code, text] : rows) EXPECT_STREQ(VorbisStream::ErrorText(code), text) << code;
}

TEST_F(VorbisStreamTest, DecodeAllFillsExactlyTheWholeSoundAndLogsNothing) {
  std::vector<uint8_t> ogg = OggSine(2, 22050, 12345);
  AudioDataBuffer* block = VorbisMemoryStream::DecodeAll(ogg.data(), int64_t(ogg.size()));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetUsedBytes(), 2u * 12345 * 2);
  // No byte is left over: the block is sized from the length of the sound, 2 channels * 12345
  // frames * 2 bytes = 49380.
  EXPECT_EQ(block->GetFreeBytes(), 0u);
  EXPECT_EQ(block->GetSampleRate(), 22050);
  EXPECT_EQ(BlockSamples(*block), ReferenceDecode(ogg));
  EXPECT_TRUE(log.lines.empty());
  // The caller owns two things here, the sample memory and the block object. The memory is freed
  // first, because its pointer is fetched through the block.
  QkAL_Free(block->GetData());
  delete block;
  std::vector<uint8_t> junk(100, 7);
  EXPECT_EQ(VorbisMemoryStream::DecodeAll(junk.data(), int64_t(junk.size())), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

// The stream with its last page claiming `frames` as its granule position (the
// page's checksum made good again, so only the length is wrong).
std::vector<uint8_t> ClaimLength(std::vector<uint8_t> ogg, uint64_t frames) {
  size_t last = 0, pos = 0, end = 0;
  // An Ogg page is a 27-byte header whose byte 26 counts the segments, a table with one length
  // byte per segment, then the body. With segments of 255 and 10 a page takes 27 + 2 + 265 = 294
  // bytes. The walk expects whole pages and leaves the bounds of the final one in last and end.
  while (pos + 27 <= ogg.size()) {
    const size_t segments = ogg[pos + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += ogg[pos + 27 + i];
    last = pos;
    pos += 27 + segments + body;
    end = pos;
  }
  // The granule position is 8 bytes, low byte first, at offset 6 of the page: 400000000 is
  // 0x17D78400 and is stored as 00 84 D7 17 and four zeros.
  for (int i = 0; i < 8; ++i) ogg[last + 6 + size_t(i)] = uint8_t(frames >> (8 * i));
  // Ogg computes the page checksum with its own field set to zero, so the old value must go before
  // the sum is taken. With a wrong sum the decoder would drop the page and the claimed length with
  // it.
  std::memset(&ogg[last + 22], 0, 4);
  uint32_t crc = 0;
  for (size_t i = last; i < end; ++i) {
    crc ^= uint32_t(ogg[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) ogg[last + 22 + size_t(i)] = uint8_t(crc >> (8 * i));
  return ogg;
}

// A damaged length the data cannot hold is refused before the block is made;
// within the 32-bit byte count it would otherwise pin that much memory.
TEST_F(VorbisStreamTest, DecodeAllRefusesALengthItsDataCannotHold) {
  // 400000000 stereo frames would need 1.6 billion bytes, which still fits a 32-bit count, so a
  // check on that count alone would let the claim pass. The real sound has 44100 frames.
  const std::vector<uint8_t> ogg = ClaimLength(OggSine(2, 22050, 44100), 400000000);
  VorbisMemoryStream probe(ogg.data(), int64_t(ogg.size()));
  probe.Open();
  ASSERT_EQ(probe.GetState(), CompressedAudioStream::kOpen);
  ASSERT_EQ(probe.GetLength(), 400000000);  // the claim is what the decoder reports
  probe.Close();
  EXPECT_EQ(VorbisMemoryStream::DecodeAll(ogg.data(), int64_t(ogg.size())), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the line and leaves the rest of the message open.
  EXPECT_EQ(log.lines[0].rfind("2:Error: The sound claims 400000000 frames, more than its ", 0), 0u) << log.lines[0];
}

TEST_F(VorbisStreamTest, MemorySeekCallbackKeepsTheCursorInside) {
  std::vector<uint8_t> data(100);
  struct Probe : VorbisMemoryStream {
    using VorbisMemoryStream::VorbisMemoryStream;
    int64_t Cursor() const { return m_memoryCursor; }
  } stream(data.data(), 100);
  struct Row {
    int64_t offset;
    int whence;
    int result;
    int64_t cursor;
  };
  // The rows share one stream and build on each other: 100, back 10 to 90, then 20 more would be
  // 110, which fails with the cursor held at 100. A target below zero fails with the cursor at 0,
  // while an unknown whence fails and leaves it at 42.
  const Row rows[] = {
      {0, SEEK_END, 0, 100},  {-10, SEEK_CUR, 0, 90}, {20, SEEK_CUR, -1, 100},
      {-5, SEEK_SET, -1, 0},  {42, SEEK_SET, 0, 42},  {1, 7, -1, 42},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(VorbisMemoryStream::SeekCallback(&stream, r.offset, r.whence), r.result) << r.offset << " " << r.whence;
    EXPECT_EQ(stream.Cursor(), r.cursor);
  }
  char out[200];
  // From 42 there are 100 - 42 = 58 bytes left, so a request for 200 is cut to 58 and the cursor
  // ends at 100.
  EXPECT_EQ(VorbisMemoryStream::ReadCallback(out, 1, 200, &stream), 58u);
  EXPECT_EQ(VorbisMemoryStream::TellCallback(&stream), 100);
}

TEST_F(VorbisStreamTest, FileStreamOpensReadsAndClosesItsFile) {
  std::vector<uint8_t> ogg = OggSine(1, 22050, 5000);
  VorbisFileStream stream(Write(ogg).c_str());
  stream.Open();
  ASSERT_EQ(stream.GetState(), CompressedAudioStream::kOpen) << stream.GetError();
  EXPECT_EQ(stream.GetLength(), 5000);
  Block block(20000);
  stream.Read(&block.buffer);
  EXPECT_EQ(BlockSamples(block.buffer), ReferenceDecode(ogg));
  stream.Close();

  VorbisFileStream missing("/nonexistent/x.ogg");
  missing.Open();
  EXPECT_EQ(missing.GetError(), "Failed to open file stream\n");
  VorbisFileStream junk(Write(std::vector<uint8_t>(3000, 1)).c_str());
  junk.Open();
  EXPECT_EQ(junk.GetState(), CompressedAudioStream::kFailed);
}

TEST_F(VorbisStreamTest, FileInfoGetterFillsOrLeavesItsRecord) {
  AudioStreamInfo info;
  VorbisFileStream::GetInfo(Write(OggSine(2, 44100, 22050)).c_str(), &info);
  EXPECT_DOUBLE_EQ(info.duration, 0.5);
  EXPECT_EQ(info.sampleRate, 44100);
  EXPECT_EQ(info.channels, 2);
  AudioStreamInfo untouched;
  VorbisFileStream::GetInfo("/nonexistent/x.ogg", &untouched);
  EXPECT_EQ(untouched.duration, -1.0);
  EXPECT_TRUE(log.Has("2:Error: Failed to open file stream\n"));
  VorbisFileStream::GetInfo(Write(std::vector<uint8_t>(3000, 1)).c_str(), &untouched);
  EXPECT_EQ(untouched.duration, -1.0);
  // One line for each of the two refused files; the good one adds none.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(VorbisStreamTest, FileCallbacksWithoutTheEngine) {
  // TearDown destroys the engine again after this test, so a destroy without an engine has to do
  // no harm.
  AudioEngine_Destroy();
  char buffer[4];
  EXPECT_EQ(VorbisFileStream::ReadCallback(buffer, 1, 4, nullptr), 0u);
  EXPECT_EQ(VorbisFileStream::SeekCallback(nullptr, 0, SEEK_SET), -1);
  EXPECT_EQ(VorbisFileStream::CloseCallback(nullptr), -1);
  EXPECT_EQ(VorbisFileStream::TellCallback(nullptr), -1);
}

}  // namespace
