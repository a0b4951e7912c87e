// What the runner holds: its resident memory at the idle main menu, and its
// high-water mark over a run of matches against the match server (virtual
// players, short phases, the maps the seeded vote picks), as a player's
// process would show them. Each figure comes with the process's own maps
// summed by owner: the graphics driver's libraries (with Mesa's software
// rasteriser its shader compiler is most of them), the runner binary, the
// other libraries, the C heap and the anonymous mappings (where the C heap's
// large blocks and the driver's texture storage live).
//   bench_match_memory [matches, default 5]   (needs an X display; the data file is built by
//   target game_data; ORV_RUNNER=PATH measures another runner binary)
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner_process.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Resident kB of the process's mappings, summed by owner.
struct Maps {
  long driver = 0, runner = 0, libraries = 0, heap = 0, anonymous = 0;
};

bool IsDriverLibrary(const std::string& path) {
  for (const char* part : {"libLLVM", "_dri.so", "libgallium", "libGLX_mesa", "libglapi", "libEGL_mesa"})
    if (path.find(part) != std::string::npos) return true;
  return false;
}

Maps ReadMaps(pid_t pid) {
  Maps m;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  const std::string runner = std::filesystem::path(bench::RunnerPath()).filename();
  std::string owner;
  for (std::string line; std::getline(smaps, line);) {
    if (line.empty()) continue;
    if (line.find('-') < line.find(' ') && std::isxdigit(static_cast<unsigned char>(line[0]))) {
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode;
      fields >> range >> perms >> offset >> device >> inode;
      owner.clear();
      std::getline(fields >> std::ws, owner);
      continue;
    }
    if (line.rfind("Rss:", 0) != 0) continue;
    const long kb = std::atol(line.c_str() + 4);
    if (owner.empty() || owner[0] == '[') {
      (owner == "[heap]" ? m.heap : m.anonymous) += kb;
    } else if (IsDriverLibrary(owner)) {
      m.driver += kb;
    } else if (std::filesystem::path(owner).filename() == runner) {
      m.runner += kb;
    } else {
      m.libraries += kb;
    }
  }
  return m;
}

void PrintMaps(const char* when, const Maps& m) {
  std::printf("  %s, resident by owner: graphics driver's libraries %.1f MB, runner binary %.1f MB, other "
              "libraries %.1f MB, C heap %.1f MB, anonymous %.1f MB\n",
              when, m.driver / 1024.0, m.runner / 1024.0, m.libraries / 1024.0, m.heap / 1024.0,
              m.anonymous / 1024.0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

std::string MakeHome(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

// The match server on a free port with its log in `dir`; its pid and port, or -1.
pid_t StartServer(const std::string& dir, int* port) {
  std::vector<std::string> args = {ORV_BUILD_DIR "/orvolith-match-server",
                                   "--port", "0", "--log", dir + "/log",
                                   "--bots", "3", "--killer", "bot", "--seed", "7",
                                   "--countdown", "1", "--vote", "3", "--select", "2", "--load-timeout", "60",
                                   "--match", "20", "--exit", "2", "--end-pause", "1", "--results", "3"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  unsigned found = 0;
  if (std::sscanf(line.c_str(), "listening on port %u", &found) != 1) {
    bench::StopRunner(pid);
    return -1;
  }
  *port = int(found);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  const int matches = argc > 1 ? std::atoi(argv[1]) : 5;
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("bench_match_memory: no X display (set DISPLAY, e.g. an Xvfb), nothing measured\n");
    return 0;
  }
  std::printf("runner: %s (-noaudio)\n", bench::RunnerPath().c_str());

  // At the menu: as the idle-menu benchmark leaves it.
  {
    const std::string home = MakeHome("orv_bench_memory_menu");
    const pid_t runner = bench::StartRunner(home, {"-noaudio"});
    const std::string settings = home + "/.config/Orvolith/1.bson";
    for (int i = 0; i < 600 && !std::filesystem::exists(settings) && bench::Alive(runner); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const long rss = bench::StatusKb(runner, "VmRSS"), hwm = bench::StatusKb(runner, "VmHWM");
    const Maps maps = ReadMaps(runner);
    bench::StopRunner(runner);
    std::filesystem::remove_all(home);
    if (rss < 0) {
      std::printf("bench_match_memory: the runner did not stay up (is %s/assets/game.unx built?)\n", ORV_BUILD_DIR);
      return 1;
    }
    std::printf("at the idle main menu: resident %.1f MB (high-water mark so far %.1f MB)\n", rss / 1024.0,
                hwm / 1024.0);
    PrintMaps("at the menu", maps);
  }

  // Over the matches: the runner joins by itself and plays until the server has
  // ended as many rounds.
  const std::string dir = MakeHome("orv_bench_memory_match");
  int port = 0;
  const pid_t server = StartServer(dir, &port);
  if (server < 0) {
    std::printf("bench_match_memory: the match server did not start\n");
    return 1;
  }
  const pid_t runner = bench::StartRunner(dir, {"-noaudio", "-join", "127.0.0.1:" + std::to_string(port)});
  const auto until = Clock::now() + std::chrono::seconds(150 * matches + 60);
  size_t ended = 0;
  long peakRss = 0, roundPeak = 0, hwm = 0;
  Maps atPeak;
  while (bench::Alive(runner) && Clock::now() < until) {
    const long rss = bench::StatusKb(runner, "VmRSS");
    hwm = std::max(hwm, bench::StatusKb(runner, "VmHWM"));
    roundPeak = std::max(roundPeak, rss);
    if (rss > peakRss) {
      peakRss = rss;
      atPeak = ReadMaps(runner);
    }
    const size_t now = Count(ReadFile(dir + "/log"), "round over");
    if (now > ended) {
      ended = now;
      std::printf("match %zu over: resident at its peak %.1f MB, now %.1f MB\n", ended, roundPeak / 1024.0,
                  rss / 1024.0);
      roundPeak = 0;
      if (int(ended) >= matches) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const Maps end = ReadMaps(runner);
  const long endRss = bench::StatusKb(runner, "VmRSS");
  hwm = std::max(hwm, bench::StatusKb(runner, "VmHWM"));
  bench::StopRunner(runner);
  bench::StopRunner(server);
  const std::string log = ReadFile(dir + "/log");
  std::filesystem::remove_all(dir);
  std::string maps;
  for (size_t at = log.find("vote over: map "); at != std::string::npos; at = log.find("vote over: map ", at + 1)) {
    maps += (maps.empty() ? "" : ", ") + log.substr(at + 15, log.find(',', at + 15) - at - 15);
  }
  if (int(ended) < matches) {
    std::printf("bench_match_memory: only %zu of %d matches ended (maps %s)\n", ended, matches, maps.c_str());
    return 1;
  }
  std::printf("over %d matches (maps %s): high-water mark %.1f MB, largest resident seen %.1f MB, at the end %.1f MB\n",
              matches, maps.c_str(), hwm / 1024.0, peakRss / 1024.0, endRss / 1024.0);
  PrintMaps("at the largest resident seen", atPeak);
  PrintMaps("at the end", end);
  return 0;
}
