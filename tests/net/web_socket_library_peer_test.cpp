// The runner's WebSocket client and server side against a WebSocket
// implementation written apart from it (Debian's python3-websockets, in a
// child process): text and binary messages, fragments, 16- and 64-bit
// lengths, masking both ways, pings answered with their payload, a message
// above the size limit skipped, and the closing handshake in each direction.
#include <fcntl.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "net_test_support.h"

using namespace nettest;

namespace {

// An absolute path, because execv does not search PATH.
const char* const kPython = "/usr/bin/python3";

std::string PeerScript() { return std::string(ORV_SOURCE_DIR) + "/tests/net/peers/ws_library_peer.py"; }

// The peer process, its output kept in a file for the failure message.
class LibraryPeer {
 public:
  // Starts the interpreter with the given arguments, its stdout and stderr both going to a fresh
  // temporary file. The constructor returns without waiting, so a failed start shows up later
  // through Exited and Succeeded.
  explicit LibraryPeer(const std::vector<std::string>& args) {
    char pattern[] = "/tmp/orv-ws-peer-XXXXXX";
    const int fd = mkstemp(pattern);
    m_output = pattern;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      // execv wants the program name first and a null pointer last. The pointers borrow from args,
      // which stays alive in the child until the new program replaces it.
      std::vector<char*> argv{const_cast<char*>(kPython)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kPython, argv.data());
      // Reached only when execv fails. _exit avoids running the test process's exit handlers and
      // flushing its copied stdio buffers a second time, and the nonzero code makes Succeeded
      // false.
      _exit(127);
    }
    close(fd);
  }
  // Kills and reaps a peer that is still running, so a failed test leaves no process or zombie
  // behind. The m_exited check matters because a reaped pid may already belong to another process.
  ~LibraryPeer() {
    if (m_pid > 0 && !m_exited) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    std::remove(m_output.c_str());
  }
  // Polls without blocking: waitpid gives 0 while the child runs. The result is remembered, since
  // a child can be reaped just once.
  bool Exited() {
    if (!m_exited && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_exited = true;
    return m_exited;
  }
  // Does not poll by itself, so it stays false until Exited has seen the end. Death by a signal
  // also counts as failure.
  bool Succeeded() const { return m_exited && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }
  std::string Output() const {
    std::ifstream in(m_output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t m_pid = -1;
  int m_status = -1;
  bool m_exited = false;
  std::string m_output;
};

class WebSocketLibraryPeer : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // Runs a bare import first, so a missing package is reported as such and not as a protocol
    // failure. A fatal failure in SetUp keeps the test body from running.
    LibraryPeer probe({"-c", "import websockets"});
    PollUntil([&] { return probe.Exited(); });
    ASSERT_TRUE(probe.Succeeded()) << "Debian's python3-websockets is needed (scripts/install-deps installs it): "
                                   << probe.Output();
  }
};

TEST_F(WebSocketLibraryPeer, ServerSideEchoesTheLibraryClient) {
  int port = 0;
  ASSERT_GE(ServerOnFreePort(
                &port, [&](int p) { return Call("network_create_server_raw", {Real(6), Real(p), Real(4)}).Number(); }),
            0);
  EventLog log;
  LibraryPeer peer({PeerScript(), "client", std::to_string(port), std::to_string(kSocketLimitServer)});
  bool disconnected = false;
  // The echo runs inside the condition because the peer's progress depends on the answers. The
  // process exit and the disconnect event can come in either order, so both are awaited.
  PollUntil([&] {
    for (const NetEvent& e : log.Take()) {
      if (int(e["type"]) == kNetEventDisconnect) disconnected = true;
      if (int(e["type"]) != kNetEventData) continue;
      // Echoed with the type it came with: 2 text, 1 binary.
      Call("network_send_raw",
           {Real(e["id"]), BufferWith(e.data), Real(double(e.data.size())), Real(e["message_type"])});
    }
    return peer.Exited() && disconnected;
  });
  EXPECT_TRUE(peer.Succeeded()) << peer.Output() << console.text;
  EXPECT_TRUE(disconnected);
  // 4194305 is 4 * 1024 * 1024 + 1, one byte more than 4 MiB.
  EXPECT_NE(console.text.find("Discarding 4194305 byte message"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Connection closed, error code 4000."), std::string::npos) << console.text;
}

TEST_F(WebSocketLibraryPeer, ClientTalksToTheLibraryServer) {
  char dir[] = "/tmp/orv-ws-port-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string portFile = std::string(dir) + "/port";
  LibraryPeer peer({PeerScript(), "server", portFile});
  int port = 0;
  // The port file appears once the script is listening. Until it holds a number the extraction
  // fails and the wait goes on; a script that dies early ends the wait through Exited.
  PollUntil([&] {
    std::ifstream in(portFile);
    return (in >> port) || peer.Exited();
  });
  // Removed before the assertion below, which would leave the test early and skip the cleanup.
  // rmdir needs the directory to be empty, so the file goes first.
  std::remove(portFile.c_str());
  rmdir(dir);
  ASSERT_GT(port, 0) << peer.Output();

  const int32_t client = int32_t(Call("network_create_socket", {Real(6)}).Number());
  EventLog log;
  const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
  // The call hands back the socket id at once; whether the connection worked arrives later as an
  // event.
  ASSERT_EQ(Call("network_connect_raw_async", {Real(client), Str(url.c_str()), Real(0)}).Number(), client)
      << console.text;
  std::vector<NetEvent> events = PollEvents(log, 1);
  ASSERT_EQ(events.size(), 1u) << console.text << peer.Output();
  EXPECT_EQ(events[0]["type"], kNetEventNonBlockingConnect);
  EXPECT_EQ(events[0]["succeeded"], 1);
  // The result counts payload bytes, 5, without the frame header and mask key.
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("hello"), Real(5), Real(2)}).Number(), 5);

  // Three messages, the second sent in three frames; then a ping, answered
  // while the socket is polled.
  events = PollEvents(log, 3);
  ASSERT_EQ(events.size(), 3u) << console.text << peer.Output();
  const std::pair<std::string, int> wanted[] = {{"welcome", 2}, {"split", 2}, {"\x10\x20", 1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[i]["type"], kNetEventData);
    EXPECT_EQ(events[i].data, wanted[i].first);
    EXPECT_EQ(events[i]["message_type"], wanted[i].second);
  }
  // Sending after the three messages and the ping shows the connection is still usable.
  EXPECT_EQ(Call("network_send_raw", {Real(client), BufferWith("still here"), Real(10), Real(2)}).Number(), 10);

  PollUntil([&] { return peer.Exited(); });
  // The script's own checks reach this test through its exit status.
  EXPECT_TRUE(peer.Succeeded()) << peer.Output() << console.text;
  EXPECT_NE(console.text.find("WebSocket connection closed, error code 4001."), std::string::npos) << console.text;
}

}  // namespace
