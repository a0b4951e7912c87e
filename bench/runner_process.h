// The runner as a process of its own for the benchmarks that watch it from
// outside: started on the default data file with a home of its own and its
// console thrown away; its /proc figures read while it runs. ORV_RUNNER names
// another runner binary to measure (an older build beside the new one).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline std::string RunnerPath() {
  const char* other = std::getenv("ORV_RUNNER");
  return other != nullptr && other[0] != 0 ? std::string(other) : std::string(ORV_BUILD_DIR) + "/orvolith";
}

// The runner with `args` after its name, HOME set to `home`; -1 when it could not start.
inline pid_t StartRunner(const std::string& home, const std::vector<std::string>& args) {
  const std::string program = RunnerPath();
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("HOME", home.c_str(), 1);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, 1);
  dup2(quiet, 2);
  execv(program.c_str(), argv.data());
  _exit(127);
}

inline void StopRunner(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

inline bool Alive(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

// A "Name:  N kB" line of /proc/PID/status in kB, or -1.
inline long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = field + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

}  // namespace bench
