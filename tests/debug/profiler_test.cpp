// The profiler's call tree, its frame-data block and its report file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/data/buffer.h"
#include "runtime/debug/profiler.h"
#include "runtime/platform/command_line.h"
#include "runtime/io/file_handles.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_call.h"
#include "runtime/script/function_registry.h"
#include "support/capture_console.h"
#include "support/temp_dir.h"

namespace {

void Busy(int microseconds) { std::this_thread::sleep_for(std::chrono::microseconds(microseconds)); }

class ProfilerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_Profiler.Shutdown();
    g_ProfilerActive = false;
  }
  // One counted frame: a step with HandleStep twice (once inside a builtin
  // section) and a code unit section.
  void Frame() {
    // The order of the calls fixes the order of the entries: the step is opened first, then
    // HandleStep, then the code unit with its own HandleStep. Tests below index the entries by
    // that order.
    g_Profiler.BeginFrame();
    g_Profiler.BeginStep();
    {
      ProfileScope step(kProfileEngine, kProfHandleStep);
      Busy(1000);
    }
    {
      // Locals are destroyed in reverse, so the HandleStep section closes before the code section
      // around it. Swapping the two declarations would swap parent and child in the tree.
      ProfileScope code(kProfileCode, 3);
      ProfileScope step(kProfileEngine, kProfHandleStep);
      Busy(500);
    }
    g_Profiler.EndStep();
    g_Profiler.EndFrame();
  }
  // Catches console output from the start of each test. Tests compare the whole text, so an extra
  // message from the profiler fails them.
  CaptureConsole console;
};

// Init without SetEnabled: the frame calls and the scope still run, but must leave no entry and no
// counted frame.
TEST_F(ProfilerTest, IdleRecordsNothing) {
  g_Profiler.Init(nullptr, 0);
  g_Profiler.BeginFrame();
  EXPECT_FALSE(g_ProfilerActive);
  { ProfileScope s(kProfileEngine, kProfHandleStep); }
  g_Profiler.EndFrame();
  EXPECT_EQ(g_Profiler.Entries().size(), 1u);  // the root only
  EXPECT_EQ(g_Profiler.FrameCount(), 0);
}

TEST_F(ProfilerTest, OneEntryPerParentWithCallsAndTime) {
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  Frame();
  Frame();
  EXPECT_EQ(g_Profiler.FrameCount(), 2);
  const auto& e = g_Profiler.Entries();
  // root, DoAStep, HandleStep under the step, the code unit, HandleStep under it
  ASSERT_EQ(e.size(), 5u);
  // The kind sits above bit 28, here 6 for the engine's sections, and the phase number below it.
  EXPECT_EQ(e[1].id, uint32_t(6u << 28 | kProfDoAStep));
  EXPECT_EQ(e[0].firstChild, 1);
  EXPECT_EQ(e[2].id, uint32_t(6u << 28 | kProfHandleStep));
  EXPECT_EQ(e[4].id, e[2].id);
  EXPECT_EQ(e[1].firstChild, 2);
  EXPECT_EQ(e[2].nextSibling, 3);
  EXPECT_EQ(e[3].firstChild, 4);
  // Two frames open each section once per frame, so the second frame must find the first one's
  // entries again instead of adding new ones.
  for (size_t i = 1; i < e.size(); ++i) EXPECT_EQ(e[i].calls, 2u) << i;
  // Sleeps are lower bounds whatever the machine's load.
  EXPECT_GE(e[2].time, 2000u);
  // Times are in microseconds: two frames of a 500 microsecond sleep give at least 1000.
  EXPECT_GE(e[4].time, 1000u);
  // A parent's time includes its children's, so the step covers both the direct HandleStep and the
  // code unit.
  EXPECT_GE(e[1].time, e[2].time + e[3].time);
  EXPECT_GE(e[3].time, e[4].time);
}

