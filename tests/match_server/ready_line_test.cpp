// `scripts/play --local` starts the runner once the server says it is ready: the
// pattern the script waits for must match what the server prints on standard
// output, whether its log goes there (as the script starts it) or elsewhere.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The extended regular expression the play script keeps in `ready_pattern='...'`.
std::string PlayReadyPattern() {
  std::ifstream script(ORV_SOURCE_DIR "/scripts/play");
  const std::string key = "ready_pattern='";
  for (std::string line; std::getline(script, line);) {
    if (line.rfind(key, 0) != 0) continue;
    const size_t end = line.find('\'', key.size());
    if (end != std::string::npos) return line.substr(key.size(), end - key.size());
  }
  return "";
}

// Starts the server with the arguments and reads its standard output until a line
// matches (that line) or it has said nothing that matches for `seconds` ("").
std::string FirstMatchingLine(std::vector<std::string> args, const std::regex& pattern, double seconds) {
  args.insert(args.begin(), ORV_BUILD_DIR "/orvolith-match-server");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string found, line;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid > 0 && found.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
    char c;
    if (read(out[0], &c, 1) != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (std::regex_search(line, pattern)) found = line;
    line.clear();
  }
  close(out[0]);
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return found;
}

TEST(MatchServerReadyLine, ThePlayScriptWaitsForWhatTheServerPrints) {
  const std::string pattern = PlayReadyPattern();
  ASSERT_FALSE(pattern.empty()) << "scripts/play keeps no ready_pattern='...'";
  const std::regex ready(pattern, std::regex::extended);
  const std::string log = ::testing::TempDir() + "ready_line_test.log";
  struct Case {
    const char* how;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"as scripts/play --local starts it", {"--port", "0", "--bots", "3"}},
      {"quiet", {"--port", "0", "--quiet"}},
      {"with its log in a file", {"--port", "0", "--log", log}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EXPECT_NE(FirstMatchingLine(c.args, ready, 10), "");
  }
  std::remove(log.c_str());
}

}  // namespace
