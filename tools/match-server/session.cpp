/*
 * Keeps the list of players and carries each from connection through identity and admission to the
 * lobby, and back out when it leaves. The transport's callbacks arrive between or during steps and
 * act on that list at once, while Step advances deadlines, scripted faults and the handler of the
 * current phase. OnMessage routes by the sender's stage first and, for players in a round, by the
 * session's phase. Sending goes through Build, which encodes once, and SendTo, which filters out
 * virtual and departed players and may hold a message back. A removed player is only marked; its
 * entry and id are released by Purge in the next step, so loops and pointers survive a removal.
 */
#include "tools/match-server/session.h"

#include <algorithm>
#include <chrono>

namespace matchserver {

using quelnet::Channel;
using quelnet::Message;
using quelnet::Value;
namespace msg = quelnet::msg;

namespace {

constexpr size_t kMaxNickname = 64;    // bytes; results records must still fit a message
constexpr uint8_t kPlayerHurt = 41;     // damage, then the knock-back's two speeds

// Cuts a text to at most `max` bytes without splitting a UTF-8 sequence.
std::string Clip(const std::string& s, size_t max) {
  if (s.size() <= max) return s;
  // s[n] is the first byte cut off, and it exists because s is longer than max. While it is a
  // continuation byte the cut lies inside a character, so it moves back. With max 4 and "abc"
  // followed by a two-byte character, s[4] is a continuation byte, n becomes 3 where the character
  // starts, and "abc" is returned.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

}  // namespace

// The options, transport, log and record are kept by reference and must outlive the session. A
// seed of 0 takes one from the clock, so runs differ; another seed makes the generator repeatable.
// Each fault gets its own state, not yet fired and not yet armed.
Session::Session(const ServerOptions& options, Transport& transport, ServerLog& log, MessageRecord& record)
    : m_options(options),
      m_transport(transport),
      m_log(log),
      m_record(record),
      m_random(options.seed != 0 ? options.seed
                                 : uint32_t(std::chrono::steady_clock::now().time_since_epoch().count())) {
  for (const Fault& f : options.faults) m_faults.push_back({f});
}

void Session::Start() { AddBots(); }

// ---- players ----------------------------------------------------------------------

Player* Session::ByPeer(PeerId peer) {
  // Every virtual player has peer 0, so a lookup of 0 must find nobody rather than the first of
  // them.
  for (Player& p : m_players)
    if (!p.gone && p.peer == peer && peer != 0) return &p;
  return nullptr;
}

Player* Session::ByNid(uint16_t nid) {
  // Id 0 means none was given yet, as for players who have not identified, so it never matches.
  for (Player& p : m_players)
    if (!p.gone && p.nid == nid && nid != 0) return &p;
  return nullptr;
}

uint16_t Session::NewNid() { return m_nids.Take(); }

int Session::CountReal(Player::Stage stage) const {
  int n = 0;
  for (const Player& p : m_players)
    if (!p.gone && !p.bot() && p.stage == stage) ++n;
  return n;
}

size_t Session::Connected() const {
  size_t connected = 0;
  // Those marked gone do not count, so a place is free as soon as Remove returns, before Purge
  // drops the entry.
  for (const Player& p : m_players) connected += !p.gone && !p.bot();
  return connected;
}

void Session::OnJoin(PeerId peer) {
  // The newcomer is not in the list yet, so this compares the others with the limit. When MakeRoom
  // returns true it has already removed one of them.
  if (Connected() >= size_t(m_options.max_connections) && !MakeRoom(m_transport.AddressKeyOf(peer))) {
    m_log.Line("connection from %s refused: server full", m_transport.Address(peer).c_str());
    m_transport.Close(peer, quelnet::close_reason::kServerFull);
    return;
  }
  Player p;
  p.peer = peer;
  p.joined_step = p.active_step = m_step;
  // Adding may move the whole list in memory, so no pointer or reference to a player may be kept
  // across a join.
  m_players.push_back(p);
  m_log.Line("connection %u from %s", peer, m_transport.Address(peer).c_str());
  Tell(m_players.back(), msg::kIdentityRequest, {});
}

// A full server makes room for a connection from `newcomer` (an address key):
// 1. a connection that has not identified goes first: the oldest of the
//    address holding the most, of an address holding more than the newcomer's;
// 2. else an identified player outside a running round whose address holds
//    more than its share (the places over the addresses connected, newcomer's
//    included: the share shrinks as addresses grow) and more than the
//    newcomer's: the idlest of the address holding the most;
// 3. else, as before, the player idle past the lobby limit outside a running
//    round, of the address holding the most first, idle longest among those.
// Players in the round, and those waiting for its results, keep their places.
bool Session::MakeRoom(const std::string& newcomer) {
  const int64_t limit = int64_t(m_options.lobby_idle_s * 60);
  // This relies on the phases being declared in the order of play; during the countdown the round
  // does not count as running yet.
  const bool round_running = m_phase >= Phase::Vote;
  std::map<std::string, int> per_address;
  for (const Player& p : m_players)
    if (!p.gone && !p.bot()) ++per_address[m_transport.AddressKeyOf(p.peer)];
  // The count comes first because indexing the map would add an entry for the newcomer and make
  // the number of addresses below wrong.
  const int own = per_address.count(newcomer) != 0 ? per_address[newcomer] : 0;
  const size_t addresses = per_address.size() + (own == 0 ? 1 : 0);
  // With 16 places, three addresses connected and a newcomer from a fourth, the share is 16 / 4 =
  // 4. It never falls below 1, even with more addresses than places.
  const int share = std::max(1, int(size_t(m_options.max_connections) / std::max<size_t>(addresses, 1)));
  auto outside = [&](const Player& p) {
    return p.stage == Player::Stage::Admitted || p.stage == Player::Stage::Lobby ||
           (p.stage == Player::Stage::Waiting && !round_running);
  };
  // Indexing adds nothing here: pick skips gone and virtual players before it asks, and all others
  // were counted above.
  auto crowd_of = [&](const Player& p) { return per_address[m_transport.AddressKeyOf(p.peer)]; };
  // Of the players `eligible` takes, one of the address holding the most, the
  // one that came (or last spoke) first among them.
  auto pick = [&](auto eligible, auto since) {
    Player* chosen = nullptr;
    int chosen_crowd = 0;
    for (Player& p : m_players) {
      if (p.gone || p.bot() || !eligible(p)) continue;
      const int crowd = crowd_of(p);
      // The larger crowd wins, then the smaller step. Both comparisons are strict, so a full tie
      // keeps the player who arrived earlier in the list.
      if (chosen == nullptr || crowd > chosen_crowd || (crowd == chosen_crowd && since(p) < since(*chosen))) {
        chosen = &p;
        chosen_crowd = crowd;
      }
    }
    return chosen;
  };
  auto joined = [](const Player& p) { return p.joined_step; };
  auto active = [](const Player& p) { return p.active_step; };

  // The crowd must be strictly larger than the newcomer's own. An address that already holds as
  // many connections as another cannot push that one out by opening more.
  if (Player* p = pick([&](const Player& q) { return q.stage == Player::Stage::Pending && crowd_of(q) > own; }, joined)) {
    m_log.Line("connection %u from %s not identified: closed to make room", p->peer, m_transport.Address(p->peer).c_str());
    m_transport.Close(p->peer, quelnet::close_reason::kServerFull);
    Remove(*p, "not identified while the server was full");
    return true;
  }
  // With a share of 4, an address holding 9 loses its idlest player outside the round to a
  // newcomer whose address holds fewer than 9; an address holding exactly 4 loses nobody by this
  // rule.
  if (Player* p = pick([&](const Player& q) { return outside(q) && crowd_of(q) > share && crowd_of(q) > own; },
                       active)) {
    m_log.Line("player %u %s of an address holding more than its share of %d: closed to make room", unsigned(p->nid),
               Quoted(p->nickname).c_str(), share);
    m_transport.Close(p->peer, quelnet::close_reason::kServerFull);
    Remove(*p, "its address held more than its share while the server was full");
    return true;
  }
  // Only time counts here, not shares or the newcomer's own crowd. The limit is in steps, 60 to a
  // second, so a lobby limit of 300 s means 18000 steps since the last message.
  Player* idlest = pick([&](const Player& q) { return outside(q) && m_step - q.active_step >= limit; }, active);
  if (idlest == nullptr) return false;
  m_log.Line("player %u %s idle for %lld s: closed to make room", unsigned(idlest->nid), Quoted(idlest->nickname).c_str(),
             static_cast<long long>((m_step - idlest->active_step) / 60));
  m_transport.Close(idlest->peer, quelnet::close_reason::kTimedOut);
  Remove(*idlest, "idle while the server was full");
  return true;
}

void Session::OnLeave(PeerId peer, const char* why) {
  // A peer whose player was already removed is no longer found, so a later report of the same
  // closed connection does nothing.
  if (Player* p = ByPeer(peer)) Remove(*p, why);
}

void Session::Remove(Player& p, const char* why) {
  if (p.gone) return;
  // The mark goes first: the messages below then skip this player, and TellChance counts the lobby
  // without it. Stage and vote stay as they were, because the checks below still need them.
  p.gone = true;
  m_log.Line("%s %u %s left (%s)", p.bot() ? "virtual player" : "player", unsigned(p.nid), Quoted(p.nickname).c_str(), why);
  if (p.nid != 0) TellAdmitted(msg::kPlayerLeft, {p.nid}, &p);
  if (p.stage == Player::Stage::Lobby) TellChance();
  // The others' tallies would go on counting the vote of a player who is gone.
  if (p.stage == Player::Stage::Round && m_phase == Phase::Vote && p.vote >= 0) TellTallies();
  // Results are taken at the end of the match; who leaves before appears as gone.
  if (p.stage == Player::Stage::Round && m_phase == Phase::Match) AddResult(p, true);
}

void Session::Purge() {
  m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                 [this](const Player& p) {
                                   // The id goes back only when the entry is dropped, so it cannot
                                   // be given to a new player while the old one is still listed.
                                   // remove_if tests each entry exactly once, so each id is
                                   // returned once.
                                   if (p.gone) m_nids.Give(p.nid);
                                   return p.gone;
                                 }),
                  m_players.end());
}

