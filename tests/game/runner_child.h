// The runner as a process of its own: on the default data file, joining a
// match server by itself, with a home of its own and its console in a file.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace gametest {

// Starts the runner joining `address` with HOME at `home` (its console in
// home/runner.log) and ASAN_OPTIONS set to `asanOptions`; its pid, or -1.
inline pid_t LaunchJoiningRunner(const std::string& home, const std::string& address, const char* asanOptions) {
  std::string runner = std::string(ORV_BUILD_DIR) + "/orvolith", join = "-join", to = address;
  char* argv[] = {runner.data(), join.data(), to.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    const int log = open((home + "/runner.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    setenv("ASAN_OPTIONS", asanOptions, 1);
    execv(runner.c_str(), argv);
    _exit(127);
  }
  return pid;
}

}  // namespace gametest