TEST_F(ProfilerTest, BuiltinCallsAreSections) {
  if (Function_FindBuiltin("profiler_test_builtin") < 0) {
    Function_Add("profiler_test_builtin", [](RValue&, CInstance*, CInstance*, int, RValue*) { Busy(200); }, 0, false);
  }
  const int32_t index = Function_FindBuiltin("profiler_test_builtin");
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  g_Profiler.BeginFrame();
  RValue result;
  // The builtin does not write its result, so it is given a defined value before the calls.
  RValue_SetUndefined(&result);
  for (int i = 0; i < 3; ++i) Code_CallBuiltin(nullptr, nullptr, &result, 0, index, nullptr);
  g_Profiler.EndFrame();
  ASSERT_EQ(g_Profiler.Entries().size(), 2u);
  // A builtin's section id is the bare builtin index: its kind adds nothing to the upper bits.
  EXPECT_EQ(g_Profiler.Entries()[1].id, uint32_t(index));
  EXPECT_EQ(g_Profiler.Entries()[1].calls, 3u);
}

double ReadF32(IBuffer& b) {
  RValue v;
  b.Read(BUFFER_F32, &v);
  return RValue_ToReal(&v);
}
// Also reads unsigned values when given BUFFER_U32. A double holds any 32-bit integer exactly, so
// the comparisons below lose nothing.
double ReadS32(IBuffer& b, int32_t type = BUFFER_S32) {
  RValue v;
  b.Read(type, &v);
  return RValue_ToReal(&v);
}

TEST_F(ProfilerTest, FrameDataBlockAndReset) {
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  Buffer_Standard empty(64, BUFFER_GROW, 1);
  g_Profiler.WriteFrameData(&empty);  // no frame yet
  // Without a frame to report the block is a single four-byte value.
  EXPECT_EQ(empty.position, 4u);
  Frame();
  // Inside a frame nothing is written and nothing reset.
  g_Profiler.BeginFrame();
  Buffer_Standard during(64, BUFFER_GROW, 1);
  g_Profiler.WriteFrameData(&during);
  EXPECT_EQ(during.position, 4u);
  g_Profiler.EndFrame();
  Buffer_Standard block(64, BUFFER_GROW, 1);
  g_Profiler.WriteFrameData(&block);
  // Writing left the position at the end of the block, so it goes back to the start before
  // reading.
  block.Seek(BUFFER_SEEK_START, 0);
  EXPECT_EQ(ReadS32(block), 2);  // frames
  EXPECT_GT(ReadF32(block), 0);  // total frame ms
  // The sleeps of one step are 1000 + 500 microseconds, 1.5 ms. The bound of 1.4 leaves room for
  // rounding.
  EXPECT_GT(ReadF32(block), 1.4);  // step ms: the sleeps
  ReadF32(block);
  ASSERT_EQ(ReadS32(block), 5);  // entries
  // The block writes ids in decimal, kind times 100000 plus index: 6 << 28 | n becomes 600000 + n,
  // and code unit 3 becomes 100003. The root stays 0.
  const uint32_t expectedIds[5] = {0, 600000 + kProfDoAStep, 600000 + kProfHandleStep, 100003, 600000 + kProfHandleStep};
  for (uint32_t id : expectedIds) {
    EXPECT_EQ(ReadS32(block, BUFFER_U32), id);
    // The remaining four fields of an entry are read only to move on to the next id.
    ReadS32(block, BUFFER_U32);
    ReadS32(block, BUFFER_U32);
    ReadS32(block);
    ReadS32(block);
  }
  EXPECT_EQ(ReadS32(block, BUFFER_U32), 0);
  // The reads must end exactly where the written data does, so a field added to or dropped from
  // the block fails here.
  EXPECT_EQ(block.position, block.usedSize);
  // Writing the block also starts the count and the tree afresh, leaving just the root.
  EXPECT_EQ(g_Profiler.FrameCount(), 0);
  EXPECT_EQ(g_Profiler.Entries().size(), 1u);
}