void Session::StepIdentityDeadline() {
  // A full server gives a connection less time to say who it is.
  const bool full = Connected() >= size_t(m_options.max_connections);
  // When the server is full the shorter of the two times applies, to connections already waiting
  // as well. With 30 s and 5 s, a connection that came 6 s ago is closed in the first step that
  // finds the server full.
  const int64_t limit = int64_t((full ? std::min(m_options.identify_timeout_s, m_options.identify_full_s)
                                      : m_options.identify_timeout_s) *
                                60);
  for (Player& p : m_players) {
    if (p.gone || p.bot() || p.stage != Player::Stage::Pending || m_step - p.joined_step < limit) continue;
    m_log.Line("connection %u from %s did not identify in time: closed", p.peer, m_transport.Address(p.peer).c_str());
    m_transport.Close(p.peer, quelnet::close_reason::kTimedOut);
    Remove(p, "did not identify in time");
  }
}

// ---- sending ----------------------------------------------------------------------

bool Session::Build(Channel channel, uint8_t id, std::initializer_list<Value> values, quelnet::Bytes& out) {
  out.clear();
  if (quelnet::Encode(quelnet::Direction::ToClient, channel, id, values, out, 0)) return true;
  m_log.Line("internal fault: message %d does not encode", id);
  return false;
}

