// Temporary directories of ended runners: real processes mark directories as
// theirs; a sweep removes those of processes that have ended (killed by SIGKILL,
// a zombie, an id now given to another process, an earlier boot) and leaves
// those of running processes, of other names or users, without a trustworthy
// mark, and anything reached through a symbolic link.
#include "runtime/platform/temp_directory_sweep.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_header.h"
#include "support/read_file.h"
#include "support/temp_dir.h"

using testsupport::ReadWholeFile;

namespace fs = std::filesystem;

namespace {

void PutSweepFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// A child process that marks `dir` as its own, then waits to be killed (or,
// with exitAtOnce, exits and stays a zombie until reaped).
class Child {
 public:
  explicit Child(const std::string& dir, bool exitAtOnce = false) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      const char marked = TempDirectory_Mark(dir.c_str()) ? 1 : 0;
      if (::write(fds[1], &marked, 1) != 1 || exitAtOnce) ::_exit(0);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    char marked = 0;
    if (m_pid > 0 && ::read(fds[0], &marked, 1) == 1 && marked == 1) m_marked = true;
    ::close(fds[0]);
  }
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Marked() const { return m_marked; }
  pid_t Pid() const { return m_pid; }
  // Ends the process by SIGKILL and reaps it: its id names nothing any more.
  void Kill() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  bool m_marked = false;
};

class TempDirectorySweep : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(m_temp.Path().empty()); }
  std::string At(const std::string& name) const { return m_temp.Path() + "/" + name; }
  std::string Made(const std::string& name) const {
    fs::create_directory(At(name));
    return At(name);
  }
  // The mark a running child wrote: "pid start boot".
  static std::vector<std::string> Fields(const std::string& mark) {
    std::istringstream in(mark);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
  }

  TempDir m_temp{"orv_sweep"};
};

TEST_F(TempDirectorySweep, EndedRunnersGoRunningOnesAndOthersStay) {
  // One killed by SIGKILL, its directory with nested files and a link out.
  const std::string outside = Made("outside");
  PutSweepFile(outside + "/keep.txt", "mine");
  const std::string killed = Made("Game.k1LLed");
  Child victim(killed);
  ASSERT_TRUE(victim.Marked());
  PutSweepFile(killed + "/work/deep/file.bin", "x");
  fs::create_symlink(outside, killed + "/work/link");
  victim.Kill();
  const std::string dead = ReadWholeFile(killed + "/" + kTempDirectoryMarkName);  // a mark of an ended process

  // One still running.
  const std::string running = Made("Game.RunNin");
  Child alive(running);
  ASSERT_TRUE(alive.Marked());
  const std::vector<std::string> live = Fields(ReadWholeFile(running + "/" + kTempDirectoryMarkName));
  ASSERT_EQ(live.size(), 3u);
  EXPECT_EQ(live[0], std::to_string(alive.Pid()));

  // One that exited and is not reaped yet: a zombie has ended too.
  const std::string zombie = Made("Game.Zomb1e");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t exited = ::fork();
  if (exited == 0) {
    ::close(fds[0]);
    const char marked = TempDirectory_Mark(zombie.c_str()) ? 1 : 0;
    ::_exit(::write(fds[1], &marked, 1) == 1 ? 0 : 1);
  }
  ::close(fds[1]);
  char marked = 0;
  ASSERT_EQ(::read(fds[0], &marked, 1), 1);
  ::close(fds[0]);
  ASSERT_EQ(marked, 1);
  for (int i = 0; i < 200; ++i) {  // until the child has exited
    std::string state = ReadWholeFile("/proc/" + std::to_string(exited) + "/stat");
    if (state.find(") Z") != std::string::npos) break;
    ::usleep(5000);
  }

  // Marks naming the running child's id with another start (the id given to a
  // new process since), or another boot.
  const std::string reused = Made("Game.Reused");
  PutSweepFile(reused + "/" + kTempDirectoryMarkName,
      live[0] + " " + std::to_string(std::stoull(live[1]) + 1) + " " + live[2] + "\n");
  const std::string rebooted = Made("Game.Reboot");
  PutSweepFile(rebooted + "/" + kTempDirectoryMarkName,
      live[0] + " " + live[1] + " 00000000-0000-4000-8000-000000000000\n");

  // Others: not marked (a runner that has not marked it yet), a damaged mark, a
  // mark that is a link, another project's name, a name mkdtemp did not make,
  // a file of the name, and a link of the name to an ended runner's directory.
  const std::string unmarked = Made("Game.NoMark");
  const std::string damaged = Made("Game.Damage");
  PutSweepFile(damaged + "/" + kTempDirectoryMarkName, "not a mark\n");
  const std::string linkedMark = Made("Game.LinkMk");
  PutSweepFile(outside + "/dead-mark", dead);
  fs::create_symlink(outside + "/dead-mark", linkedMark + "/" + kTempDirectoryMarkName);
  const std::string other = Made("Other.abcdef");
  PutSweepFile(other + "/" + kTempDirectoryMarkName, dead);
  const std::string shortName = Made("Game.abc");
  PutSweepFile(shortName + "/" + kTempDirectoryMarkName, dead);
  PutSweepFile(At("Game.AFile1"), dead);
  const std::string target = Made("target");
  PutSweepFile(target + "/" + kTempDirectoryMarkName, dead);
  fs::create_symlink(target, At("Game.Linked"));

  EXPECT_EQ(TempDirectory_SweepEnded(m_temp.Path().c_str(), "Game"), 4);
  ::waitpid(exited, nullptr, 0);

  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(zombie));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_FALSE(fs::exists(rebooted));
  EXPECT_TRUE(fs::exists(running + "/" + kTempDirectoryMarkName));
  for (const std::string& kept : {unmarked, damaged, linkedMark, other, shortName, At("Game.AFile1"), target}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(At("Game.Linked")));
  EXPECT_TRUE(fs::exists(target + "/" + kTempDirectoryMarkName));
  EXPECT_EQ(ReadWholeFile(outside + "/keep.txt"), "mine");  // the link in the killed one was not followed
}

