// The idle menu's cost: the runner (a fresh process on the default data file,
// its own HOME, no audio) is left at its main menu, and over ten seconds the
// processor time of all its threads (the graphics library's included), of its
// main thread and of its collector's thread is read from /proc, with the
// collector's wake-ups. Beside it, in the same run, a thread of
// this program that sleeps one frame (1/60 s) at a time: the least a paced idle
// loop costs. The collector has nothing to free at an idle menu and should not
// wake at all.
//   bench_idle_menu [seconds, default 10] [window scale 1-3, default 1]   (needs an X display, one larger
//   than the window for scales 2 and 3; the data file is built by target game_data; ORV_RUNNER=PATH
//   measures another runner binary on it). A scale above 1 is the settings' screen mode that gives a
//   window of that many times the design's 480 x 270: a first start writes the settings file, which is
//   then given that mode before the measured start.
#include <unistd.h>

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

#include "harness.h"
#include "runner_process.h"

namespace {

struct ThreadUse {
  double cpuSeconds = 0;
  long wakeUps = 0;
  bool found = false;
};

// The processor time a /proc stat file gives (a thread's, or with the process's
// own file every thread's so far, ended ones included); -1 when it cannot be read.
double StatCpuSeconds(const std::filesystem::path& file) {
  std::ifstream stat(file);
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Fields after the name: state is the 3rd of the line, utime the 14th, stime the 15th.
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && rest >> field; ++k) {
    if (k == 14) utime = std::stol(field);
    if (k == 15) stime = std::stol(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The processor time and voluntary switches of the thread of `pid` whose name
// is `name` (the main thread when `name` is empty).
ThreadUse Use(pid_t pid, const std::string& name) {
  ThreadUse use;
  std::error_code ignored;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(dir, ignored)) {
    std::ifstream comm(task.path() / "comm");
    std::string taskName;
    std::getline(comm, taskName);
    const bool main = task.path().filename() == std::to_string(pid);
    if (name.empty() ? !main : taskName != name) continue;
    const double cpu = StatCpuSeconds(task.path() / "stat");
    if (cpu < 0) continue;
    use.cpuSeconds = cpu;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) use.wakeUps = std::stol(line.substr(24));
    }
    use.found = true;
  }
  return use;
}

// The processor time of every thread of `pid` so far.
double ProcessCpuSeconds(pid_t pid) { return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// Whether the settings file `path` was rewritten with screen mode `mode`. The
// game keeps its settings as JSON text, every byte combined with the key 0x5A
// and zero-padded (the key's own bytes after the text).
bool SetScreenMode(const std::string& path, int mode) {
  constexpr char kKey = 0x5A;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  for (char c : bytes) {
    if (char(c ^ kKey) == 0) break;
    text.push_back(char(c ^ kKey));
  }
  const size_t key = text.find("\"screenMode\"");
  const size_t colon = key == std::string::npos ? key : text.find(':', key);
  if (colon == std::string::npos) return false;
  size_t start = colon + 1;
  while (start < text.size() && text[start] == ' ') ++start;
  size_t end = start;
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) ++end;
  if (end == start) return false;
  text.replace(start, end - start, std::to_string(mode));
  size_t capacity = 4;
  while (capacity < text.size() + 1) capacity *= 2;
  std::string out(capacity, '\0');
  text.copy(out.data(), text.size());
  for (char& c : out) c = char(c ^ kKey);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int scale = argc > 2 ? std::atoi(argv[2]) : 1;
  if (scale < 1 || scale > 3) {
    std::printf("bench_idle_menu: the window scale is 1, 2 or 3\n");
    return 1;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("bench_idle_menu: no X display (set DISPLAY, e.g. an Xvfb), nothing measured\n");
    return 0;
  }
  char pattern[] = "/tmp/orv_bench_idle.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string home = pattern;
  pid_t runner = bench::StartRunner(home, {"-noaudio"});
  if (runner < 0) return 1;
  // The settings file is written as the game starts; the logo then gives way to
  // the menu by itself within a few seconds.
  const std::string settings = home + "/.config/Orvolith/1.bson";
  const auto waitForSettings = [&] {
    for (int i = 0; i < 600 && !std::filesystem::exists(settings); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  };
  waitForSettings();
  if (scale > 1) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    bench::StopRunner(runner);
    if (!SetScreenMode(settings, scale - 1)) {
      std::printf("bench_idle_menu: no screen mode in the settings file %s\n", settings.c_str());
      std::filesystem::remove_all(home);
      return 1;
    }
    runner = bench::StartRunner(home, {"-noaudio"});
    if (runner < 0) return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const ThreadUse main0 = Use(runner, ""), gc0 = Use(runner, "GC Thread");
  const double all0 = ProcessCpuSeconds(runner);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const ThreadUse main1 = Use(runner, ""), gc1 = Use(runner, "GC Thread");
  const double all1 = ProcessCpuSeconds(runner);
  bench::StopRunner(runner);
  std::filesystem::remove_all(home);
  if (!main0.found || !main1.found) {
    std::printf("bench_idle_menu: the runner did not stay up (is %s/assets/game.unx built?)\n", ORV_BUILD_DIR);
    return 1;
  }

  // The baseline: a thread that sleeps a frame at a time for as long.
  double baselineCpu = 0;
  long baselineWakes = 0;
  std::thread idle([&] {
    const double t0 = bench::thread_cpu_ns();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
      ++baselineWakes;
    }
    baselineCpu = (bench::thread_cpu_ns() - t0) / 1e9;
  });
  idle.join();

  const double allShare = (all1 - all0) / seconds * 100;
  const double mainShare = (main1.cpuSeconds - main0.cpuSeconds) / seconds * 100;
  const double gcShare = gc1.found ? (gc1.cpuSeconds - gc0.cpuSeconds) / seconds * 100 : 0;
  const double gcWakes = gc1.found ? double(gc1.wakeUps - gc0.wakeUps) / seconds : 0;
  const double baselineShare = baselineCpu / seconds * 100;
  std::printf("idle menu at %d x %d over %.1f s: all threads %.1f %% of a core\n", 480 * scale, 270 * scale, seconds,
              allShare);
  std::printf("idle menu over %.1f s: main thread %.1f %% of a core, collector's thread %.2f %% (%.1f wake-ups a second)\n",
              seconds, mainShare, gcShare, gcWakes);
  std::printf("a thread sleeping a frame at a time: %.3f %% of a core (%.1f wake-ups a second)\n", baselineShare,
              double(baselineWakes) / seconds);
  std::printf("collector's thread against it: %.2fx the processor time, %.2fx the wake-ups\n",
              baselineShare > 0 ? gcShare / baselineShare : 0.0,
              baselineWakes > 0 ? gcWakes / (double(baselineWakes) / seconds) : 0.0);
  return 0;
}