void Session::SendTo(const Player& p, Channel channel, std::span<const uint8_t> message) {
  if (p.bot() || p.gone || message.empty()) return;
  // Only unreliable messages vanish under the silence fault; reliable ones still go out.
  if (channel == Channel::Unreliable && m_unreliable_silenced) return;
  if (m_delay_steps > 0 || m_bunch_steps > 0) {
    int64_t due = m_step + m_delay_steps;
    // This rounds up to the next multiple of the bunch length, always later than the current step.
    // With bunches of 30, a message sent at step 125 leaves at 150, and so does one sent at step
    // 120.
    if (m_bunch_steps > 0) due = std::max(due, (m_step / m_bunch_steps + 1) * m_bunch_steps);
    // No message may leave before one sent earlier, even if the delay has changed since. This also
    // keeps the queue sorted by due step, which lets ReleaseHeld look only at its front.
    if (!m_held.empty()) due = std::max(due, m_held.back().due);
    // The bytes are copied because the span points into the caller's buffer, which is often gone
    // once the call returns.
    m_held.push_back({due, p.peer, channel, quelnet::Bytes(message.begin(), message.end())});
    return;
  }
  m_transport.Send(p.peer, channel, message.data(), message.size());
}

void Session::ReleaseHeld() {
  // A player who left meanwhile is no peer of the transport any more: its
  // messages go nowhere.
  while (!m_held.empty() && m_held.front().due <= m_step) {
    const Held& h = m_held.front();
    m_transport.Send(h.peer, h.channel, h.bytes);
    // The entry goes only after the send, since h refers into the queue.
    m_held.pop_front();
  }
}