TEST_F(TempDirectorySweep, AnotherUsersDirectoryStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a directory to another user needs root";
  const std::string theirs = Made("Game.Theirs");
  {
    Child ended(theirs);
    ASSERT_TRUE(ended.Marked());
  }
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  EXPECT_EQ(TempDirectory_SweepEnded(m_temp.Path().c_str(), "Game"), 0);
  EXPECT_TRUE(fs::exists(theirs));
}

TEST_F(TempDirectorySweep, AMarkIsWrittenOnceAndNotThroughALink) {
  const std::string dir = Made("Game.Marked");
  EXPECT_TRUE(TempDirectory_Mark(dir.c_str()));
  const std::vector<std::string> fields = Fields(ReadWholeFile(dir + "/" + kTempDirectoryMarkName));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0], std::to_string(::getpid()));
  EXPECT_FALSE(TempDirectory_Mark(dir.c_str()));  // one there already
  const std::string linked = Made("Game.MarkLn");
  fs::create_symlink(At("elsewhere"), linked + "/" + kTempDirectoryMarkName);
  EXPECT_FALSE(TempDirectory_Mark(linked.c_str()));
  EXPECT_FALSE(fs::exists(At("elsewhere")));
  // This process runs: its own directory stays.
  EXPECT_EQ(TempDirectory_SweepEnded(m_temp.Path().c_str(), "Game"), 0);
  EXPECT_TRUE(fs::exists(dir));
}

// At start-up the runner removes what ended runners of its project left in /tmp
// and marks its own directory.
TEST(TempDirectoryStartUp, RemovesEndedRunnersDirectoriesAndMarksItsOwn) {
  const auto savedProject = g_GameHeader.projectName;
  g_GameHeader.projectName = "OrvTempSweep";
  char pattern[] = "/tmp/OrvTempSweep.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string left = pattern;
  {
    Child killed(left);
    ASSERT_TRUE(killed.Marked());
  }
  Platform_CreateTempDirectory();
  const char* temp = Platform_GetTempDirectory();
  ASSERT_NE(temp, nullptr);
  const std::string own = temp;
  EXPECT_FALSE(fs::exists(left));
  const std::string mark = ReadWholeFile(own + kTempDirectoryMarkName);
  EXPECT_EQ(mark.rfind(std::to_string(::getpid()) + " ", 0), 0u) << mark;
  Platform_RemoveTempDirectory();
  EXPECT_FALSE(fs::exists(own));
  g_GameHeader.projectName = savedProject;
}

}  // namespace
