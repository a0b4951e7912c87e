// What another program on the machine can do to the debugger link: silent
// connections that would hold its places, and a flood behind a huge header.
// The stranger is a process of its own (running as another user when the test
// may switch to one); the link is served by this one.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "debugger_client.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "support/capture_console.h"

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
// user's debugger logs in at once, every time.
TEST_F(DebuggerStrangers, SilentConnectionsDoNotKeepTheDebuggerOut) {
  for (int held : {1, 12}) {
    SCOPED_TRACE(held);
    Stranger stranger([&] { HoldSilentConnections(port, held); });
    ASSERT_TRUE(stranger.running());
    // Let the stranger take the places first.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < settle) Debug_Tick();
    for (int attempt = 0; attempt < 5; attempt++) {
      SCOPED_TRACE(attempt);
      const auto started = std::chrono::steady_clock::now();
      DebuggerClient client(port);
      ASSERT_TRUE(client.connected());
      ASSERT_TRUE(client.Login()) << console.text.substr(console.text.size() > 2000 ? console.text.size() - 2000 : 0);
      ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
      client.Close();
      ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
    }
  }
}

// A connection that has sent nothing is closed after a few seconds.
TEST_F(DebuggerStrangers, ASilentConnectionIsClosedWithinSeconds) {
  const int fd = ConnectTo(port);
  ASSERT_GE(fd, 0);
  const auto started = std::chrono::steady_clock::now();
  bool closed = false;
  TickUntil([&] {
    char buffer[64];
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    return closed;
  });
  close(fd);
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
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
  bool flooded = false;
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(8)) {
    Debug_Tick();
    for (int32_t i = 0; i < server->m_set->Count(); i++) {
      const qkSocket* s = server->m_set->SocketAt(i);
      if (s == server->m_listener) continue;
      held = std::max({held, s->m_recvSize, s->m_carryCapacity});
    }
    flooded = flooded || console.text.find("Discarding 2147483632 byte message") != std::string::npos;
    if (flooded && server->m_count == 0) break;
  }
  EXPECT_TRUE(flooded) << console.text;
  EXPECT_EQ(server->m_count, 0) << "the stranger was let go";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(6));
  EXPECT_LE(held, 2 << 20);
  EXPECT_FALSE(Debug_IsConnected());
}

}  // namespace