void Session::Tell(const Player& p, uint8_t id, std::initializer_list<Value> values) {
  quelnet::Bytes m;
  if (Build(Channel::Reliable, id, values, m)) SendTo(p, Channel::Reliable, m);
}

void Session::SendStage(Player::Stage stage, Channel channel, std::span<const uint8_t> message, const Player* except) {
  for (const Player& p : m_players)
    if (&p != except && p.stage == stage) SendTo(p, channel, message);
}

void Session::TellStage(Player::Stage stage, uint8_t id, std::initializer_list<Value> values, const Player* except) {
  quelnet::Bytes m;
  if (Build(Channel::Reliable, id, values, m)) SendStage(stage, Channel::Reliable, m, except);
}

void Session::TellAdmitted(uint8_t id, std::initializer_list<Value> values, const Player* except) {
  quelnet::Bytes m;
  if (!Build(Channel::Reliable, id, values, m)) return;
  // Having an id is the test, not the stage, so players waiting for a round to end are told too.
  for (const Player& p : m_players)
    if (&p != except && p.nid != 0) SendTo(p, Channel::Reliable, m);
}

// ---- dispatch ---------------------------------------------------------------------

void Session::OnRefused(PeerId peer, Channel channel, const uint8_t* bytes, size_t size, Refusal why,
                        quelnet::DecodeError error) {
  Player* p = ByPeer(peer);
  const char* verdict = why == Refusal::Rate        ? "rate"
                        : why == Refusal::Oversize  ? "oversize"
                                                    : quelnet::DecodeErrorName(error);
  // The second byte is recorded as the message id, or -1 when the message is too short to have
  // one. A refused message does not touch active_step, so it does not save a player from counting
  // as idle.
  m_record.Add(peer, p != nullptr ? p->nid : 0, PhaseName(m_phase), channel, size >= 2 ? bytes[1] : -1, verdict, nullptr);
}

void Session::OnMessage(PeerId peer, const Message& m, const uint8_t* bytes, size_t size) {
  Player* found = ByPeer(peer);
  if (found == nullptr) return;
  Player& p = *found;
  // Any message that decodes counts as activity, even one the current stage has no use for.
  p.active_step = m_step;
  m_record.Add(peer, p.nid, PhaseName(m_phase), m.channel, m.id, "ok", &m);
  // Each handler returns directly, so whatever breaks out of this switch is a message that nobody
  // wanted at this point, and it is counted once at the end.
  switch (p.stage) {
    case Player::Stage::Pending:
      if (m.id == msg::kIdentity) return OnIdentity(p, m);
      break;
    case Player::Stage::Waiting:
      if (m.id == msg::kChat) return OnChat(p, m);
      if (m.id == msg::kResultsReady && m_phase == Phase::Results) return SendResults(p);
      break;
    case Player::Stage::Admitted:
      if (m.id == msg::kReturnToLobby) return OnEnterLobby(p);
      break;
    case Player::Stage::Lobby:
      return OnLobbyMessage(p, m);
    case Player::Stage::Round:
      switch (m_phase) {
        case Phase::Vote:
          if (m.id == msg::kVote) return OnVote(p, m);
          break;
        case Phase::Select:
          if (m.id == msg::kPickSurvivorRequest || m.id == msg::kPickKillerRequest) return OnPick(p, m);
          break;
        case Phase::Loading:
        case Phase::Match:
        case Phase::Ending:
          return OnMatchMessage(p, m, bytes, size);
        case Phase::Results:
          if (m.id == msg::kResultsReady) return SendResults(p);
          // Still sent until the lobby room, one a second of the client's frames:
          // the results last that long on each real player's own screen.
          if (m.id == msg::kKeepAlive) {
            if (p.results_sent) ++p.results_seconds;
            return;
          }
          break;
        default:
          break;
      }
      break;
  }
  ++m_counters.out_of_turn;
}

