// Shared set-up of the socket tests: the network and buffer builtins
// registered, Networking events read back from the asynchronous queue, a free
// loopback port, and a plain POSIX peer for the other end of a connection.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/data_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/net/builtins/network_builtins.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/network_events.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/async_requests.h"
#include "support/free_port.h"

namespace nettest {

using datatest::Call;
using datatest::ErrorIn;
using datatest::Ref;
using datatest::Value;
using script_test::Real;
using script_test::Str;

// One Networking event as scripts would read it.
struct NetEvent {
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
  std::string data;  // the bytes of the "buffer" of a data event
  int32_t buffer = -1;
  double operator[](const char* key) const {
    auto it = numbers.find(key);
    return it == numbers.end() ? -999 : it->second;
  }
  std::string Text(const char* key) const {
    auto it = texts.find(key);
    return it == texts.end() ? "<none>" : it->second;
  }
};

// Reads the events posted since it was made (or since the last Take).
class EventLog {
 public:
  EventLog() : m_next(g_AsyncNextRequestId) {}
  std::vector<NetEvent> Take() {
    std::vector<NetEvent> out;
    for (; m_next < g_AsyncNextRequestId; ++m_next) {
      NetEvent e;
      struct Data {
        NetEvent* e;
        bool networking = false;
      } data{&e};
      Http_WithQueued(
          m_next,
          [](HTTP_REQ_CONTEXT* entry, void* p) {
            auto* d = static_cast<Data*>(p);
            int32_t map = -1;
            d->networking = entry->process(entry, entry->userData, &map) == kNetworkingEvent;
            if (!d->networking) return;
            for (int32_t i = 0; i < DsMap_Size(map); ++i) {
              const std::string key = DsMap_KeyAt(map, i);
              const RValue* v = DsMap_ValueAt(map, i);
              if (RValue_Kind(v) == VALUE_STRING) {
                d->e->texts[key] = v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
              } else if (RValue_Kind(v) == VALUE_REF) {
                d->e->buffer = int32_t(uint32_t(v->bits));
                IBuffer* b = Buffer_Get(d->e->buffer);
                if (b != nullptr) d->e->data.assign(reinterpret_cast<const char*>(b->data), size_t(b->usedSize));
              } else {
                d->e->numbers[key] = RValue_ToReal(v);
              }
            }
          },
          &data);
      if (data.networking) out.push_back(e);
    }
    return out;
  }

 private:
  int32_t m_next;
};

// Polls the sockets until `done` holds or about ten seconds pass.
inline bool PollUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Network_Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Polls and gathers events until `count` have arrived (or time runs out).
inline std::vector<NetEvent> PollEvents(EventLog& log, size_t count) {
  std::vector<NetEvent> got;
  PollUntil([&] {
    for (NetEvent& e : log.Take()) got.push_back(e);
    return got.size() >= count;
  });
  return got;
}

// A loopback port nothing listens on right now.
inline int FreePort(int type = SOCK_STREAM) { return testsupport::FreeLoopbackPort(type); }

// A server made on a free port: `make(port)` gives the server's number, negative
// when it could not listen. Tests running beside this one may take a free port
// before the server binds it, so a few ports are tried; `*port` is the one used.
template <typename Make>
int32_t ServerOnFreePort(int* port, Make make) {
  int32_t server = -1;
  for (int attempt = 0; attempt < 8 && server < 0; ++attempt) {
    *port = FreePort();
    server = int32_t(make(*port));
  }
  return server;
}

// A plain TCP or UDP peer on 127.0.0.1.
class Peer {
 public:
  explicit Peer(int type = SOCK_STREAM) : m_fd(socket(AF_INET, type, 0)) {}
  ~Peer() { Close(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  bool Connect(int port) {
    sockaddr_in a = Address(port);
    return connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  bool Bind(int port) {
    sockaddr_in a = Address(port);
    return bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  int LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }
  // Resets the connection (no orderly close), as a peer that vanishes does.
  void Abort() {
    const linger off{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    Close();
  }
  void Send(const std::string& bytes) { ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
  void SendTo(int port, const std::string& bytes) {
    sockaddr_in a = Address(port);
    sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Exactly `count` bytes, while polling the engine's sockets (its server may
  // have to run for them to come); shorter when the peer closes or time runs out.
  std::string Receive(size_t count) {
    std::string out;
    PollUntil([&] {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      char buffer[4096];
      const ssize_t got = recv(m_fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (got <= 0) return true;
      out.append(buffer, size_t(got));
      return out.size() >= count;
    });
    return out;
  }
  // Whether the other end has closed (polling the engine meanwhile).
  bool WaitClosed() {
    return PollUntil([&] {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) return false;
      char c;
      return recv(m_fd, &c, 1, MSG_PEEK) == 0;
    });
  }
  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }
  int fd() const { return m_fd; }

 private:
  static sockaddr_in Address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  int m_fd;
};

inline std::string Framed(const std::string& payload) {
  std::string out(12, '\0');
  KwsHeader_Write(reinterpret_cast<uint8_t*>(out.data()), int32_t(payload.size()));
  return out + payload;
}

// A buffer holding the text's bytes; its reference value.
inline RValue BufferWith(const std::string& bytes) {
  const int32_t index = Buffer_Create(int32_t(bytes.size()), 0, 1);
  IBuffer* b = Buffer_Get(index);
  if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
  return Ref(kRefTagBuffer, index);
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    datatest::DataSetUp();
    if (Function_FindBuiltin("network_create_socket") < 0) Network_RegisterFunctions();
    g_network_connect_timeout = 5000;
    g_network_async_connect = false;
  }
  void TearDown() override {
    Network_Shutdown();
    datatest::DataTearDown();
    g_network_connect_timeout = 50000;
  }
  CaptureConsole console;
};

}  // namespace nettest
