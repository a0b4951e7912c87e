// Buffers of the software audio layer: data checks, queries, loop points, WAVE
// images held in memory, data-block formats and sample conversion.
#include <cmath>
#include <limits>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/audio_data_buffer.h"

using namespace audiotest;

namespace {

class BufferTest : public AudioContextTest {
 protected:
  // Makes one buffer that has no data yet.
  int32_t Gen() {
    int32_t id = 0;
    qkalGenBuffers(1, &id);
    return id;
  }
};

// The error expected from one upload and the frame count the buffer holds afterwards, 0 when the
// upload is refused.
struct DataRow {
  int32_t format;
  int32_t size;
  int32_t error;
  int32_t frames;
};

TEST_F(BufferTest, BufferDataChecksFormatAndWholeFrames) {
  static uint8_t bytes[64];
  // Format 0x1103 takes 4 bytes a frame, so 8 bytes make 2 frames and 6 bytes are refused. Format
  // 0x10013 takes 16 bytes a frame, so 32 bytes make 2. An empty upload is a bad value, while an
  // unaccepted format is a bad enum.
  const std::vector<DataRow> rows = {
      {0x1103, 6, al::kInvalidValue, 0}, {0x1103, 8, 0, 2},   {0x1205, 8, al::kInvalidEnum, 0},
      {0x10013, 32, 0, 2},               {0x1100, 0, al::kInvalidValue, 0}, {0x4242, 8, al::kInvalidEnum, 0},
  };
  for (const DataRow& row : rows) {
    // A fresh buffer for each row, so a refused upload cannot show the frame count of the row
    // before.
    int32_t id = Gen();
    qkalBufferData(id, row.format, bytes, row.size, 44100);
    EXPECT_EQ(qkalGetError(), row.error) << std::hex << row.format << " " << row.size;
    ALbuffer* b = context->FindBuffer(id);
    EXPECT_EQ(b->frameCount, row.frames);
    EXPECT_EQ(b->loopEnd, row.frames);
    EXPECT_EQ(b->loopStart, 0);
  }
  // Uploading to id 0 or to an unknown id reports an invalid value, whereas a query on an unknown
  // id reports an invalid name.
  qkalBufferData(0, 0x1101, bytes, 2, 44100);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  qkalBufferData(9999, 0x1101, bytes, 2, 44100);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
}

TEST_F(BufferTest, QueriesReportTheFormatTable) {
  static uint8_t bytes[32];
  int32_t id = Gen();
  qkalBufferData(id, 0x10012, bytes, 32, 1000);
  int32_t v = 0;
  qkalGetBufferi(id, al::kBits, &v);
  EXPECT_EQ(v, 64);
  qkalGetBufferi(id, al::kChannels, &v);
  EXPECT_EQ(v, 1);
  qkalGetBufferi(id, al::kSize, &v);
  EXPECT_EQ(v, 32);
  qkalGetBufferi(id, al::kFrequency, &v);
  EXPECT_EQ(v, 1000);
  qkalGetBufferi(9999, al::kBits, &v);
  EXPECT_EQ(qkalGetError(), al::kInvalidName);
  qkalGetBufferi(id, al::kBits, nullptr);
  EXPECT_EQ(qkalGetError(), al::kInvalidValue);
  // The channel count of 0x1205 is known although an upload in that format is refused.
  EXPECT_EQ(qkalFormatChannels(0x1205), 4);
}

TEST(LoopPoints, KeepAtLeastOneFrameInsideTheBuffer) {
  ALbuffer b;
  b.frameCount = b.loopEnd = 1000;
  b.frequency = 44100;
  // An end of exactly 0 leaves the loop end at the last frame; a negative time, in the next test,
  // pulls it down to 1.
  b.SetLoopEnd(0.0);
  EXPECT_EQ(b.loopEnd, 1000);
  // 30 s at 44100 Hz is frame 1323000, far past the end, so the start stops at 999 and one frame
  // is left to loop.
  b.SetLoopStart(30.0);
  EXPECT_EQ(b.loopStart, 999);
  ALbuffer c;
  c.frameCount = c.loopEnd = 1000;
  c.frequency = 1000;
  c.loopStart = 5;
  // 0.001 s at 1000 Hz is frame 1, before the loop start of 5, so the end is raised to 6.
  c.SetLoopEnd(0.001);
  EXPECT_EQ(c.loopEnd, 6);
  EXPECT_TRUE(c.IsInLoop(5));
  // The loop end is exclusive: frame 5 is inside, frame 6 is not, and the length is 6 - 5 = 1.
  EXPECT_FALSE(c.IsInLoop(6));
  EXPECT_EQ(c.GetLoopLength(), 1);
}

// Times far outside the buffer saturate at its ends instead of overflowing the
// frame count; a negative loop start is the first frame.
TEST(LoopPoints, TimesOutsideAnyBufferStopAtItsEnds) {
  struct Row {
    double seconds;
    int32_t loopStart;
    int32_t loopEnd;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A negative time gives an end of 1, the lowest that keeps one frame after a start of 0. NaN
  // gives 0 and 1000, the values the buffer began with.
  const Row rows[] = {
      {1e300, 999, 1000},      {inf, 999, 1000}, {1e10, 999, 1000}, {-1e300, 0, 1},
      {-inf, 0, 1},            {-2.0, 0, 1},     {std::nan(""), 0, 1000},
  };
  for (const Row& row : rows) {
    ALbuffer b;
    b.frameCount = b.loopEnd = 1000;
    b.frequency = 44100;
    b.SetLoopStart(row.seconds);
    EXPECT_EQ(b.loopStart, row.loopStart) << row.seconds;
    // The end is held above the start, so a start left at 999 would hide how far down the end can
    // go.
    b.loopStart = 0;
    b.SetLoopEnd(row.seconds);
    EXPECT_EQ(b.loopEnd, row.loopEnd) << row.seconds;
  }
}

struct WaveRow {
  const char* name;
  std::vector<uint8_t> image;
  bool accepted;
};

TEST_F(BufferTest, WaveImagesAreReadInPlaceAndRefusedWhenDamaged) {
  // Four mono 16-bit samples are 8 bytes, the 4 frames that each accepted image must report.
  std::vector<uint8_t> pcm = Samples16({1, 2, 3, 4});
  std::vector<uint8_t> dataFirst, fmt18, oddList, shortData, tag3, pcm24;
  PutChunk(dataFirst, "data", pcm);
  PutChunk(dataFirst, "fmt ", FmtBody(1, 1, 22050, 16));
  std::vector<uint8_t> longFmt = FmtBody(1, 1, 22050, 16);
  longFmt.insert(longFmt.end(), {0, 0});
  PutChunk(fmt18, "fmt ", longFmt);
  PutChunk(fmt18, "data", pcm);
  PutChunk(oddList, "fmt ", FmtBody(1, 1, 22050, 16));
  // RIFF chunks begin at even offsets and the pad byte is not counted in the chunk's size. A
  // reader that trusts the size of 3 alone would look for the next chunk one byte early.
  PutChunk(oddList, "LIST", {1, 2, 3});
  oddList.push_back(0);  // pad byte
  PutChunk(oddList, "data", pcm);
  PutChunk(shortData, "fmt ", FmtBody(1, 1, 22050, 16));
  PutChunk(shortData, "data", pcm);
  // The chunk header still announces 8 bytes while 6 are left.
  shortData.resize(shortData.size() - 2);  // data size runs past the end
  PutChunk(tag3, "fmt ", FmtBody(3, 1, 22050, 32));
  PutChunk(tag3, "data", pcm);
  PutChunk(pcm24, "fmt ", FmtBody(1, 1, 22050, 24));
  // Six bytes are two whole 24-bit frames, so it is the sample width that gets the image refused,
  // not a partial frame.
  PutChunk(pcm24, "data", std::vector<uint8_t>(6, 0));
  std::vector<uint8_t> notWave = PcmWav(1, 22050, 16, pcm);
  // Byte 8 is the first letter of the WAVE form type, after the RIFF tag and the 4-byte size.
  notWave[8] = 'X';
  const std::vector<WaveRow> rows = {
      {"plain", PcmWav(1, 22050, 16, pcm), true},
      {"data before fmt", Riff(dataFirst), false},
      {"fmt of 18 bytes", Riff(fmt18), true},
      {"odd LIST chunk with pad", Riff(oddList), true},
      {"data past the end", Riff(shortData), false},
      {"float tag 3", Riff(tag3), false},
      {"24-bit", Riff(pcm24), false},
      {"not WAVE", notWave, false},
      {"too short", {'R', 'I', 'F', 'F', 0, 0}, false},
  };
  for (const WaveRow& row : rows) {
    int32_t id = Audio_CreateBufferFromWave(row.image.data(), uint32_t(row.image.size()));
    EXPECT_EQ(id != 0, row.accepted) << row.name;
    if (!row.accepted) continue;
    ALbuffer* b = context->FindBuffer(id);
    EXPECT_EQ(b->frameCount, 4) << row.name;
    EXPECT_EQ(b->format, 0x1101);
    EXPECT_EQ(b->frequency, 22050);
    // The buffer points into the caller's image, so the image has to outlive the buffer; here the
    // rows live until the test ends.
    EXPECT_GE(b->data, row.image.data());  // not copied
    EXPECT_LT(b->data, row.image.data() + row.image.size());
  }
  // A refused image leaves the error word at 0, so the returned id of 0 is what tells the caller.
  EXPECT_EQ(qkalGetError(), 0);
}

TEST_F(BufferTest, PcmUploadPicksTheFormatFromChannelsAndBits) {
  static uint8_t bytes[8];
  int32_t id = Audio_CreateBufferFromPCM(bytes, 8, 2, 8, 11025);
  ASSERT_NE(id, 0);
  EXPECT_EQ(context->FindBuffer(id)->format, 0x1102);
  EXPECT_EQ(Audio_CreateBufferFromPCM(bytes, 8, 3, 16, 11025), 0);
}

TEST(AudioDataBlock, FormatTableAndUnknownPairs) {
  LogCatcher log;
  AudioDataBuffer block(nullptr, 0, 1);
  block.SetFormat(44100, 2, 2);
  EXPECT_EQ(block.GetFormat(), 0x1103);
  block.SetFormat(44100, 7, 4);
  EXPECT_EQ(block.GetFormat(), 0x120F);
  // Three-byte samples have no format, nor do six channels of 8 bytes. Each failure sets the
  // format to -1 instead of keeping the previous one, and logs one line.
  block.SetFormat(44100, 2, 3);
  EXPECT_EQ(block.GetFormat(), -1);
  block.SetFormat(44100, 6, 8);
  EXPECT_EQ(block.GetFormat(), -1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"2:Error: Failed to set buffer format\n",
                                                 "2:Error: Failed to set buffer format\n"}));
}

