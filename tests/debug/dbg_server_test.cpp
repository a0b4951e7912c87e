// The debugger's listening server: on the base port, or with retry on the
// first free one of it and the next four; every try and the port taken are
// named on the console, and a server that finds none free raises its error.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/debug/dbg_server.h"
#include "runtime/platform/game_header.h"
#include "support/capture_console.h"

namespace {

// Holds a run of consecutive loopback ports: the first of `count` free ones
// in a row, all listened on.
class PortRun {
 public:
  explicit PortRun(int count) {
    for (int base = 20000; base < 60000 && m_fds.empty(); base += 7) {
      std::vector<int> fds;
      for (int k = 0; k < count; ++k) {
        const int fd = Listen(base + k);
        if (fd < 0) break;
        fds.push_back(fd);
      }
      if (int(fds.size()) == count) {
        m_fds = fds;
        m_base = base;
      } else {
        for (int fd : fds) close(fd);
      }
    }
  }
  ~PortRun() {
    for (int fd : m_fds) close(fd);
  }
  int Base() const { return m_base; }
  // Frees the last port of the run, keeping the others taken.
  void FreeLast() {
    close(m_fds.back());
    m_fds.pop_back();
  }

 private:
  static int Listen(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  std::vector<int> m_fds;
  int m_base = -1;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DbgServer, RetryTakesTheFirstFreeOfFivePorts) {
  PortRun taken(5);
  ASSERT_GE(taken.Base(), 0);
  taken.FreeLast();  // the base and the next three stay taken
  CaptureConsole console;
  const int base = taken.Base();
  DbgTCPServer_Server server(base, true);
  EXPECT_EQ(server.Port(), base + 4);
  EXPECT_EQ(Count(console.text, "Trying debugger server port: "), 5u);
  EXPECT_NE(console.text.find("Trying debugger server port: " + std::to_string(base + 4) + "\n[DbgServer]" +
                              std::to_string(base + 4) + "\n"),
            std::string::npos)
      << console.text;
}

TEST(DbgServer, ANameForEveryFailure) {
  PortRun taken(5);
  ASSERT_GE(taken.Base(), 0);
  const struct {
    bool retry;
    size_t tries;
  } cases[] = {{true, 5}, {false, 1}};
  for (const auto& c : cases) {
    CaptureConsole console;
    std::string error;
    try {
      DbgTCPServer_Server server(taken.Base(), c.retry);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Unable to create DbgTCPServer_Server") << c.retry;
    EXPECT_EQ(Count(console.text, "Trying debugger server port: "), c.tries) << c.retry;
    EXPECT_EQ(console.text.find("[DbgServer]"), std::string::npos);
  }
}

// A game that names no port (0) listens where the system chooses and says where.
TEST(DbgServer, PortZeroTellsThePortTheSystemChose) {
  CaptureConsole console;
  DbgTCPServer_Server server(0, true);
  EXPECT_GT(server.Port(), 0);
  EXPECT_NE(console.text.find("Trying debugger server port: 0\n[DbgServer]" + std::to_string(server.Port()) + "\n"),
            std::string::npos)
      << console.text;
}

TEST(DbgServer, TheGameHeadersPortIsTheBase) {
  PortRun free(1);
  ASSERT_GE(free.Base(), 0);
  free.FreeLast();
  const uint32_t saved = g_GameHeader.debuggerPort;
  g_GameHeader.debuggerPort = uint32_t(free.Base());
  CaptureConsole console;
  int32_t port = -1;
  DbgServer* server = DbgServer_Create(&port);
  EXPECT_EQ(port, free.Base());
  delete server;
  g_GameHeader.debuggerPort = saved;
}

}  // namespace
