// The user's debugger against the real runner while another local process,
// without the token, floods the debugger link, eight connections open at a
// time and the next opened the moment one ends: dripping the handshake's
// proof a byte every 2 ms and never its last byte, or answering the handshake
// (which anyone can) and then stalling. The real orvolith-debugger must get in
// on every try; how long each took is printed (the goal is two seconds, not
// asserted: a busy machine stretches it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runner_process.h"
#include "runtime/net/kws_handshake.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
#include "tools/builder/builder.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t NowMicros() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// What the flood does on each of its connections.
enum class Flood {
  // A byte of the handshake's proof every 2 ms, never the last; it reads
  // nothing and closes 6 ms after it opened (three bytes sent), or when a
  // byte cannot go: eight open at a time make some 1,300 connections a second.
  kDripsTheProof,
  // The whole proof at once (anyone can make it), then nothing: the log-in
  // that follows needs the token. It closes when the game closes its end.
  kAnswersThenStalls,
};

// The flood, in a child process of its own (it allocates nothing: the test
// process has threads), keeping eight connections open and opening the next
// the moment one ends. `opened` counts its connections, in memory both share.
class LinkFlood {
 public:
  LinkFlood(int port, Flood kind) {
    void* shared = mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    m_opened = new (shared) std::atomic<long>(0);
    uint8_t proof[kKwsClientProofSize];
    KwsHandshake_WriteClientProof(proof);
    m_pid = fork();
    if (m_pid != 0) return;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    Run(port, kind, proof, m_opened);
    _exit(0);
  }
  ~LinkFlood() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_opened != nullptr) munmap(m_opened, sizeof(std::atomic<long>));
  }
  LinkFlood(const LinkFlood&) = delete;
  LinkFlood& operator=(const LinkFlood&) = delete;
  bool running() const { return m_pid > 0; }
  long opened() const { return m_opened != nullptr ? m_opened->load() : 0; }

 private:
  static constexpr int kOpen = 8;
  static constexpr int64_t kByteEveryMicros = 2000;
  static constexpr int64_t kLifetimeMicros = 6000;

  // Whether the connection ends now.
  static bool Drip(int fd, const uint8_t* proof, int* sent, int64_t* next, int64_t born, int64_t now) {
    bool done = false;
    if (now >= *next) {
      const ssize_t went = send(fd, proof + *sent, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (went == 1) ++*sent;
      done = (went < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || *sent == kKwsClientProofSize - 1;
      *next += kByteEveryMicros;
    }
    return done || now - born >= kLifetimeMicros;
  }

  static bool Stall(int fd, const uint8_t* proof, int* sent) {
    if (*sent == 0 && send(fd, proof, kKwsClientProofSize, MSG_NOSIGNAL | MSG_DONTWAIT) == kKwsClientProofSize) {
      *sent = kKwsClientProofSize;
    }
    char buffer[256];
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  static void Run(int port, Flood kind, const uint8_t* proof, std::atomic<long>* opened) {
    sockaddr_in game{};
    game.sin_family = AF_INET;
    game.sin_port = htons(uint16_t(port));
    game.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fds[kOpen];
    int sent[kOpen];
    int64_t next[kOpen];
    int64_t born[kOpen];
    for (int& fd : fds) fd = -1;
    for (;;) {
      const int64_t now = NowMicros();
      for (int i = 0; i < kOpen; i++) {
        if (fds[i] >= 0) continue;
        fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fds[i], reinterpret_cast<sockaddr*>(&game), sizeof game);
        sent[i] = 0;
        next[i] = born[i] = now;
        opened->fetch_add(1);
      }
      usleep(200);
      const int64_t after = NowMicros();
      for (int i = 0; i < kOpen; i++) {
        const bool done = kind == Flood::kDripsTheProof ? Drip(fds[i], proof, &sent[i], &next[i], born[i], after)
                                                        : Stall(fds[i], proof, &sent[i]);
        if (done) {
          close(fds[i]);
          fds[i] = -1;
        }
      }
    }
  }

  pid_t m_pid = -1;
  std::atomic<long>* m_opened = nullptr;
};

// A game of one empty room whose debugger link listens on `port`.
std::string WriteIdleGame(const std::string& dir, int port) {
  orvbuild::GameFileBuilder b;
  b.header().project = "DebuggerFlood";
  b.header().debugger_port = uint32_t(port);
  b.add_room(0, "room_idle", 64, 64);
  const std::vector<uint8_t> data = b.build();
  const std::string game = dir + "/idle.orv";
  std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return game;
}

struct Attach {
  int status = -1;  // the command's exit status; -1 when it had to be killed
  std::string out;
  long ms = 0;
};

// orvolith-debugger attaching and, its input at an end at once, leaving; it is
// killed past `guardMs`.
Attach RunDebugger(int port, int timeoutMs, int guardMs) {
  Attach result;
  int out[2];
  if (pipe(out) != 0) return result;
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    const std::string exe = std::string(ORV_BUILD_DIR) + "/orvolith-debugger";
    const std::string portText = std::to_string(port), timeoutText = std::to_string(timeoutMs);
    execl(exe.c_str(), exe.c_str(), "--port", portText.c_str(), "--timeout", timeoutText.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  bool ended = false;
  while (!ended && Clock::now() - started < std::chrono::milliseconds(guardMs)) {
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, size_t(n));
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, size_t(n));
  close(out[0]);
  return result;
}

// Each try is the real command, which attaches and leaves at once.
TEST(DebuggerFlood, TheUsersDebuggerGetsInOnEveryTryBesideAFloodOfStrangersLoggingIn) {
  if (!toolstest::HaveDisplay()) GTEST_SKIP() << "the runner needs a display (scripts/test-env)";
  const struct {
    const char* name;
    Flood kind;
  } floods[] = {
      {"dripping the proof", Flood::kDripsTheProof},
      {"answering the handshake, then stalling", Flood::kAnswersThenStalls},
  };
  for (const auto& f : floods) {
    SCOPED_TRACE(f.name);
    TempDir dir("orv_debugger_flood");
    ASSERT_FALSE(dir.Path().empty());
    toolstest::Runner runner(WriteIdleGame(dir.Path(), testsupport::FreeLoopbackPort()), {"-headless", "-debugger"});
    const int port = runner.DebuggerPort();
    ASSERT_GT(port, 0) << runner.Output();
    LinkFlood flood(port, f.kind);
    ASSERT_TRUE(flood.running());
    // The flood takes the places first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long openedBefore = flood.opened();
    const auto floodStart = Clock::now();
    std::vector<long> took;
    constexpr int kTries = 7;
    for (int attempt = 0; attempt < kTries; attempt++) {
      SCOPED_TRACE(attempt);
      // The log-in time-out is wide: a refusal ends the try at once whatever it is.
      const Attach a = RunDebugger(port, 20000, 60000);
      EXPECT_EQ(a.status, 0) << a.out;
      EXPECT_NE(a.out.find("attached to 127.0.0.1:" + std::to_string(port)), std::string::npos) << a.out;
      if (a.status == 0) took.push_back(a.ms);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    std::string figures;
    for (long ms : took) figures += " " + std::to_string(ms);
    std::printf("%s: debugger in on %zu of %d tries beside %.0f connections a second; ms each:%s\n", f.name,
                took.size(), kTries, double(flood.opened() - openedBefore) / seconds, figures.c_str());
    EXPECT_EQ(took.size(), size_t(kTries));
  }
}

}  // namespace
