// A protocol driver that plays the game's side of the protocol as the game's
// network client does (its states, what it answers, what it sends each step), with
// choices fixed in advance. Where the game's own code can take a path, the tests
// use the game (tests/game/net, tests/game/level); the server's tests keep this
// driver only for what the game cannot do there: choices that need a player's
// input, another protocol number, the exact messages received, and an honest
// peer beside malformed, forged or flooding ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "extensions/quelnet/client/client.h"
#include "extensions/quelnet/protocol/codec.h"

namespace matchclient {

// The four calls the game makes, whoever answers them.
class IGameTransport {
 public:
  virtual ~IGameTransport() = default;
  virtual bool Connect(const char* host, double port) = 0;
  virtual void Send(const uint8_t* data, size_t size, bool reliable) = 0;
  virtual int Poll(uint8_t* buffer) = 0;  // 0 none, 1 opened, 2 closed, 3 reliable, 4 unreliable
  virtual void Reset() = 0;
};

// The extension's connection class, in this process.
class InProcessTransport : public IGameTransport {
 public:
  bool Connect(const char* host, double port) override { return m_client.Connect(host, port); }
  void Send(const uint8_t* data, size_t size, bool reliable) override { m_client.Send(data, double(size), reliable ? 1 : 0); }
  int Poll(uint8_t* buffer) override { return int(m_client.Poll(buffer)); }
  void Reset() override { m_client.Reset(); }
  quelnet::Client& client() { return m_client; }

 private:
  quelnet::Client m_client;
};

struct ClientChoices {
  std::string nickname = "tester";
  int icon = 1, pet = -1;
  uint16_t protocol = quelnet::kGameProtocol;
  bool ready = true;        // sends ready in the lobby
  int vote = 0;             // map slot 0..2; -1 none
  int survivor = 0;         // 1..6 to pick that survivor; 0 none
  int killer = 0;           // 1..4 to pick that killer kind when chosen; 0 none
  int take_ring = -1;       // ring id to take once the match runs; -1 none
  bool escape = true;       // walks into the exit once it opens
  bool chat_in_lobby = false;
};

// One received message or event.
struct Received {
  int event = 0;   // 1..4 as polled
  int state = 0;   // the client's state when it arrived
  uint8_t id = 0;
  quelnet::Message message;  // decoded (messages only)
};

class ScriptedClient {
 public:
  ScriptedClient(IGameTransport& transport, ClientChoices choices);

  // Starts connecting, as the connecting room does.
  bool Join(const std::string& host, int port);
  // One frame: the poll loop of the end step with the game's stops, the answers, then
  // the periodic sends.
  void Step();

  int state() const { return m_state; }
  int error_code() const { return m_error; }  // -1: none
  bool connected() const { return m_connected; }
  uint16_t nid() const { return m_nid; }
  int character() const { return m_character; }
  bool server_ready() const { return m_server_ready; }
  const std::vector<Received>& received() const { return m_received; }
  const std::vector<int>& states_visited() const { return m_states; }
  int connects() const { return m_connects; }

  // Ids of the received messages of one kind (3 reliable, 4 unreliable), with runs of
  // the same id folded into one.
  std::vector<int> Ids(int event, bool fold = true) const;
  int Count(int event, uint8_t id) const;
  // A reliable message of the test's choosing (what a stage object or an
  // ability of the game would send).
  void Request(uint8_t id, std::initializer_list<quelnet::Value> values) { SendReliable(id, values); }

 private:
  bool HandleReliable(const quelnet::Message& m);  // true: stop polling this frame
  bool HandlePending(const quelnet::Message& m);
  bool HandleMatch(const quelnet::Message& m);
  void SendReliable(uint8_t id, std::initializer_list<quelnet::Value> values);
  void SendUnreliable(uint8_t id, std::initializer_list<quelnet::Value> values);
  void SetState(int state);
  void PeriodicSends();
  void StateActions();

  IGameTransport& m_transport;
  ClientChoices m_choices;
  std::string m_host;
  int32_t m_want_lobby = -1;
  bool m_connected = false;
  bool m_dead = false;  // in the error room: nothing polled any more
  int m_state = -1;
  int m_error = -1;
  uint16_t m_nid = 0;
  int m_character = -1;
  uint16_t m_killer_nid = 0;
  bool m_server_ready = false;
  bool m_game_ends = false;
  bool m_exit_open = false;
  bool m_escaped = false;
  bool m_ring_taken = false;
  bool m_results_pending = false;
  int m_state_steps = 0;
  int m_send_timeout = 60;
  int m_udp_timeout = 300;
  int m_loading = -1;  // steps until the map room is in, after the match starts
  int m_connects = 0;
  int m_frame = 0;
  std::vector<Received> m_received;
  std::vector<int> m_states;
};

}  // namespace matchclient