// ---- admission and lobby ----------------------------------------------------------

void Session::OnIdentity(Player& p, const Message& m) {
  uint16_t protocol = uint16_t(m.fields[0].value.i);
  // The version is checked before an id is taken, so a mismatched client uses none up.
  if (protocol != quelnet::kGameProtocol) {
    m_log.Line("connection %u speaks protocol %u, not %u: closed", p.peer, unsigned(protocol),
               unsigned(quelnet::kGameProtocol));
    m_transport.Close(p.peer, quelnet::close_reason::kWrongVersion);
    return Remove(p, "wrong protocol");
  }
  p.nid = NewNid();
  if (p.nid == 0) {
    m_transport.Close(p.peer, quelnet::close_reason::kServerFull);
    return Remove(p, "no player ids left");
  }
  p.want_lobby = int32_t(m.fields[1].value.i);
  p.nickname = Clip(m.fields[2].value.s, kMaxNickname);
  if (p.nickname.empty()) p.nickname = "player " + std::to_string(p.nid);
  p.icon = int(m.fields[4].value.i);
  p.pet = int(m.fields[5].value.i);

  bool round_running = m_phase >= Phase::Vote;
  bool refused_by_fault = false;
  // The refusing fault never fires through StepFaults; it acts here, on every identity given until
  // a round has been completed.
  for (const FaultState& f : m_faults)
    if (f.fault.kind == Fault::Kind::Refuse && !m_round_completed) refused_by_fault = true;
  if (round_running || refused_by_fault) {
    p.stage = Player::Stage::Waiting;
    m_log.Line("player %u %s waits (%s); asked for lobby %d", unsigned(p.nid), Quoted(p.nickname).c_str(),
               round_running ? "a round is running" : "admission refused", int(p.want_lobby));
    // A waiting player is turned away but keeps its connection and its id. It can chat with others
    // who wait and ask for the results once they are shown.
    Tell(p, msg::kAdmission, {false, p.nid});
    if (round_running) TellWaitingRoster(&p);
    return;
  }
  p.stage = Player::Stage::Admitted;
  m_log.Line("player %u %s admitted; asked for lobby %d", unsigned(p.nid), Quoted(p.nickname).c_str(), int(p.want_lobby));
  Tell(p, msg::kAdmission, {true, p.nid});
}

void Session::OnEnterLobby(Player& p) {
  // The stage is set before anything is sent so that TellChance counts the newcomer. The client
  // hears that it has entered first, then who is already there; only then do the others hear of
  // it.
  p.stage = Player::Stage::Lobby;
  p.ready = false;
  m_log.Line("player %u %s in the lobby", unsigned(p.nid), Quoted(p.nickname).c_str());
  Tell(p, msg::kLobbyEntered, {});
  for (const Player& q : m_players)
    if (!q.gone && &q != &p && q.stage == Player::Stage::Lobby)
      Tell(p, msg::kLobbyMember, {q.nid, q.ready, q.nickname, q.icon, q.pet});
  TellStage(Player::Stage::Lobby, msg::kPlayerJoined, {p.nid, p.nickname, p.icon, p.pet}, &p);
  TellChance();
}

void Session::TellWaitingRoster(const Player* only) {
  // The first field tells the two forms apart: up to character select the entry carries the icon,
  // from loading on the character and whether it is the killer.
  bool in_match = m_phase >= Phase::Loading;
  for (const Player& w : m_players) {
    if (w.gone || w.stage != Player::Stage::Waiting || (only != nullptr && &w != only)) continue;
    for (const Player& q : m_players) {
      if (q.gone || q.stage != Player::Stage::Round) continue;
      if (in_match)
        Tell(w, msg::kWaitingRoster, {true, q.nid, q.nickname, q.character == 0, q.character});
      else
        Tell(w, msg::kWaitingRoster, {false, q.nid, q.nickname, q.icon});
    }
  }
}

void Session::TellChance() {
  int members = 0;
  for (const Player& q : m_players) members += !q.gone && q.stage == Player::Stage::Lobby;
  // Virtual players count as members. The division drops the fraction, so three members are told
  // 33 each and seven are told 14. The test keeps an empty lobby from dividing by zero when its
  // last member leaves.
  if (members > 0) TellStage(Player::Stage::Lobby, msg::kKillerChance, {100 / members});
}

