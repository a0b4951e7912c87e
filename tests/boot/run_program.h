// Runs the built runner program with a command line and collects what it prints
// (standard output and error); returns its exit status, or -1 when it did not exit.
// The runner opens its window on the test display (scripts/test-env), with
// -headless as without: a runner with no display ends at its window.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// `prefix` goes before the program (an environment change, "env -u DISPLAY ").
inline int RunProgram(const std::string& arguments, std::string* output, const std::string& prefix = "") {
  const std::string command = prefix + std::string(ORV_BUILD_DIR) + "/orvolith " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
