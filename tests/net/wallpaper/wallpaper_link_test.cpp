// The live-wallpaper link against a companion listening on this machine's
// loopback (an ephemeral port stands in for 38183): the companion check, the
// ping, packets read and handled in order, a packet split over reads, a bad
// packet reported while the link stays, an overlong one closing it, and the
// reconnect when nobody listens. Peers that are not the companion are refused.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "runtime/net/wallpaper/wallpaper_link.h"
#include "runtime/platform/timing.h"
#include "support/capture_console.h"

namespace {

class Companion {
 public:
  Companion() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~Companion() {
    if (m_peer >= 0) ::close(m_peer);
    ::close(m_listener);
  }
  void Accept() { m_peer = ::accept(m_listener, nullptr, nullptr); }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::send(m_peer, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
  }
  std::string Receive(size_t count) {
    std::string out(count, '\0');
    size_t got = 0;
    while (got < count) {
      const ssize_t n = ::recv(m_peer, out.data() + got, count - got, 0);
      if (n <= 0) break;
      got += size_t(n);
    }
    out.resize(got);
    return out;
  }

  int port = 0;

 private:
  int m_listener = -1;
  int m_peer = -1;
};

std::string Packet(const std::string& text) {
  std::string out(4, '\0');
  const uint32_t n = uint32_t(text.size());
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(n >> (8 * i));
  return out + text;
}

// A link to the companion with the ping tick held off until the test wants it.
struct Link {
  explicit Link(int port) {
    manager.host = "127.0.0.1";
    manager.port = port;
    manager.lastPingTime = Timing_GetMicroseconds();
  }
  // Processes until the companion check has passed (or ten seconds went by).
  bool Settle() {
    for (int i = 0; i < 10000 && !manager.Verified() && manager.Connected(); ++i) {
      manager.Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return manager.Verified();
  }
  // Processes once what came in a moment: for what must not have been handled.
  void ProcessSoon() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.Process();
  }
  // Processes until `done` holds (or ten seconds went by).
  bool ProcessUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
      manager.Process();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  NetworkManager manager;
};

TEST(WallpaperLink, TheCompanionGetsPingsAndItsPacketsAreHandledInOrder) {
  Companion companion;
  Link link(companion.port);
  CaptureConsole console;
  link.manager.Connect();
  companion.Accept();
  ASSERT_TRUE(link.Settle()) << console.text;

  // The ping tick: exactly the 16 bytes of text after their length.
  link.manager.pingInterval = 0;
  link.manager.Process();
  link.manager.pingInterval = 10000000;
  link.manager.lastPingTime = Timing_GetMicroseconds();
  EXPECT_EQ(companion.Receive(20), Packet("{\"type\": \"ping\"}"));

  // Two packets in one write, then one split over two writes.
  console.text.clear();
  companion.Send(Packet("{\"type\": \"one\"}") + Packet("{\"type\": \"two\"}"));
  link.ProcessUntil([&] { return console.text.find("{\"type\": \"two\"}.") != std::string::npos; });
  const size_t one = console.text.find("processing message of 15 bytes: {\"type\": \"one\"}.");
  const size_t two = console.text.find("processing message of 15 bytes: {\"type\": \"two\"}.");
  ASSERT_NE(one, std::string::npos) << console.text;
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(one, two);
  const std::string split = Packet("{\"type\": \"three\"}");
  companion.Send(split.substr(0, 7));
  link.ProcessSoon();
  EXPECT_EQ(console.text.find("three"), std::string::npos);
  companion.Send(split.substr(7));
  link.ProcessUntil([&] { return console.text.find("three") != std::string::npos; });
  EXPECT_NE(console.text.find("processing message of 17 bytes: {\"type\": \"three\"}."), std::string::npos);

  // A packet the game cannot use is reported and the link stays.
  console.text.clear();
  companion.Send(Packet("[1, 2]"));
  link.ProcessUntil([&] { return console.text.find("Unsupported structure of packet.") != std::string::npos; });
  EXPECT_NE(console.text.find("Unsupported structure of packet."), std::string::npos);
  EXPECT_TRUE(link.manager.Connected());

  // A length no packet may have closes the link.
  companion.Send(std::string("\xff\xff\xff\x7f", 4));
  link.ProcessUntil([&] { return !link.manager.Connected(); });
  EXPECT_FALSE(link.manager.Connected());
}

TEST(WallpaperLink, WithNobodyListeningEachTickTriesAgain) {
  int port = 0;
  {
    Companion gone;
    port = gone.port;
  }
  Link link(port);
  CaptureConsole console;
  link.manager.pingInterval = 0;
  for (int i = 0; i < 3; ++i) {
    link.manager.Process();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link.manager.Process();
  }
  size_t attempts = 0;
  for (size_t at = 0; (at = console.text.find("Connecting to 127.0.0.1:", at)) != std::string::npos; ++at) ++attempts;
  EXPECT_GE(attempts, 3u);
  EXPECT_FALSE(link.manager.Verified());
}

TEST(WallpaperLink, PeersThatAreNotTheCompanionAreRefused) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  std::string why;
  EXPECT_FALSE(LiveWallpaper_PeerIsCompanion(pair[0], &why));
  EXPECT_EQ(why, "the peer is not on this machine's loopback");
  ::close(pair[0]);
  ::close(pair[1]);

  // The owner of a socket is read from the kernel's table of TCP sockets.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:9527 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
      "   1: 0100007F:9527 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 2 1\n"
      "   2: 0100007F:1F90 0100007F:C351 01 00000000:00000000 00:00000000 00000000     0        0 3 1\n";
  EXPECT_EQ(LiveWallpaper_SocketOwner(table, 38183, 50000), 1000);
  EXPECT_EQ(LiveWallpaper_SocketOwner(table, 8080, 50001), 0);
  EXPECT_EQ(LiveWallpaper_SocketOwner(table, 38183, 50002), -1);
  EXPECT_EQ(LiveWallpaper_SocketOwner("garbage\n:::: x y\n", 1, 2), -1);
}

}  // namespace
