// Start-up time: from process start to the first drawn frame of the default data
// file's first room, beside a bare X window with a GL context (made current,
// cleared and shown once; bench_startup_bare, which links only X11 and GL)
// started the same way in the same run. Each side is a fresh process (fork +
// exec, so loading and linking count), alternating, five rounds; the best and
// the median of each are printed with their ratio. The runner's side also gives when its graphics device was up and
// when its first room had started (sampled from a watcher thread every 50 us).
// Both sides also give their main thread's CPU time at the first frame: on a
// loaded machine it varies far less than the wall-clock time.
//   bench_startup [rounds]   (needs an X display; the data file is built by target game_data)
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/boot/entry.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"

namespace {

constexpr int kMarks = 4;  // device up, first room started, first frame drawn, main thread CPU

int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec t;
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Report(int fd, const int64_t* marks) {
  if (write(fd, marks, sizeof(int64_t) * kMarks) < 0) _exit(2);
  _exit(0);
}

// The runner as its own main would run it; a watcher thread notes the marks and
// ends the process at the first drawn frame. The flags are read while the main
// thread writes them: a sample may be one poll late, never early.
int ChildRunner(int fd, char* self) {
  clockid_t mainCpu = CLOCK_THREAD_CPUTIME_ID;
  if (pthread_getcpuclockid(pthread_self(), &mainCpu) != 0) return 3;
  std::thread([fd, mainCpu] {
    int64_t marks[kMarks] = {0, 0, 0, 0};
    for (;;) {
      const int64_t now = NowNs();
      if (marks[0] == 0 && GR_D3D_Running()) marks[0] = now;
      if (marks[1] == 0 && std::atomic_ref<bool>(g_FirstRoomStarted).load(std::memory_order_relaxed)) marks[1] = now;
      if (std::atomic_ref<int64_t>(g_RunTiming.framesDrawn).load(std::memory_order_relaxed) >= 1) {
        marks[2] = now;
        marks[3] = NowNs(mainCpu);
        Report(fd, marks);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }).detach();
  std::string game = ORV_BUILD_DIR "/assets/game.unx";
  char gameFlag[] = "-game";
  char* args[] = {self, gameFlag, game.data(), nullptr};
  Runner_Main(3, args);
  return 3;  // the game ended before its first frame
}

struct Run {
  double ms[kMarks];
};

// One child, `program kind fd`; false when it did not report.
bool Spawn(const char* program, const char* kind, Run* run) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  const int64_t start = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    const std::string fd = std::to_string(pipeFds[1]);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(program, program, kind, fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  int64_t marks[kMarks] = {0, 0, 0, 0};
  const bool reported = pid > 0 && read(pipeFds[0], marks, sizeof marks) == ssize_t(sizeof marks);
  close(pipeFds[0]);
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  for (int i = 0; i < kMarks - 1; ++i) run->ms[i] = marks[i] > 0 ? double(marks[i] - start) / 1e6 : -1;
  run->ms[kMarks - 1] = double(marks[kMarks - 1]) / 1e6;
  return reported;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--runner") == 0) return ChildRunner(std::atoi(argv[2]), argv[0]);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::printf("startup: no X display (set DISPLAY, e.g. an Xvfb), nothing measured\n");
    return 0;
  }
  const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 5;
  std::vector<double> bare, bareCpu, device, room, frame, cpu;
  for (int r = 0; r < rounds; ++r) {
    Run b, g;
    if (Spawn(ORV_STARTUP_BARE, "--bare", &b)) {
      bare.push_back(b.ms[2]);
      bareCpu.push_back(b.ms[3]);
    }
    if (Spawn(argv[0], "--runner", &g)) {
      device.push_back(g.ms[0]);
      room.push_back(g.ms[1]);
      frame.push_back(g.ms[2]);
      cpu.push_back(g.ms[3]);
    }
  }
  if (bare.empty() || frame.empty()) {
    std::printf("startup: a child did not report (bare %zu, runner %zu of %d)\n", bare.size(), frame.size(), rounds);
    return 1;
  }
  const double bareBest = *std::min_element(bare.begin(), bare.end());
  const double frameBest = *std::min_element(frame.begin(), frame.end());
  std::printf("startup, %d rounds (ms from process start; best / median)\n", rounds);
  std::printf("  bare window + GL context, first frame shown: %8.1f / %8.1f\n", bareBest, Median(bare));
  std::printf("  runner: graphics device up:                 %8.1f / %8.1f\n",
              *std::min_element(device.begin(), device.end()), Median(device));
  std::printf("  runner: first room started:                 %8.1f / %8.1f\n",
              *std::min_element(room.begin(), room.end()), Median(room));
  std::printf("  runner: first frame drawn:                  %8.1f / %8.1f   (%.2fx the bare window, target < 300 ms)\n",
              frameBest, Median(frame), frameBest / bareBest);
  const double bareCpuBest = *std::min_element(bareCpu.begin(), bareCpu.end());
  const double cpuBest = *std::min_element(cpu.begin(), cpu.end());
  std::printf("  main thread CPU at the first frame: bare %8.1f / %8.1f, runner %8.1f / %8.1f   (%.2fx)\n",
              bareCpuBest, Median(bareCpu), cpuBest, Median(cpu), cpuBest / bareCpuBest);
  return 0;
}
