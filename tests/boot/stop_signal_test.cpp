// SIGINT and SIGTERM end the built runner through its normal game end: the
// shutdown runs, so the temporary directory it made is gone, the process ends
// with the game's status, and no "-exit" game follows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/boot/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/builder/builder.h"

namespace {

// A game that runs until it is stopped: one room whose creation code (bytecode,
// so the runner needs no compiled code for it) prints the temporary directory.
std::vector<uint8_t> EndlessGame(const std::string& project) {
  orvbuild::GameFileBuilder b;
  b.header().project = project;
  const int code = b.add_bytecode("room_only_create",
                                  "push.s \"temp: \"\n"
                                  "conv.s.v\n"
                                  "push.v builtin.temp_directory\n"
                                  "add.v.v\n"
                                  "call.i show_debug_message 1\n"
                                  "popz.v\n"
                                  "exit.e\n");
  b.add_room(0, "only", 32, 32).creation_code = code;
  return b.build();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool DirectoryExists(const std::string& path) {
  struct stat s {};
  return ::stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// The runner as a child process with its standard output and error on a pipe.
class RunnerProcess {
 public:
  explicit RunnerProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string exe = std::string(ORV_BUILD_DIR) + "/orvolith";
    std::vector<std::string> copies(args);
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    m_out = fds[0];
  }
  ~RunnerProcess() {
    if (m_pid > 0 && !m_reaped) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) ::close(m_out);
  }

  // Reads output until a line starts with `prefix` (its rest returned) or the
  // runner closes its output or the limit passes ("" then).
  std::string WaitForLine(const std::string& prefix, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (size_t at = 0, next; (next = m_text.find('\n', at)) != std::string::npos; at = next + 1) {
        if (m_text.compare(at, prefix.size(), prefix) == 0) return m_text.substr(at + prefix.size(), next - at - prefix.size());
      }
      if (!ReadSome(end)) return "";
    }
  }

  // Sends the signal and waits for the end (at most `limit`); the wait status.
  int SignalAndWait(int signal, std::chrono::seconds limit) {
    ::kill(m_pid, signal);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (ReadSome(end)) {
    }
    int status = 0;
    for (;;) {
      const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
      if (done == m_pid) break;
      if (std::chrono::steady_clock::now() > end) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        break;
      }
      ::usleep(10000);
    }
    m_reaped = true;
    return status;
  }

  bool Started() const { return m_pid > 0 && m_out >= 0; }
  const std::string& Output() const { return m_text; }

 private:
  // False at the end of the output or past the limit.
  bool ReadSome(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{m_out, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(m_out, buffer, sizeof buffer);
    if (n <= 0) return false;
    m_text.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t m_pid = -1;
  int m_out = -1;
  bool m_reaped = false;
  std::string m_text;
};

TEST(StopSignal, EndsTheGameThroughItsShutdownAndLeavesNoTemporaryDirectory) {
  // The runner's window opens on the test display, -headless or not.
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
  struct Case {
    const char* name;
    int signal;
    bool exitGame;  // a second game named with -exit, which must not start
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGINT", SIGINT, false},
      {"SIGTERM with -exit", SIGTERM, true},
  };
  TempDir temp("orv_stop");
  const std::string game = temp.Path() + "/endless.unx";
  WriteBytes(game, EndlessGame("StopSignal"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"-headless", "-game", game};
    if (c.exitGame) args.insert(args.end(), {"-exit", game});
    RunnerProcess runner(args);
    ASSERT_TRUE(runner.Started());
    // Generous: a loaded machine may take long to start a sanitizer build.
    const std::string tempDir = runner.WaitForLine("temp: ", std::chrono::seconds(120));
    ASSERT_FALSE(tempDir.empty()) << runner.Output();
    EXPECT_TRUE(DirectoryExists(tempDir)) << tempDir;
    const int status = runner.SignalAndWait(c.signal, std::chrono::seconds(120));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ", signal "
        << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
        << runner.Output();
    EXPECT_FALSE(DirectoryExists(tempDir)) << tempDir;
    if (tempDir.rfind("/tmp/", 0) == 0) std::filesystem::remove_all(tempDir);  // what a failed run left
    EXPECT_NE(runner.Output().find(std::string(c.signal == SIGINT ? "SIGINT" : "SIGTERM") + " received: ending the game\n"),
              std::string::npos)
        << runner.Output();
    // One game only: the -exit game did not start after the stop.
    size_t games = 0;
    for (size_t at = runner.Output().find("temp: "); at != std::string::npos; at = runner.Output().find("temp: ", at + 1)) {
      ++games;
    }
    EXPECT_EQ(games, 1u) << runner.Output();
  }
}

}  // namespace