TEST_F(ProfilerTest, PausedFramesAreNotCounted) {
  g_Profiler.Init(nullptr, 0);
  g_Profiler.SetEnabled(true);
  g_Profiler.SetPaused(true);
  Frame();
  EXPECT_EQ(g_Profiler.FrameCount(), 0);
  g_Profiler.SetPaused(false);
  Frame();
  EXPECT_EQ(g_Profiler.FrameCount(), 1);
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ProfilerTest, ReportFileReadBack) {
  TempDir dir("orv_profile");
  const std::string path = dir.Path() + "/profile.txt";
  g_Profiler.Init(path.c_str(), 0);  // interval 0: written at the end only
  EXPECT_EQ(g_Profiler.ReportPath(), path);
  for (int i = 0; i < 4; ++i) Frame();
  // With interval 0 four frames must not have created the file; End does.
  EXPECT_FALSE(std::ifstream(path).good());
  g_Profiler.End();
  EXPECT_EQ(console.text, "Dumping profile data to " + path + "\n");
  std::istringstream report(ReadAll(path));
  std::string line;
  std::getline(report, line);
  EXPECT_EQ(line, "assets/game.unx (Linux)");
  std::getline(report, line);
  EXPECT_EQ(line, "");
  std::getline(report, line);
  EXPECT_EQ(line, "Frame Count:                   4");
  std::getline(report, line);
  EXPECT_EQ(line.rfind("Frame total ms:                ", 0), 0u) << line;
  std::getline(report, line);
  EXPECT_EQ(line.rfind("Average frame time(ms):        ", 0), 0u) << line;
  std::getline(report, line);
  EXPECT_EQ(line.rfind("Average step time(ms):         ", 0), 0u) << line;
  std::getline(report, line);
  EXPECT_EQ(line, "");
  std::getline(report, line);
  EXPECT_EQ(line, std::string("CALL") + std::string(47, ' ') + "MS/FRAME     MS/CALL      CALLS/FRAME");
  // By total time: the step holds everything; HandleStep's two entries (under
  // the step and under the code unit) make one line; the code unit has no name.
  std::vector<std::pair<std::string, std::string>> rows;
  while (std::getline(report, line)) {
    // The name column is 51 wide: "CALL" and 47 blanks in the heading.
    ASSERT_GE(line.size(), 51u) << line;
    const std::string name = line.substr(0, line.find(' '));
    // The text after the last blank is CALLS/FRAME, the one figure that does not depend on timing.
    rows.emplace_back(name, line.substr(line.rfind(' ') + 1));
  }
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"[DoAStep]", "1.000"}));
  // Two entries of 4 calls each make 8 calls over 4 frames, 2.000 per frame.
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"[HandleStep]", "2.000"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"<?>", "1.000"}));
}

// Each line goes through the report's line writer: at most 1021 characters of
// it, then the line feed; with no report open it writes nowhere.
TEST_F(ProfilerTest, ReportLinesAreCutToTheWritersBuffer) {
  Profiler_WriteLine("%s", "nowhere to go");
  TempDir dir("orv_profile_long");
  const std::string path = dir.Path() + "/profile.txt";
  const std::string game(1500, 'g');
  char* saved = g_CommandLine.gamePath;
  // The command line only borrows the local string, so the saved pointer must be put back before
  // the string goes out of scope.
  g_CommandLine.gamePath = const_cast<char*>(game.c_str());
  g_Profiler.Init(path.c_str(), 0);
  Frame();
  g_Profiler.End();
  g_CommandLine.gamePath = saved;
  const std::string report = ReadAll(path);
  EXPECT_EQ(report.substr(0, 1022), std::string(1021, 'g') + "\n");
  // The cut takes the end of the first line with it, the " (Linux)" and the empty line that
  // follows it in a normal report, so the frame count comes next.
  EXPECT_EQ(report.substr(1022, 20), "Frame Count:        ");
}

TEST_F(ProfilerTest, BareReportNameGoesToTheSaveArea) {
  g_Profiler.Init("bare_profile.txt", 5);
  // A path with a directory is kept as given, as the report tests above show; a bare name is
  // resolved through File_SavePath.
  EXPECT_EQ(g_Profiler.ReportPath(), File_SavePath("bare_profile.txt"));
}

TEST_F(ProfilerTest, UnopenableReportIsReported) {
  g_Profiler.Init("/nonexistent-dir/for/profile.txt", 0);
  Frame();
  g_Profiler.End();
  // Init says nothing about the bad path; the failure shows only when End tries to write.
  EXPECT_EQ(console.text, "Dumping profile data to /nonexistent-dir/for/profile.txt\n...FAILED to open file\n");
}

}  // namespace