void Session::OnLobbyMessage(Player& p, const Message& m) {
  switch (m.id) {
    case msg::kReady:
      p.ready = m.fields[0].value.i != 0;
      TellStage(Player::Stage::Lobby, msg::kReadyFlag, {p.nid, p.ready}, &p);
      return;
    case msg::kChat:
      return OnChat(p, m);
    case msg::kReturnToLobby:
      return;  // already there
    case msg::kVoteKick:
    case msg::kVoteKick + 1:
    case msg::kVoteKick + 2:
    case msg::kOp:
      // Moderation is not offered; a request naming nobody present is still forged.
      if (ByNid(uint16_t(m.fields[0].value.i)) == nullptr) ++m_counters.forged;
      return;
    default:
      ++m_counters.out_of_turn;
  }
}

void Session::OnChat(Player& p, const Message& m) {
  // The sender is the connection's own player, whatever id the message names.
  if (uint16_t(m.fields[0].value.i) != p.nid) ++m_counters.forged;
  // Chat stays within the sender's stage: the lobby and the waiting players do not hear each
  // other. The sender gets no echo.
  TellStage(p.stage, msg::kChat, {p.nid, m.fields[1].value.s}, &p);
}

void Session::SetPhase(Phase phase) {
  m_log.Line("phase %s -> %s", PhaseName(m_phase), PhaseName(phase));
  m_phase = phase;
  // When a phase's own step handler makes the change, Step still adds one at its end, so the new
  // phase's handler first runs with a phase step of 1, not 0.
  m_phase_step = 0;
}

// ---- the clock --------------------------------------------------------------------

void Session::Step() {
  ReleaseHeld();
  // Entries are erased only here, before the walks over the list begin. Players removed later in
  // the same step stay listed until the next one, so the phase handlers must still check for gone.
  Purge();
  StepIdentityDeadline();
  StepFaults();
  StepFlood();
  switch (m_phase) {
    case Phase::Lobby: StepLobby(); break;
    case Phase::Countdown: StepCountdown(); break;
    case Phase::Vote: StepVote(); break;
    case Phase::Select: StepSelect(); break;
    case Phase::Loading: StepLoading(); break;
    case Phase::Match: StepMatch(); break;
    case Phase::Ending: StepEnding(); break;
    case Phase::Results: StepResults(); break;
  }
  ++m_step;
  ++m_phase_step;
}

void Session::Shutdown() {
  m_log.Line("shutting down");
  // The connections are closed without Remove, so no departures are announced and no results are
  // added.
  for (Player& p : m_players)
    if (!p.gone && !p.bot()) m_transport.Close(p.peer, quelnet::close_reason::kShuttingDown);
}

// ---- faults -----------------------------------------------------------------------

bool Session::FaultArmed(const Fault& f) const {
  // The countdown is part of the lobby, as players see it.
  Phase now = m_phase == Phase::Countdown && f.phase == Phase::Lobby ? Phase::Lobby : m_phase;
  if (f.kind == Fault::Kind::Refuse || f.phase != now) return false;
  // A fault waits for someone to receive it: a player in the lobby, or in the round.
  for (const Player& p : m_players)
    if (!p.gone && !p.bot() && (p.stage == Player::Stage::Lobby || p.stage == Player::Stage::Round)) return true;
  return false;
}

void Session::StepFaults() {
  for (FaultState& s : m_faults) {
    if (s.fired) continue;
    if (!FaultArmed(s.fault)) {
      // Losing the phase or the audience starts the wait over, so the delay counts unbroken time.
      // Armed at step 600 with a delay of 180, a fault fires at step 780; with a delay of 0 it
      // fires in the step that arms it.
      s.armed_at = -1;
      continue;
    }
    if (s.armed_at < 0) s.armed_at = m_step;
    if (m_step - s.armed_at >= s.fault.delay_steps) {
      // Each fault fires at most once in the life of the session, not once per round.
      s.fired = true;
      FireFault(s.fault);
    }
  }
}

