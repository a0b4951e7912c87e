/*
 * Plays one client's side of the protocol, one frame per Step, after Join has started the
 * connection. Step polls the transport and logs what arrives in m_received; reliable messages go
 * to HandleReliable, which moves m_state on, and then StateActions and PeriodicSends send what
 * that state and its step count call for. Ids and Count read the log afterwards. A close, a server
 * error or a silent match sets m_dead, after which Step only counts frames.
 */
#include "tools/match-server/client/scripted_client.h"

#include <cstring>

namespace matchclient {

using quelnet::Channel;
using quelnet::Direction;
using quelnet::Message;
using quelnet::Value;
namespace msg = quelnet::msg;

namespace {
constexpr int kStatePending = -1, kStateLobby = 0, kStateVote = 1, kStateSelect = 2, kStateMatch = 3, kStateResults = 4;
constexpr int kLobbyFade = 100;  // frames between the match start and the map room
}  // namespace

ScriptedClient::ScriptedClient(IGameTransport& transport, ClientChoices choices)
    : m_transport(transport), m_choices(std::move(choices)) {}

// The host is kept because a redirect names only a port. m_connects counts attempts, failed ones
// included.
bool ScriptedClient::Join(const std::string& host, int port) {
  m_host = host;
  ++m_connects;
  return m_transport.Connect(host.c_str(), port);
}

// Restarts the step count even when the state stays the same, so coming back to the lobby sends
// ready again after ten steps.
void ScriptedClient::SetState(int state) {
  m_state = state;
  m_state_steps = 0;
  m_states.push_back(state);
}

// A message the codec refuses is dropped, and the caller is not told.
void ScriptedClient::SendReliable(uint8_t id, std::initializer_list<Value> values) {
  quelnet::Bytes m;
  if (quelnet::Encode(Direction::ToServer, Channel::Reliable, id, values, m)) m_transport.Send(m.data(), m.size(), true);
}

void ScriptedClient::SendUnreliable(uint8_t id, std::initializer_list<Value> values) {
  quelnet::Bytes m;
  if (quelnet::Encode(Direction::ToServer, Channel::Unreliable, id, values, m)) m_transport.Send(m.data(), m.size(), false);
}

std::vector<int> ScriptedClient::Ids(int event, bool fold) const {
  std::vector<int> ids;
  // Folding compares with the last id kept of this kind, so 5, 5, 7, 5 gives 5, 7, 5, whatever
  // other kinds came between.
  for (const Received& r : m_received)
    if (r.event == event && (!fold || ids.empty() || ids.back() != r.id)) ids.push_back(r.id);
  return ids;
}

int ScriptedClient::Count(int event, uint8_t id) const {
  int n = 0;
  for (const Received& r : m_received) n += r.event == event && r.id == id;
  return n;
}

void ScriptedClient::Step() {
  ++m_frame;
  if (m_dead) return;
  uint8_t buffer[256];
  for (;;) {
    int e = m_transport.Poll(buffer);
    if (e == 0) break;
    if (e == 1) {
      m_received.push_back({1, m_state, 0, {}});
      m_connected = true;
      m_nid = 0;
      m_server_ready = m_game_ends = false;
      m_send_timeout = 60;
      m_udp_timeout = 300;
      SetState(kStatePending);
      break;
    }
    if (e == 2) {
      m_received.push_back({2, m_state, 0, {}});
      if (m_error == -1) m_error = int(quelnet::GetU32(buffer));
      m_connected = false;
      m_dead = true;
      break;
    }
    // The extension hands over whole messages only; decode them as the client's
    // handlers read them.
    Received r{e, m_state, buffer[1], {}};
    Channel channel = e == 3 ? Channel::Reliable : Channel::Unreliable;
    // No length comes with a message (the rest of the buffer is zero): read it with
    // the shortest length the table accepts, as a handler reads only its fields.
    for (size_t n = 2; n <= 256; ++n)
      if (quelnet::Decode(Direction::ToClient, channel, buffer, n, &r.message) == quelnet::DecodeError::None) break;
    // Logged even when no length decoded, with the id straight from the buffer and the state from
    // before the message is handled.
    m_received.push_back(r);
    if (e == 3) {
      if (HandleReliable(r.message)) break;
    } else if (m_state == kStateMatch) {
      // Within a match only an unreliable message refills this, so reliable traffic alone does not
      // keep the match alive.
      m_udp_timeout = 300;
    }
    if (m_dead) break;
  }
  // A redirect leaves the client unconnected but not dead: it sends nothing until a poll reports
  // the new connection open.
  if (m_dead || !m_connected) return;
  ++m_state_steps;
  StateActions();
  PeriodicSends();
}

bool ScriptedClient::HandleReliable(const Message& m) {
  const auto& f = m.fields;
  switch (m.id) {
    case msg::kPlayerLeft:
    case msg::kLobbyCountdown:
    case msg::kKillerChance:
      return false;
    case msg::kServerError:
      m_error = 1;
      m_connected = false;
      m_dead = true;  // the error room takes the network client away
      return true;
    case msg::kLobbyRedirect: {
      m_connected = false;
      m_transport.Reset();
      // The port also goes out as the wanted lobby in the next identity message.
      m_want_lobby = int32_t(f[0].value.i);
      Join(m_host, int(f[0].value.i));
      return false;
    }
    case msg::kSendToLobby:
      m_server_ready = m_game_ends = false;
      SetState(kStateLobby);
      SendReliable(msg::kReturnToLobby, {});
      return true;
    default:
      break;
  }
  switch (m_state) {
    case kStatePending:
      return HandlePending(m);
    case kStateLobby:
    case kStateVote:
      if (m.id == msg::kVoteStarts && m_state == kStateLobby) SetState(kStateVote);
      // Also taken in the lobby, so a round without a vote still reaches character select.
      if (m.id == msg::kVoteResult) {
        m_killer_nid = uint16_t(f[0].value.i);
        m_character = m_killer_nid == m_nid ? 0 : -1;
        m_exit_open = m_escaped = m_ring_taken = false;
        SetState(kStateSelect);
      }
      return false;
    case kStateSelect:
      if (m.id == msg::kPickSurvivor && f[1].value.i != 0) m_character = int(f[0].value.i);
      if (m.id == msg::kPickKiller) m_character = 0;
      if (m.id == msg::kMatchStarts) {
        SetState(kStateMatch);
        m_loading = kLobbyFade;
      }
      return false;
    case kStateMatch:
      return HandleMatch(m);
    case kStateResults:
      return false;
  }
  return false;
}

bool ScriptedClient::HandlePending(const Message& m) {
  const auto& f = m.fields;
  if (m.id == msg::kIdentityRequest) {
    SendReliable(msg::kIdentity, {m_choices.protocol, m_want_lobby, m_choices.nickname, "mod-test", m_choices.icon,
                                  m_choices.pet, uint64_t(0), uint64_t(0)});
    return false;
  }
  if (m.id == msg::kAdmission) {
    m_nid = uint16_t(f[1].value.i);
    if (f[0].value.i == 0) return false;  // waiting room
    SetState(kStateLobby);
    SendReliable(msg::kReturnToLobby, {});
    return true;
  }
  if (m.id == msg::kGotoResults) {
    m_game_ends = true;
    SetState(kStateResults);
    // StateActions answers this later in the same frame, as it runs after the poll loop.
    m_results_pending = true;
    return true;
  }
  return false;
}

bool ScriptedClient::HandleMatch(const Message& m) {
  const auto& f = m.fields;
  switch (m.id) {
    case msg::kServerReady:
      m_server_ready = true;
      SendReliable(msg::kPlayerPalette, {true, m_nid, "default", std::string("\x10\x20\x30", 3)});
      SendReliable(msg::kPlayerPalette, {false, m_nid, "default", std::string("\x40\x50\x60", 3)});
      return false;
    case msg::kExitRing:
      m_exit_open = f[0].value.i != 0;
      return false;
    case msg::kEscapeConfirmed:
      m_escaped = true;
      return false;
    case msg::kEndKillerWin:
    case msg::kEndSurvivors:
    case msg::kEndSingleScreen:
      m_game_ends = true;
      return false;
    case msg::kGotoResults:
      m_game_ends = true;
      SetState(kStateResults);
      m_results_pending = true;
      return true;
    default:
      return false;
  }
}

void ScriptedClient::StateActions() {
  switch (m_state) {
    case kStateLobby:
      // Steps are compared for equality, so each message goes out once per stay in the state.
      if (m_state_steps == 10 && m_choices.ready) SendReliable(msg::kReady, {true});
      if (m_state_steps == 12 && m_choices.chat_in_lobby) SendReliable(msg::kChat, {m_nid, "hello"});
      break;
    case kStateVote:
      if (m_state_steps == 10 && m_choices.vote >= 0) SendReliable(msg::kVote, {m_choices.vote});
      break;
    case kStateSelect:
      if (m_state_steps == 10) {
        if (m_character == 0 && m_choices.killer > 0) SendReliable(msg::kPickKillerRequest, {m_choices.killer});
        if (m_character != 0 && m_choices.survivor > 0) SendReliable(msg::kPickSurvivorRequest, {m_choices.survivor});
      }
      break;
    case kStateMatch:
      // Counts 100 down to 0 from the frame the match starts; until it gets there PeriodicSends
      // stays silent.
      if (m_loading > 0) --m_loading;
      if (m_loading == 0 && m_server_ready && !m_game_ends) {
        // The timeout falls below zero only once the first keep-alive is out: 60 steps to reach 0,
        // one more to send it. It is not refilled between matches on one connection.
        if (m_choices.take_ring >= 0 && !m_ring_taken && m_send_timeout < 0) {
          SendReliable(msg::kTakeRing, {0, m_choices.take_ring});
          m_ring_taken = true;
        }
        // Repeated each step until the server's confirmation sets m_escaped.
        if (m_choices.escape && m_exit_open && !m_escaped && m_character > 0) SendReliable(msg::kEscape, {});
      }
      break;
    case kStateResults:
      if (m_results_pending) {
        SendReliable(msg::kResultsReady, {});  // the results room's first step
        m_results_pending = false;
      }
      break;
  }
}

void ScriptedClient::PeriodicSends() {
  if (m_state != kStateMatch || m_loading != 0) return;
  // The silence check of a running match.
  if (m_server_ready && !m_game_ends && --m_udp_timeout < 0) {
    // From 300 the count reaches -1 on the 301st silent step. The order of the tests holds it
    // still while the server is not ready or the game has ended.
    m_error = 4;
    m_connected = false;
    m_dead = true;
    return;
  }
  if (m_server_ready) {
    if (m_send_timeout > 0) {
      --m_send_timeout;
    } else {
      // From zero on this runs negative, and t % 60 is 0 at 0, -60 and -120, so a keep-alive goes
      // out every 60 steps.
      int t = m_send_timeout--;
      if (t % 60 == 0) SendUnreliable(msg::kKeepAlive, {});
    }
  }
  if (m_escaped) return;  // no player object any more
  int x = 100 + m_frame % 200, y = 200;
  // The number of fields depends on the character: 9 for the killer, 14 for character 1, 12 for
  // the rest, -1 included. The killer's last field, its flags, is 0, so it reports no attack.
  if (m_character == 0)
    SendUnreliable(msg::kPlayerState, {x, y, 1.0, 0.0, 1, 0, m_frame % 8, 1, 0});
  else if (m_character == 1)
    SendUnreliable(msg::kPlayerState, {x, y, 1.0, 0.0, 1, 0, m_frame % 8, 1, 100, 0, 3, 0, 0, 0});
  else
    SendUnreliable(msg::kPlayerState, {x, y, 1.0, 0.0, 1, 0, m_frame % 8, 1, 100, 0, 3, 0});
}

}  // namespace matchclient
