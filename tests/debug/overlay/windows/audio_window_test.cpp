// The audio window on the live device with the sound library running: the
// first plot switches the library's debug mode on, the main mix shows one line
// per channel, a silent mix gives the y axis half a unit either side, a sound
// that plays shows in the mix and as its source's row, coloured by its state.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "builtins/builtin_test_support.h"
#include "debug/overlay/overlay_live.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/debug/overlay/plot/overlay_plot.h"
#include "runtime/debug/overlay/table/overlay_table.h"

using namespace overlay_live;
using namespace builtin_test;

namespace {

class AudioWindow : public LiveOverlay {
 protected:
  void SetUp() override {
    LiveOverlay::SetUp();
    if (IsSkipped()) return;
    SetUpBuiltins();
    g_NoAudio = false;
    Audio_Init();
    ASSERT_EQ(Audio_GetState(), AudioState::Running);
    OverlayFlags = 0x40000000u | 0x10;
  }
  void TearDown() override {
    Audio_Quit();
    LiveOverlay::TearDown();
  }

  // The window switches the library's debug mode on once a process; a test
  // after the first has a library started since, and switches it itself.
  static bool SwitchDebugModeOn() { return QkAL_EngineSetDebugMode(1) == Ok; }

  // Draws frames, a little apart so the mixer moves on, until done() holds
  // (ten seconds at the least, for a busy machine); whether it held.
  static bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The library's record of the source in that state, read after the frame.
  static bool SourceIn(int32_t state, QkAL_DebugSourceInfo* out) {
    int32_t count = 0;
    QkAL_DebugSourceInfo* records = Audio_EngineGetDebugInfo(&count);
    bool found = false;
    for (int32_t i = 0; i < count && !found; ++i)
      if (records[i].state == state) {
        *out = records[i];
        found = true;
      }
    delete[] records;
    return found;
  }
};

constexpr uint32_t kWhite = 0xffffffffu, kYellow = 0xff00ffffu, kRed = 0xff0000ffu;

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printed(const char* format, ...) {
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

constexpr int32_t kFrames = 48000;

// A second of one 16-bit value at 48 kHz.
int32_t ConstantBuffer(int16_t value) {
  const int32_t buffer = Buffer_Create(kFrames * 2, BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(buffer);
  for (int32_t i = 0; i < kFrames; ++i) std::memcpy(b->data + 2 * i, &value, 2);
  b->usedSize = kFrames * 2;
  return buffer;
}
Held BufferSound(int32_t buffer) {
  return Call("audio_create_buffer_sound",
              {Real(buffer), Real(BUFFER_S16), Real(48000), Real(0), Real(kFrames * 2), Real(0)});
}

// The table's one row, when it has exactly one in that colour.
const std::vector<OverlayTable::Cell>* OnlyRow(uint32_t colour) {
  const auto& rows = OverlayTable::LastTable().rows;
  if (rows.size() != 1 || rows[0].size() != 7) return nullptr;
  for (const auto& cell : rows[0])
    if (cell.colour != colour) return nullptr;
  return &rows[0];
}

TEST_F(AudioWindow, TheMainMixShowsEachChannelOfTheLibrarysOutput) {
  // The first draw switches the capture on; the mixer fills it as it plays.
  QkAL_DebugSignal signal{};
  EXPECT_EQ(QkAL_EngineAcquireDebugSignal(&signal), InvalidOperation) << "off before the window draws";
  const OverlayPlot::PlotSummary& plot = OverlayPlot::LastPlot();
  ASSERT_TRUE(FramesUntil([&] { return plot.lineCount == 2; })) << "a stereo mix";
  EXPECT_STREQ(plot.labels[0], "ch0");
  EXPECT_STREQ(plot.labels[1], "ch1");
  EXPECT_GT(plot.pointCounts[0], 0);
  // The axes are set from what the frame before plotted: x over its block,
  // y over every sample so far. Nothing plays, so every sample is 0 and the
  // y axis runs from -0.5 to 0.5.
  const int32_t block = plot.pointCounts[0];
  Frame();
  EXPECT_EQ(plot.xMin, 0);
  EXPECT_EQ(plot.xMax, block);
  EXPECT_EQ(plot.yMin, -0.5);
  EXPECT_EQ(plot.yMax, 0.5);
  // The library's sources are made with it but none has played: no rows.
  int32_t sources = 0;
  delete[] Audio_EngineGetDebugInfo(&sources);
  EXPECT_GT(sources, 0);
  EXPECT_EQ(OverlayTable::LastTable().id, "Sources");
  EXPECT_TRUE(OverlayTable::LastTable().rows.empty());
}

TEST_F(AudioWindow, APlayingSoundShowsInTheMixAndAsItsSourcesRow) {
  ASSERT_TRUE(SwitchDebugModeOn());
  const OverlayPlot::PlotSummary& plot = OverlayPlot::LastPlot();
  ASSERT_TRUE(FramesUntil([&] { return plot.lineCount == 2; }));
  // A second of half of full scale, looped at half gain.
  const int32_t buffer = ConstantBuffer(16384);
  Held sound = BufferSound(buffer);
  const int32_t voice = int32_t(Call("audio_play_sound", {sound.Copy(), Real(0), Real(1), Real(0.5)}).v.real);
  ASSERT_GE(voice, 400000);

  // The mix carries the sound on both lines, and the y axis widens to cover it.
  ASSERT_TRUE(FramesUntil([&] {
    return plot.lineCount == 2 && plot.firstPoints[0].y > 0.01 && plot.firstPoints[1].y > 0.01;
  })) << "the sound never reached the mix";
  const double heard = plot.firstPoints[0].y;
  Frame();
  EXPECT_LE(plot.yMin, 0.0) << "the silence before the sound";
  EXPECT_GT(plot.yMax, heard);

  // Its source's row, white while it plays, with the library's values.
  ASSERT_TRUE(FramesUntil([] { return OnlyRow(kWhite) != nullptr; }));
  QkAL_DebugSourceInfo playing{};
  ASSERT_TRUE(SourceIn(2, &playing));
  const auto& row = *OnlyRow(kWhite);
  EXPECT_EQ(row[0].text, Printed("%d", playing.sourceId));
  EXPECT_EQ(row[1].text, Printed("%d", playing.bufferId));
  EXPECT_GT(playing.bufferId, 0);
  EXPECT_EQ(row[2].text, "-1");
  EXPECT_EQ(row[3].text, Printed("%d", playing.queuedBuffers));
  EXPECT_EQ(row[4].text, "32767") << "half gain x 65535, truncated";
  EXPECT_EQ(row[5].text, Printed("%-10s", playing.bufferName));
  EXPECT_EQ(std::string(playing.bufferName).rfind("buffer sound: ", 0), 0u) << playing.bufferName;
  ASSERT_EQ(row[6].text.size(), 8u);
  EXPECT_LT(std::stoul(row[6].text, nullptr, 16), unsigned(kFrames));

  // Paused, it stands still: yellow, at the position the library gives.
  Audio_SoundPause(voice);
  ASSERT_TRUE(FramesUntil([] { return OnlyRow(kYellow) != nullptr; }));
  QkAL_DebugSourceInfo paused{};
  ASSERT_TRUE(SourceIn(3, &paused));
  EXPECT_EQ(paused.sourceId, playing.sourceId);
  EXPECT_EQ((*OnlyRow(kYellow))[6].text, Printed("%08x", paused.sampleOffset));

  // Stopped: red. The y axis never narrows, though the mix is silent again.
  const double yMin = plot.yMin, yMax = plot.yMax;
  Audio_SoundStop(voice);
  ASSERT_TRUE(FramesUntil([] { return OnlyRow(kRed) != nullptr; }));
  QkAL_DebugSourceInfo stopped{};
  ASSERT_TRUE(SourceIn(5, &stopped));
  EXPECT_EQ((*OnlyRow(kRed))[0].text, Printed("%d", playing.sourceId));
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_LE(plot.yMin, yMin);
  EXPECT_GE(plot.yMax, yMax);

  // Closing the window leaves the library's debug mode on.
  OverlayFlags = 0;
  Frame();
  QkAL_DebugSignal signal{};
  EXPECT_EQ(QkAL_EngineAcquireDebugSignal(&signal), Ok);
  EXPECT_EQ(QkAL_EngineReleaseDebugSignal(), Ok);
  Call("audio_free_buffer_sound", {sound.Copy()});
  Buffer_Delete(buffer);
}

// Sounds of a sync group play on linked sources: the first drives the rest.
TEST_F(AudioWindow, ASyncGroupsRowsNameTheSourceThatDrivesThem) {
  ASSERT_TRUE(SwitchDebugModeOn());
  const int32_t buffers[] = {ConstantBuffer(8192), ConstantBuffer(-8192)};
  Held first = BufferSound(buffers[0]), second = BufferSound(buffers[1]);
  const int32_t group = Call("audio_create_sync_group", {Real(1)}).v.i32;
  ASSERT_GE(group, 0);
  Call("audio_play_in_sync_group", {Real(group), first.Copy()});
  Call("audio_play_in_sync_group", {Real(group), second.Copy()});
  Call("audio_start_sync_group", {Real(group)});
  const auto& rows = OverlayTable::LastTable().rows;
  ASSERT_TRUE(FramesUntil([&] {
    return rows.size() == 2 && rows[0].size() == 7 && rows[1].size() == 7 &&
           rows[0][0].colour == kWhite && rows[1][0].colour == kWhite;
  })) << "two playing rows";
  // The library's source order: which row is the driving one is its to say.
  const int32_t driving = rows[0][2].text == "-1" ? 0 : 1;
  EXPECT_EQ(rows[driving][2].text, "-1");
  EXPECT_EQ(rows[1 - driving][2].text, rows[driving][0].text);
  Call("audio_stop_sync_group", {Real(group)});
  Call("audio_destroy_sync_group", {Real(group)});
  for (Held* sound : {&first, &second}) Call("audio_free_buffer_sound", {sound->Copy()});
  for (int32_t buffer : buffers) Buffer_Delete(buffer);
}

}  // namespace

#include "support/xlib_words_end.h"
