// The runner as the tools tests start it: the real orvolith program on a game
// file, its output collected, its window on the test display.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace toolstest {

inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// The runner on a game file, its output collected (its window on the test display).
class Runner {
 public:
  Runner(const std::string& game, const std::vector<std::string>& switches) {
    int out[2];
    if (pipe(out) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      const std::string exe = std::string(ORV_BUILD_DIR) + "/orvolith";
      std::vector<std::string> args = {exe, "-game", game};
      args.insert(args.end(), switches.begin(), switches.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    m_reader = std::thread([this, fd = out[0]] {
      char buffer[4096];
      for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_out.append(buffer, size_t(n));
      }
      close(fd);
    });
  }
  ~Runner() { Stop(); }
  // The port the runner's debugger link listens on, once it says so.
  int DebuggerPort() {
    const std::regex announced(R"(\[DbgServer\](\d+)\n)");
    for (int tries = 0; tries < 300; ++tries) {
      std::smatch m;
      const std::string out = Output();
      if (std::regex_search(out, m, announced)) return std::stoi(m[1]);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  std::string Output() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_out;
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    if (m_reader.joinable()) m_reader.join();
  }

 private:
  pid_t m_pid = -1;
  std::thread m_reader;
  std::mutex m_mutex;
  std::string m_out;
};

}  // namespace toolstest