void Session::FireFault(const Fault& f) {
  switch (f.kind) {
    case Fault::Kind::Error:
      m_log.Line("fault: error text %s", Quoted(f.text).c_str());
      TellAdmitted(msg::kServerError, {f.text});
      break;
    case Fault::Kind::Close:
      m_log.Line("fault: closing every connection with reason %lld", static_cast<long long>(f.number));
      for (Player& p : m_players)
        if (!p.gone && !p.bot()) {
          m_transport.Close(p.peer, uint32_t(f.number));
          Remove(p, "closed by a fault");
        }
      break;
    case Fault::Kind::UdpSilence:
      m_log.Line("fault: unreliable messages stop");
      m_unreliable_silenced = true;
      break;
    case Fault::Kind::Redirect: {
      // A number of 0 sends the clients back to this server's own port.
      int port = f.number != 0 ? int(f.number) : int(m_transport.port());
      m_log.Line("fault: redirect to port %d", port);
      TellAdmitted(msg::kLobbyRedirect, {port});
      break;
    }
    case Fault::Kind::BotLeaves:
      for (Player& p : m_players)
        if (!p.gone && p.bot()) {
          m_log.Line("fault: a virtual player leaves");
          Remove(p, "left by a fault");
          // Only the first virtual player in the list leaves; the break ends the loop, not just
          // the case.
          break;
        }
      break;
    case Fault::Kind::BotClone:
      BotPlacesClone();
      break;
    case Fault::Kind::HostileStage:
      m_log.Line("fault: hostile stage messages");
      SendHostileStage();
      break;
    case Fault::Kind::Flood:
      m_log.Line("fault: a flood of %lld joins and chat lines", static_cast<long long>(f.number));
      m_flood_left = f.number;
      break;
    case Fault::Kind::Hurt:
      for (const Player& p : m_players)
        if (!p.gone && !p.bot() && p.stage == Player::Stage::Round && p.survivor()) {
          m_log.Line("fault: player %u hurt by %lld", unsigned(p.nid), static_cast<long long>(f.number));
          // Each real survivor is told of its own hurt with no knock-back speed. Nothing changes
          // in the server's own record of the player.
          Tell(p, kPlayerHurt, {int(f.number), 0, 0});
        }
      break;
    case Fault::Kind::Delay:
    case Fault::Kind::Bunch: {
      // Milliseconds become steps, rounded up so that a short time is not lost: 10 ms gives (600 +
      // 999) / 1000 = 1 step, and 100 ms gives 6.
      const int steps = int((f.number * 60 + 999) / 1000);
      m_log.Line("fault: messages to players %s %lld ms", f.kind == Fault::Kind::Delay ? "leave late by" : "leave together every",
                 static_cast<long long>(f.number));
      (f.kind == Fault::Kind::Delay ? m_delay_steps : m_bunch_steps) = steps;
      break;
    }
    // FaultArmed is false for this kind, so StepFaults never brings it here.
    case Fault::Kind::Refuse:
      break;
  }
}

// Joins of players that are not there, each with a 200-byte name and a chat
// line after it, to every player in the lobby: ids from 1000 up, over and over
// once they run out. A few hundred a step, so that a client that keeps up reads
// them all without its queue counting as stalled: 3,000 joins and as many
// chat lines a second.
void Session::StepFlood() {
  constexpr int64_t kPerStep = 50, kFirstId = 1000, kIds = 64000;
  if (m_flood_left == 0) return;
  const std::string name(200, 'f');
  // Both counters move together whether or not anyone is in the lobby, so a flood runs out even
  // with no one to hear it.
  for (int64_t i = 0; i < kPerStep && m_flood_left > 0; ++i, --m_flood_left, ++m_flood_sent) {
    // The ids run from 1000 to 64999 and so fit in 16 bits; the join after 64999 is 1000 again.
    // The count of joins sent is never reset, so a second flood goes on from where the first
    // stopped.
    const int nid = int(kFirstId + m_flood_sent % kIds);
    TellStage(Player::Stage::Lobby, msg::kPlayerJoined, {nid, name, 1, -1});
    TellStage(Player::Stage::Lobby, msg::kChat, {nid, "flood " + std::to_string(m_flood_sent)});
  }
  if (m_flood_left == 0) m_log.Line("fault: the flood is sent (%lld joins)", static_cast<long long>(m_flood_sent));
}

}  // namespace matchserver
