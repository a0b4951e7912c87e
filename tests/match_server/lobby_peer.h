// A minimal protocol driver for the server's tests: a player that identifies
// (with any protocol number), enters the lobby and from then on only listens,
// keeping each reliable message it receives. Its connection is the extension's
// own class, which answers the server's pings as the game's does, so it stays
// as long as an honest player would. The game's code plays every path a player
// takes (tests/game/net, tests/game/level); this peer stands beside the raw
// ones (raw_peer.h) that flood, forge or break the stream, and is the client of
// another protocol the game can never be.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "extensions/quelnet/client/client.h"
#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/message_table.h"

namespace orvtest {

class LobbyPeer {
 public:
  explicit LobbyPeer(uint16_t protocol = quelnet::kGameProtocol) : m_protocol(protocol) {}

  // Starts connecting; the identity goes out when the server asks for it.
  bool Connect(int port) { return m_client.Connect("127.0.0.1", port); }

  // Reads every event that has come, answering the identity request and the
  // admission as a player who wants the lobby.
  void Poll() {
    uint8_t buffer[256];
    for (quelnet::EventType e; m_open_or_new && (e = m_client.Poll(buffer)) != quelnet::EventType::None;) {
      if (e == quelnet::EventType::Closed) {
        m_reason = int(quelnet::GetU32(buffer));
        m_open_or_new = false;
        return;
      }
      if (e != quelnet::EventType::Reliable) continue;
      // No length comes with a message (the rest of the buffer is zero): read it
      // with the shortest length the table accepts, as a handler reads its fields.
      quelnet::Message m;
      for (size_t n = 2; n <= sizeof buffer; ++n)
        if (quelnet::Decode(quelnet::Direction::ToClient, quelnet::Channel::Reliable, buffer, n, &m) ==
            quelnet::DecodeError::None)
          break;
      m.id = buffer[1];
      m_received.push_back(m);
      if (m.id == quelnet::msg::kIdentityRequest) {
        Send(quelnet::msg::kIdentity, {m_protocol, -1, "listener", "mod-test", 1, -1, uint64_t(0), uint64_t(0)});
      } else if (m.id == quelnet::msg::kAdmission) {
        m_nid = uint16_t(m.fields[1].value.i);
        if (m.fields[0].value.i != 0) Send(quelnet::msg::kReturnToLobby, {});
      }
    }
  }
  // Polls about 60 times a second until `done` holds (true) or the time runs out.
  bool PollUntil(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      Poll();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  bool Idle(double seconds) { return PollUntil([] { return false; }, seconds); }

  void Send(uint8_t id, std::initializer_list<quelnet::Value> values) {
    quelnet::Bytes m;
    if (quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, id, values, m)) m_client.Send(m, true);
  }

  // Still connected: no close came.
  bool connected() const { return m_open_or_new; }
  // The reason of the close that ended the connection; -1 while none came.
  int close_reason() const { return m_reason; }
  uint16_t nid() const { return m_nid; }
  const std::vector<quelnet::Message>& received() const { return m_received; }
  int Count(uint8_t id) const {
    int n = 0;
    for (const quelnet::Message& m : m_received) n += m.id == id;
    return n;
  }
  // The last message with this id, or null.
  const quelnet::Message* Last(uint8_t id) const {
    const quelnet::Message* found = nullptr;
    for (const quelnet::Message& m : m_received)
      if (m.id == id) found = &m;
    return found;
  }
  bool InLobby() const { return Count(quelnet::msg::kLobbyEntered) > 0; }
  // Still in, and told of no error.
  bool Unharmed() const { return connected() && Count(quelnet::msg::kServerError) == 0; }

 private:
  quelnet::Client m_client;
  uint16_t m_protocol;
  bool m_open_or_new = true;
  int m_reason = -1;
  uint16_t m_nid = 0;
  std::vector<quelnet::Message> m_received;
};

}  // namespace orvtest
