// What another program on the machine can do to the debugger link: silent
// connections that would hold its places, and a flood behind a huge header.
// The stranger is a process of its own (running as another user when the test
// may switch to one); the link is served by this one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "debugger_client.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "support/capture_console.h"
#include "support/held_clock.h"

namespace {

// The body runs in a child process, as another user where this one may
// switch (root), until the object goes. It allocates nothing.
class Stranger {
 public:
  template <typename Body>
  explicit Stranger(Body body) {
    m_pid = fork();
    if (m_pid != 0) return;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    body();
    _exit(0);
  }
  ~Stranger() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  Stranger(const Stranger&) = delete;
  Stranger& operator=(const Stranger&) = delete;
  bool running() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Keeps `count` connections open and silent, opening another the moment one
// is closed by the other end.
void HoldSilentConnections(int port, int count) {
  int fds[64];
  for (int i = 0; i < count; i++) fds[i] = ConnectTo(port);
  for (;;) {
    for (int i = 0; i < count; i++) {
      if (fds[i] < 0) {
        fds[i] = ConnectTo(port);
        continue;
      }
      char buffer[64];
      const ssize_t got = recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
        close(fds[i]);
        fds[i] = ConnectTo(port);
      }
    }
    usleep(200);
  }
}

// The frames the game has run, where the stranger (another process) sees
// them: shared memory made before it starts.
class SharedFrameCount {
 public:
  SharedFrameCount()
      : m_count(static_cast<std::atomic<long>*>(
            mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
    new (m_count) std::atomic<long>(0);
  }
  ~SharedFrameCount() { munmap(m_count, sizeof(std::atomic<long>)); }
  SharedFrameCount(const SharedFrameCount&) = delete;
  SharedFrameCount& operator=(const SharedFrameCount&) = delete;
  std::atomic<long>& count() { return *m_count; }

 private:
  std::atomic<long>* m_count;
};

// Opens connections, never more than eight at once and at most 64 for each
// frame the game has run (at its 60 frames a second some 3,800 a second; the
// flood that kept a debugger out made 1,600), each without waiting: it is
// closed as soon as it is connected, or after 5 ms. Counted in the game's
// frames, the flood is as strong against a game that a busy machine slows.
void FloodConnections(int port, const std::atomic<long>& frames) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fds[8];
  std::chrono::steady_clock::time_point opened[8];
  for (int& fd : fds) fd = -1;
  for (long count = 0;;) {
    pollfd p[8];
    const auto now = std::chrono::steady_clock::now();
    const long allowed = 64 * (frames.load() + 1);
    int used = 0;
    for (int i = 0; i < 8; i++) {
      if (fds[i] < 0 && count < allowed) {
        fds[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fds[i], reinterpret_cast<sockaddr*>(&a), sizeof a);
        opened[i] = now;
        count++;
      }
      if (fds[i] >= 0) p[used++] = {fds[i], POLLOUT, 0};
    }
    poll(p, nfds_t(used), 1);
    const auto after = std::chrono::steady_clock::now();
    for (int i = 0, e = 0; i < 8; i++) {
      if (fds[i] < 0) continue;
      const pollfd& entry = p[e++];
      if ((entry.revents & (POLLOUT | POLLERR | POLLHUP)) == 0 && after - opened[i] < std::chrono::milliseconds(5)) continue;
      close(fds[i]);
      fds[i] = -1;
    }
  }
}

// The game's frames, sixty a second, on a thread of their own while the test
// plays the debugger: how often the link is served is what a flood competes with.
class GameFrames {
 public:
  explicit GameFrames(std::atomic<long>& frames)
      : m_frames(frames), m_thread([this] {
          while (!m_stop.load()) {
            Debug_Tick();
            m_connected.store(Debug_IsConnected());
            m_frames.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
          }
        }) {}
  ~GameFrames() {
    m_stop.store(true);
    m_thread.join();
  }
  GameFrames(const GameFrames&) = delete;
  GameFrames& operator=(const GameFrames&) = delete;
  long Frames() const { return m_frames.load(); }
  // Whether the link had a debugger at a frame before frame `by`; a minute
  // at the most for a game that stopped.
  bool Connected(bool wanted, long by) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (m_connected.load() != wanted) {
      if (m_frames.load() >= by || std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  std::atomic<long>& m_frames;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_connected{false};
  std::thread m_thread;
};

class DebuggerStrangers : public ::testing::Test {
 protected:
  void SetUp() override {
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
  }
  void TearDown() override { DebugLink_Stop(); }
  int port = 0;
  CaptureConsole console;
};

// However many silent connections another program keeps open and renews, the
// user's debugger logs in at once, every time. The link's clock is held: it
// moves only past the grace a connection keeps its place in without a step of
// its log-in, once for each try, so no stranger's log-in time is ever up and
// the debugger gets in only by taking a place from one of them, as it must
// long before that time.
TEST_F(DebuggerStrangers, SilentConnectionsDoNotKeepTheDebuggerOut) {
  constexpr int kTries = 5;
  static_assert(2 * kTries * (kDebuggerStepGraceMicroseconds + 1) < kDebuggerSetUpMicroseconds,
                "every try passes a grace, and no stranger's log-in time is up");
  testsupport::HeldClock clock;
  for (int held : {1, 12}) {
    SCOPED_TRACE(held);
    Stranger stranger([&] { HoldSilentConnections(port, held); });
    ASSERT_TRUE(stranger.running());
    // Let the stranger take the places first.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle) Debug_Tick();
    for (int attempt = 0; attempt < kTries; attempt++) {
      SCOPED_TRACE(attempt);
      DebuggerClient client(port);
      ASSERT_TRUE(client.connected());
      // The strangers have said nothing for longer than the grace.
      clock.Advance(kDebuggerStepGraceMicroseconds + 1);
      ASSERT_TRUE(client.Login()) << console.text;
      ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
      client.Close();
      ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
    }
  }
  EXPECT_EQ(console.text.find("timed out"), std::string::npos) << console.text;
}

// Another program opens connections as fast as the game's frames let it: the
// link takes them all each frame, so the system's queue never fills, and the
// user's debugger attaches within two seconds of the game's frames (120),
// every time.
TEST_F(DebuggerStrangers, AConnectionFloodDoesNotKeepTheDebuggerOut) {
  SharedFrameCount frameCount;
  Stranger flood([&] { FloodConnections(port, frameCount.count()); });
  ASSERT_TRUE(flood.running());
  GameFrames frames(frameCount.count());
  while (frames.Frames() < 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int attempt = 0; attempt < 5; attempt++) {
    SCOPED_TRACE(attempt);
    const long started = frames.Frames();
    // A queue the flood keeps full never completes the connection; a system's
    // retry that slipped in would come after a second or more.
    DebuggerClient client(port, 20000);
    EXPECT_TRUE(client.connected()) << "no connection";
    if (!client.connected()) continue;
    ASSERT_TRUE(client.Login(false));
    EXPECT_TRUE(frames.Connected(true, started + 120))
        << "not attached within 120 frames (" << frames.Frames() - started << " ran)";
    client.Close();
    ASSERT_TRUE(frames.Connected(false, frames.Frames() + 600));
  }
}

// A connection that has sent nothing is closed once its log-in time (3 s of
// the link's clock) is up, and not before.
TEST_F(DebuggerStrangers, ASilentConnectionIsClosedWithinSeconds) {
  testsupport::HeldClock clock;
  const int fd = ConnectTo(port);
  ASSERT_GE(fd, 0);
  const qkServer* server = static_cast<DbgTCPServer_Server*>(DebugLink_Server())->Server();
  ASSERT_TRUE(TickUntil([&] { return server->m_count == 1; }));
  const auto closed = [&] {
    char buffer[64];
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  const auto greeting = [&] {
    char buffer[kKwsGreetingSize];
    return recv(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_PEEK) == kKwsGreetingSize;
  };
  ASSERT_TRUE(TickUntil(greeting)) << "the link greets a newcomer";
  char buffer[kKwsGreetingSize];
  ASSERT_EQ(recv(fd, buffer, sizeof buffer, 0), kKwsGreetingSize);
  clock.Advance(kDebuggerSetUpMicroseconds);
  for (int i = 0; i < 10; i++) Debug_Tick();
  EXPECT_FALSE(closed()) << "closed before its time";
  EXPECT_EQ(server->m_count, 1);
  clock.Advance(1);
  EXPECT_TRUE(TickUntil(closed));
  EXPECT_EQ(server->m_count, 0);
  EXPECT_NE(console.text.find("Handshake timed out"), std::string::npos) << console.text;
  close(fd);
}

// After the handshake (which is the same for everyone) a stranger announces
// two gigabytes and sends as fast as it can: the link holds no more than a
// read's worth at once, and closes the stranger when its log-in time is up.
TEST_F(DebuggerStrangers, AFloodBehindAHugeHeaderIsNeverHeld) {
  Stranger stranger([&] {
    const int fd = ConnectTo(port);
    if (fd < 0) return;
    const int big = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    char greeting[kKwsGreetingSize];
    if (recv(fd, greeting, sizeof greeting, MSG_WAITALL) != kKwsGreetingSize) return;
    uint8_t proof[kKwsClientProofSize];
    KwsHandshake_WriteClientProof(proof);
    send(fd, proof, sizeof proof, MSG_NOSIGNAL);
    char answer[kKwsServerAnswerSize];
    if (recv(fd, answer, sizeof answer, MSG_WAITALL) != kKwsServerAnswerSize) return;
    const uint32_t header[3] = {0xBE11C0DEu, 44u, 0x7FFFFFF0u};
    send(fd, header, sizeof header, MSG_NOSIGNAL);
    static char block[1 << 20];
    while (send(fd, block, sizeof block, MSG_NOSIGNAL) > 0) {
    }
  });
  ASSERT_TRUE(stranger.running());
  qkServer* server = static_cast<DbgTCPServer_Server*>(DebugLink_Server())->Server();
  int32_t held = 0;
  // The link's clock stands until the flood has been read a while, then its
  // log-in time is let pass; a minute of the machine's at the most.
  testsupport::HeldClock clock;
  const auto tick = [&] {
    Debug_Tick();
    for (int32_t i = 0; i < server->m_set->Count(); i++) {
      const qkSocket* s = server->m_set->SocketAt(i);
      if (s == server->m_listener) continue;
      held = std::max({held, s->m_recvSize, s->m_carryCapacity});
    }
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (console.text.find("Discarding 2147483632 byte message") == std::string::npos &&
         std::chrono::steady_clock::now() < limit) {
    tick();
  }
  ASSERT_NE(console.text.find("Discarding 2147483632 byte message"), std::string::npos) << console.text;
  for (int i = 0; i < 200; i++) tick();
  EXPECT_EQ(server->m_count, 1) << "let go before its log-in time was up";
  clock.Advance(kDebuggerSetUpMicroseconds + 1);
  while (server->m_count != 0 && std::chrono::steady_clock::now() < limit) tick();
  EXPECT_EQ(server->m_count, 0) << "the stranger was let go";
  EXPECT_LE(held, 2 << 20);
  EXPECT_FALSE(Debug_IsConnected());
}

}  // namespace
