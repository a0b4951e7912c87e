// The process entry: banner, joined command line, restart loop and the missing
// game file, checked by running the built runner; and the restart command line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/boot/entry.h"
#include "runtime/boot/startup.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/engine_string.h"
#include "runtime/value/code_error.h"
#include "support/read_file.h"

using testsupport::ReadWholeFile;

namespace {

const char kBanner[] =
    "\n***************************************\n*     Orvolith Linux Runner V1.3    *\n"
    "***************************************\t \n";

struct RunResult {
  int status = -1;  // exit status, or -1 when the runner did not exit normally
  std::string out;  // standard output
};

// Runs a runner (the built one by default) with `args` (no shell), collecting its
// standard output.
RunResult RunEntryRunner(const std::vector<std::string>& args, std::string exe = std::string(ORV_BUILD_DIR) + "/orvolith") {
  RunResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  std::vector<char*> argv{exe.data()};
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 2);
    ::execv(exe.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // The stubbed run loop ends after one frame; a runner that hangs is stopped.
  std::atomic<bool> done{false};
  std::thread watchdog([pid, &done] {
    for (int i = 0; i < 600 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) ::kill(pid, SIGKILL);
  });
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  done = true;
  watchdog.join();
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A private directory under the test temp dir, removed with its files.
class EntryTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "orv_entry_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    char resolved[PATH_MAX];
    ASSERT_NE(::realpath(pattern.c_str(), resolved), nullptr);
    dir_ = resolved;
  }
  void TearDown() override {
    for (const std::string& f : files_) ::unlink(f.c_str());
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) ::rmdir(it->c_str());
    ::rmdir(dir_.c_str());
  }
  std::string Path(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  std::string MakeDir(const std::string& name) {
    std::string d = dir_ + "/" + name;
    ::mkdir(d.c_str(), 0700);
    dirs_.push_back(d);
    return d;
  }
  // A copy of the runner alone in the test directory: the build directory holds the
  // game's default data file, which the runner finds beside itself.
  std::string LoneRunner() {
    std::string exe = Path("orvolith");
    std::filesystem::copy_file(std::string(ORV_BUILD_DIR) + "/orvolith", exe);
    return exe;
  }
  std::string WriteGame(const std::string& name) {
    std::string path = Path(name);
    // An empty but sound container: "FORM" and a length of 0.
    std::ofstream(path, std::ios::binary) << std::string("FORM\0\0\0\0", 8);
    return path;
  }

  std::string dir_;
  std::vector<std::string> files_;
  std::vector<std::string> dirs_;
};

