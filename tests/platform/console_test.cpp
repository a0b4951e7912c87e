// Console output: the 4095-character cut, line-end folding on standard output,
// and the output files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "support/read_file.h"

using testsupport::ReadWholeFile;

namespace {

// F_OK asks only whether the path exists, not whether it can be read.
bool FileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::string TempPath(const char* name) {
  // The process id keeps test processes that run side by side out of each other's files.
  return testing::TempDir() + "orv_console_" + std::to_string(::getpid()) + "_" + name;
}

// Restores the output file settings a test changed.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Tests assign these globals freely; the copies let TearDown put them back even when an
    // assertion has failed.
    savedOutput_ = g_OutputFile;
    savedDebugOutput_ = g_DebugOutputFile;
  }
  void TearDown() override {
    g_OutputFile = savedOutput_;
    g_DebugOutputFile = savedDebugOutput_;
  }

 private:
  ConsoleFileSetting savedOutput_;
  ConsoleFileSetting savedDebugOutput_;
};

TEST_F(ConsoleTest, LongTextIsCutTo4095Characters) {
  const std::string text(5000, 'a');
  testing::internal::CaptureStdout();
  // The long text comes in through %s, so the limit is shown to hold for the formatted result and
  // not just for the format string.
  g_Console->Output("%s", text.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(4095, 'a'));
}

struct FoldCase {
  const char* in;
  const char* out;
};

TEST_F(ConsoleTest, LineEndPairsFoldLeftToRight) {
  // Either order of the two characters makes a pair, and a pair becomes one \n. In \r\n\r the
  // first two are used up, so the last \r stands alone and stays. In \r\r\n the first \r has no
  // partner, and the pair starts at the second.
  const FoldCase cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\n\rb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\nb\n", "a\nb\n"},
      {"\r\n\r", "\n\r"},      // pairs do not overlap
      {"\n\r\n", "\n\n"},
      {"\r\n\r\n", "\n\n"},
      {"\r\r\n", "\r\n"},
      {"x\r\ny\n\rz\rw\n", "x\ny\nz\rw\n"},
      {"", ""},
  };
  for (const FoldCase& c : cases) {
    char folded[64];
    size_t n = Console_FoldLineEnds(c.in, folded);
    // Builds the string from the returned length; the next check relies on the terminator instead,
    // so both are tested.
    EXPECT_EQ(std::string(folded, n), c.out) << testing::PrintToString(std::string(c.in));
    EXPECT_EQ(std::string(folded), c.out);
  }
}

TEST_F(ConsoleTest, DebugOutputFileReceivesTheTextUnfolded) {
  const std::string path = TempPath("debug.txt");
  // Output is appended to the file, so one left by an earlier run would spoil the comparison.
  std::remove(path.c_str());
  g_DebugOutputFile = {true, path};

  testing::internal::CaptureStdout();
  g_Console->Output("x\r\ny\n\rz%s\n", "\rw");
  g_Console->Output("second %d\r\n", 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x\ny\nz\rw\nsecond 2\n");
  // Appended call by call, never folded.
  EXPECT_EQ(ReadWholeFile(path), "x\r\ny\n\rz\rw\nsecond 2\r\n");
  std::remove(path.c_str());
}

TEST_F(ConsoleTest, OutputFileAloneReceivesNothing) {
  const std::string path = TempPath("output.txt");
  std::remove(path.c_str());
  // Turning this setting on is not enough to create a file: with the debug output file off, the
  // text goes to standard output alone.
  g_OutputFile = {true, path};
  g_DebugOutputFile = {};
  testing::internal::CaptureStdout();
  g_Console->Output("hello\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");
  EXPECT_FALSE(FileExists(path));
}

TEST_F(ConsoleTest, UnopenableOutputFileStillWritesStandardOutput) {
  // The directories do not exist, so the file cannot be created.
  g_DebugOutputFile = {true, TempPath("no/such/dir/file.txt")};
  testing::internal::CaptureStdout();
  g_Console->Output("still here\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
}

TEST_F(ConsoleTest, ShowMessageWithoutWindowGoesToTheConsole) {
  testing::internal::CaptureStdout();
  ShowMessage("Unable to find game!!: x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ShowMessage: Unable to find game!!: x\n");
}

// The debug console switches once and for good, so this runs in a fresh process.
TEST(ConsoleDeathTest, DebugConsoleWritesOnlyAfterDebugOutputSwitch) {
  // This style starts the test program anew for the body, so the debug console it switches on does
  // not stay on for other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = TempPath("trace.txt");
  std::remove(path.c_str());
  auto body = [&path] {
    auto fail = [](const char* why) {
      std::fprintf(stderr, "FAIL: %s\n", why);
      std::fflush(stderr);
      // Leaves at once with a failing code and without flushing streams, which is why the message
      // is flushed first.
      std::_Exit(1);
    };
    testing::internal::CaptureStdout();
    g_DebugConsole->Output("hidden\n");
    if (!testing::internal::GetCapturedStdout().empty()) fail("debug console wrote before -debugoutput");
    if (FileExists(path)) fail("file written before -debugoutput");

    const std::string line = "-noaudio -debugoutput " + path;
    testing::internal::CaptureStdout();
    Runner_ParseCommandLine(line.c_str());
    g_DebugConsole->Output("trace\r\n");
    g_Console->Output("main\n");
    std::string out = testing::internal::GetCapturedStdout();
    // Searches instead of comparing the whole text, because the parser's banner is captured along
    // with it.
    if (out.find("trace\nmain\n") == std::string::npos) fail("stdout lacks trace and main lines");
    if (!g_DebugOutputFile.on || g_DebugOutputFile.path != path) fail("-debugoutput not kept");
    std::string file = ReadWholeFile(path);
    // The parser's banner is printed before the switch is read, so it is not in the file.
    if (file != "trace\r\nmain\n") fail(("file holds: " + file).c_str());

    // A later parse without the switch does not turn the debug console off.
    testing::internal::CaptureStdout();
    Runner_ParseCommandLine("-game x");
    g_DebugConsole->Output("after\n");
    testing::internal::GetCapturedStdout();
    // The main console's parser banner lands in the file too: it writes there as well.
    const std::string banner =
        "\n***************************************\n *     Corvantis v2026.0.999.32908    *\n"
        "***************************************\n";
    // The file must hold the first two lines, the banner of the second parse and the new line, in
    // the order they were written.
    if (ReadWholeFile(path) != "trace\r\nmain\n" + banner + "after\n") fail("debug console switched back");
    std::fputs("OK\n", stderr);
    std::_Exit(0);
  };
  // Passes only if the process ends with code 0 and OK appears on its standard error; each failed
  // check ends it with code 1.
  EXPECT_EXIT(body(), testing::ExitedWithCode(0), "OK");
  std::remove(path.c_str());
}

}  // namespace