TEST(SampleConversion, EndsOfEachWidthMapToMinusOneAndOne) {
  // Unsigned 8-bit silence is 128, with 128 steps below it and 127 above. Plain division by one
  // number would miss an end: 127/128 stays under 1 and -128/127 goes past -1.
  const uint8_t bytes8[] = {0, 128, 255};
  float out[3];
  qkalConvertToFloat(out, bytes8, 1, 3);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 1.0f);
  std::vector<uint8_t> bytes16 = Samples16({-32768, 32767});
  qkalConvertToFloat(out, bytes16.data(), 2, 2);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 1.0f);
  const double doubles[] = {0.25};
  qkalConvertToFloat(out, doubles, 8, 1);
  EXPECT_EQ(out[0], 0.25f);
}

TEST_F(BufferTest, DeletingAnOwningBufferFreesItsDataOnce) {
  // Static because the allocator's functions are lambdas without captures; set to 0 again below
  // since the value outlives one run of the test.
  static int frees = 0;
  frees = 0;
  static const QkALAllocatorFunctions counting{[](size_t n) { return std::calloc(n, 1); },
                                               [](size_t, size_t n) { return std::calloc(n, 1); },
                                               [](void* p) {
                                                 ++frees;
                                                 std::free(p);
                                               }};
  QkAL_SetAllocator(&counting);
  auto* owned = static_cast<uint8_t*>(QkAL_Alloc(4));
  int32_t a = Gen();
  qkalBufferData(a, 0x1101, owned, 4, 8000);
  // Only this buffer is marked as owner. The other one points at a static array, which must never
  // reach free.
  qkalBufferSetOwnsData(a);
  static uint8_t notOwned[4];
  int32_t b = Gen();
  qkalBufferData(b, 0x1101, notOwned, 4, 8000);
  int32_t both[2] = {a, b};
  qkalDeleteBuffers(2, both);
  EXPECT_EQ(frees, 1);
  EXPECT_FALSE(qkalIsBuffer(a));
  // Takes the counting allocator out again, so later tests do not run through it.
  QkAL_SetAllocator(nullptr);
}

}  // namespace