TEST_F(EntryTest, MissingGameFileIsReportedAndEndsWithStatusOne) {
  const std::string missing = dir_ + "/missing.unx";
  RunResult r = RunEntryRunner({"-game", missing});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(kBanner, 0), 0u) << r.out;  // the banner comes first
  EXPECT_NE(r.out.find(std::string(kBanner) + "CommandLine: -game " + missing + " \n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("MemoryManager allocated: "), std::string::npos);
  EXPECT_NE(r.out.find("Error resolving game path: No such file or directory\n"), std::string::npos);
  // Not in the bundle: looked up in the save area, which is "" before the game
  // header names the project, so the name is re-rooted from the game's directory.
  EXPECT_NE(r.out.find("FAILED to load File missing.unx\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ShowMessage: Unable to find game!!: " + missing + "\n"), std::string::npos);
}

TEST_F(EntryTest, ArgumentWithBlankIsQuotedAndReadBackWhole) {
  const std::string missing = MakeDir("dir with blank") + "/missing game.unx";
  RunResult r = RunEntryRunner({"-game", missing, "tab\tbed"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("CommandLine: -game \"" + missing + "\" \"tab\tbed\" \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("FAILED to load File missing game.unx\n"), std::string::npos) << r.out;
}

TEST_F(EntryTest, HeadlessWithoutGamePathEndsWithStatusOne) {
  RunResult r = RunEntryRunner({"-headless", "-game"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("CommandLine: -headless -game \n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("FAILED to load File"), std::string::npos) << r.out;
}

TEST_F(EntryTest, WithoutGameSwitchTheDefaultGameBesideTheProgramIsUsed) {
  RunResult r = RunEntryRunner({}, LoneRunner());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("CommandLine: \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-game not provided, defaulting to game.unx\n"), std::string::npos);
  EXPECT_NE(r.out.find("ExeName= "), std::string::npos);
  EXPECT_NE(r.out.find("FAILED to load File game.unx\n"), std::string::npos) << r.out;
}

TEST_F(EntryTest, ReadableGameRunsAndTheProcessEndsWithStatusZero) {
  const std::string game = WriteGame("game.unx");
  RunResult r = RunEntryRunner({"-game", game});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Game path: " + game + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 1u);
}

TEST_F(EntryTest, SplashBesideTheGameIsShownAndTheGameStillRuns) {
  const std::string game = WriteGame("game.unx");
  std::ofstream(Path("splash.png"), std::ios::binary) << "\x89PNG";
  RunResult r = RunEntryRunner({"-game", game});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Unable to load the splash file"), std::string::npos);
}

TEST_F(EntryTest, ExitRunsTheSecondGameInTheSameProcess) {
  const std::string first = WriteGame("first.unx");
  const std::string missing = dir_ + "/second.unx";
  RunResult r = RunEntryRunner({"-game", first, "-exit", missing});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 2u) << r.out;
  EXPECT_EQ(Count(r.out, "CommandLine: "), 1u);
  size_t firstRan = r.out.find("Game path: " + first + "\n");
  size_t secondFailed = r.out.find("FAILED to load File second.unx\n");
  ASSERT_NE(firstRan, std::string::npos) << r.out;
  ASSERT_NE(secondFailed, std::string::npos) << r.out;
  EXPECT_LT(firstRan, secondFailed);
}

TEST_F(EntryTest, ExitWithTwoReadableGamesEndsWithStatusZeroAfterBoth) {
  const std::string first = WriteGame("first.unx");
  const std::string second = WriteGame("second game.unx");
  const std::string trace = Path("trace.txt");
  RunResult r = RunEntryRunner({"-debugoutput", trace, "-game", first, "-exit", second});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Count(r.out, "MemoryManager allocated: "), 2u) << r.out;
  EXPECT_EQ(Count(r.out, "Corvantis v2026.0.999.32908"), 2u);
  // The debug console stays on for the restart, whose command line names only the game.
  std::string log = ReadWholeFile(trace);
  size_t firstLoad = log.find("RunnerLoadGame: " + first + "\n");
  size_t secondLoad = log.find("RunnerLoadGame: " + second + "\n");
  ASSERT_NE(firstLoad, std::string::npos) << log;
  ASSERT_NE(secondLoad, std::string::npos) << log;
  EXPECT_LT(firstLoad, secondLoad);
  EXPECT_NE(log.find("Loaded File " + second + "(8)\n"), std::string::npos) << log;
}

TEST_F(EntryTest, ArgumentsBeyondTheCommandLineBlockAreLeftOutWhole) {
  const std::string arg(100, 'x');
  RunResult r = RunEntryRunner(std::vector<std::string>(100, arg), LoneRunner());
  EXPECT_EQ(r.status, 1);
  // 81 arguments of 101 bytes fit the 8192-byte block; the console then cuts the
  // printed line to its 4095-character buffer, line end included.
  std::string joined;
  for (int i = 0; i < 81; ++i) joined += arg + " ";
  const std::string printed = ("CommandLine: " + joined + "\n").substr(0, 4095);
  EXPECT_NE(r.out.find(printed + "CommandLine: 19 argument(s) ignored, the command line is limited to 8192 bytes\n"),
            std::string::npos)
      << r.out.substr(0, 300);
  // The parameters that did fit are all parsed.
  EXPECT_NE(r.out.find("FAILED to load File game.unx\n"), std::string::npos);
}

// Runner_PrepareRestart on its own: the command line of the next pass.
class PrepareRestartTest : public testing::Test {
 protected:
  void SetUp() override {
    savedText_ = g_CommandLineText;
    savedInCHeap_ = g_CommandLineInCHeap;
    g_CommandLineText = static_cast<char*>(std::malloc(16));
    std::strcpy(g_CommandLineText, "-game old ");
    g_CommandLineInCHeap = true;
    g_RunnerRestart = false;
  }
  void TearDown() override {
    CommandLine_FreeBlock();
    EngineString_Free(g_PendingGameFile);
    g_CommandLineText = savedText_;
    g_CommandLineInCHeap = savedInCHeap_;
    g_RunnerRestart = false;
  }

 private:
  char* savedText_ = nullptr;
  bool savedInCHeap_ = false;
};

TEST_F(PrepareRestartTest, PendingGameBecomesTheOnlySwitchOfTheNextCommandLine) {
  g_PendingGameFile = EngineString_Dup("/games/next game.unx", __FILE__, __LINE__);
  Runner_PrepareRestart();
  EXPECT_TRUE(g_RunnerRestart);
  EXPECT_STREQ(g_CommandLineText, "-game \"/games/next game.unx\"");
  EXPECT_FALSE(g_CommandLineInCHeap);
  EXPECT_EQ(g_PendingGameFile, nullptr);
}

// An error shown by this game set the abort flag; the next game shows its own
// errors, runs its Clean Up and waits on its dialogs.
TEST_F(PrepareRestartTest, NextGameStartsWithoutTheAbortOfAShownError) {
  g_CodeErrorAbort = true;
  g_PendingGameFile = EngineString_Dup("next.unx", __FILE__, __LINE__);
  Runner_PrepareRestart();
  EXPECT_TRUE(g_RunnerRestart);
  EXPECT_FALSE(g_CodeErrorAbort);
}

TEST_F(PrepareRestartTest, OverlongPendingNameIsCutToTheBlock) {
  const std::string name(5000, 'n');
  g_PendingGameFile = EngineString_Dup(name.c_str(), __FILE__, __LINE__);
  Runner_PrepareRestart();
  EXPECT_TRUE(g_RunnerRestart);
  EXPECT_EQ(std::strlen(g_CommandLineText), 4095u);
  EXPECT_EQ(std::string(g_CommandLineText, 7), "-game \"");
}

TEST_F(PrepareRestartTest, NothingPendingLeavesTheRestartFlagClear) {
  Runner_PrepareRestart();
  EXPECT_FALSE(g_RunnerRestart);
  EXPECT_STREQ(g_CommandLineText, "-game old ");
  EXPECT_TRUE(g_CommandLineInCHeap);
}

}  // namespace
