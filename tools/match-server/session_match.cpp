// The match, its end and the results.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
using quelnet::Message;
using quelnet::Value;
namespace msg = quelnet::msg;

namespace {

int Steps(double seconds) { return int(std::lround(seconds * 60)); }
int Clamp16(int v) { return std::clamp(v, 0, 0xFFFF); }

// Messages a player sends for the others to handle: relayed to them as they are,
// with the flag byte 0. `sender` is the field that names the sender (rewritten with
// the connection's own id), `target` one that names another player (who must be in
// the round); -1 for none.
struct RelayRule {
  uint8_t id;
  int sender;
  int target;
};
constexpr RelayRule kRelays[] = {
    {msg::kPlayerCredit, -1, 0}, {msg::kRingPieces, -1, -1},   {msg::kSpringEcho, 0, -1},
    {msg::kShardMoved, -1, -1},  {msg::kStompShake, -1, 0},    {msg::kNetSound, 0, -1},
    {msg::kHealPlayer, -1, 0},   {msg::kHealParticle, -1, -1}, {msg::kQuickEffect, -1, -1},
    {msg::kPlayerPalette, 1, -1}, {msg::kPetPalette, 1, -1},   {msg::kPotatoHolder, -1, 1},
};

// A player's broken rings (each makes four pieces on every other client): a few
// a second is all a player's own rings can give, so more than this is not
// relayed.
constexpr double kRingBreaksBurst = 8, kRingBreaksPerSecond = 4;

// Results: who won, and how each player's match ended.
constexpr int kKillerWon = 0, kSurvivorsWon = 1;
// A state with less vertical speed than this is the player standing; footings
// are kept at least this far apart, and this many of them.
constexpr double kStandingSpeed = 0.5;
constexpr int kFootingStep = 8;
constexpr size_t kFootings = 256;
// The record types, by the card each gets in the game: the killer's portrait;
// a survivor at no health (one that died); the survivor's full portrait (one
// that escaped or lived to the end); the out-of-play icon (one that left). The
// demonized card (type 1) is for a survivor that rose as a demon, which this
// server never makes.
constexpr int kRecordKiller = 0, kRecordDied = 2, kRecordLived = 3, kRecordLeft = 4;
// The most of a player's own frames the ending waits for the results.
constexpr int kEndingFramesAtMost = 240;
// How much longer than its length the results wait for a stalled client.
constexpr double kResultsGraceS = 30;

}  // namespace

void Session::StartMatch() {
  ++m_counters.matches;
  SetPhase(Phase::Match);
  m_beside_x = -1;
  m_footings.clear();
  m_spawned_at = {-1, -1};
  m_left_spawn = false;
  m_match_steps = Steps(m_options.match_s);
  m_clock = m_match_steps;
  m_exit_step = std::max(1, m_match_steps - Steps(m_options.exit_s));
  m_next_ring_id = 1;
  TellStage(Player::Stage::Round, msg::kServerReady, {});
  for (int i = 0; i < m_options.rings; ++i) PlaceRing(i, i % 6 == 5);
  StartServerObjects();
  TellStage(Player::Stage::Round, msg::kMatchClock, {m_clock});
  TellWaitingRoster();
  BotsSendPalettes();
}

void Session::PlaceRing(int spawner, bool red) {
  uint16_t id = m_next_ring_id++;
  if (m_next_ring_id == 0) m_next_ring_id = 1;
  m_rings[id] = Ring{spawner, red};
  TellStage(Player::Stage::Round, msg::kRingUpdate, {0, spawner, id, red});
}

void Session::StepMatch() {
  --m_clock;
  for (Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round && p.survivor() && !p.dead && !p.escaped) ++p.alive_steps;
  if (BotsFight()) StepBotsFight();
  BotsSendState();
  if (m_phase_step % 60 == 0) {
    quelnet::Bytes clock;
    if (Build(Channel::Reliable, msg::kMatchClock, {std::max(m_clock, 0)}, clock)) {
      SendStage(Player::Stage::Round, Channel::Reliable, clock);
      SendStage(Player::Stage::Waiting, Channel::Reliable, clock);
    }
    SendPings();
  }
  StepRevivals();
  StepDownTimers();
  StepProjectile();
  StepServerObjects();
  const int take_every = Steps(m_options.bots_take_rings_s);
  if (take_every > 0 && m_phase_step > 0 && m_phase_step % take_every == 0) BotsTakeRings();
  for (auto it = m_respawns.begin(); it != m_respawns.end() && it->first <= m_step;) {
    PlaceRing(it->second, false);
    it = m_respawns.erase(it);
  }
  int elapsed = m_match_steps - m_clock;
  if (elapsed == m_exit_step)
    TellStage(Player::Stage::Round, msg::kExitRing, {false, int(m_random() % 4)});
  if (elapsed == m_exit_step + 60) {
    m_exit_open = true;
    TellStage(Player::Stage::Round, msg::kExitRing, {true});
    BotsAtExit();
  }
  const char* why = nullptr;
  if (MatchOver(&why)) EndMatch(why);
}

bool Session::MatchOver(const char** why) const {
  int survivors_in_play = 0;
  bool killer_here = false;
  for (const Player& p : m_players) {
    if (p.gone || p.stage != Player::Stage::Round) continue;
    killer_here = killer_here || p.character == 0;
    survivors_in_play += p.survivor() && !p.dead && !p.escaped;
  }
  if (Audience() == 0) return *why = "no players left", true;
  if (m_clock <= 0) return *why = "time is up", true;
  if (!killer_here) return *why = "the killer left", true;
  if (survivors_in_play == 0) return *why = "no survivor left in play", true;
  return false;
}

void Session::EndMatch(const char* why) {
  int survivors_ok = 0;
  for (const Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round) survivors_ok += p.survivor() && !p.dead;
  if (Audience() == 0) return AbortRound(why);
  int real = CountReal(Player::Stage::Round);
  bool survivors_win = survivors_ok > 0;
  uint8_t id = survivors_win ? msg::kEndSurvivors : msg::kEndKillerWin;
  switch (m_options.end) {
    case ServerOptions::EndChoice::KillerWin: id = msg::kEndKillerWin, survivors_win = false; break;
    case ServerOptions::EndChoice::Survivors: id = msg::kEndSurvivors, survivors_win = true; break;
    case ServerOptions::EndChoice::SingleScreen: id = msg::kEndSingleScreen; break;
    case ServerOptions::EndChoice::Auto: break;
  }
  bool counted = m_options.counted == ServerOptions::Counted::Yes ||
                 (m_options.counted == ServerOptions::Counted::Auto && real >= 2);
  m_result_code = survivors_win ? kSurvivorsWon : kKillerWon;
  m_log.Line("match over (%s): %s win%s", why, survivors_win ? "survivors" : "killer", counted ? ", counted" : "");
  TellStage(Player::Stage::Round, id, {counted});
  for (const Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round) AddResult(p, false);
  SetPhase(Phase::Ending);
}

void Session::StepEnding() {
  // The clients fall back to the lobby on their own 420 of their steps after the
  // end message, with no results; the results must come well before. A server
  // that a busy machine holds up is late by its own clock only: the pause also
  // ends once a player's keep-alives (one a second of its frames) show it has
  // run the pause, or 240 steps, in its own frames. The first keep-alive heard
  // may have left at once, so one more is waited for.
  const int pause = std::min(Steps(m_options.end_pause_s), 360);
  bool over = m_phase_step >= pause;
  const int heard = std::min(pause, kEndingFramesAtMost) / 60 + 1;
  for (const Player& p : m_players)
    over = over || (!p.gone && !p.bot() && p.stage == Player::Stage::Round && p.ending_keepalives >= heard);
  if (!over) return;
  quelnet::Bytes results;
  if (Build(Channel::Reliable, msg::kGotoResults, {m_map}, results)) {
    SendStage(Player::Stage::Round, Channel::Reliable, results);
    SendStage(Player::Stage::Waiting, Channel::Reliable, results);
  }
  for (Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Waiting) p.stage = Player::Stage::Round;
  SetPhase(Phase::Results);
}

void Session::StepResults() {
  if (m_phase_step < Steps(m_options.results_s)) return;
  // A client whose frames stall (a slow machine loading the screen's pictures)
  // would otherwise be sent on before it has shown the results: each real
  // player in the round gets the results' length in its own frames, counted by
  // its keep-alives, for at most half a minute more.
  bool shown = true;
  for (const Player& p : m_players)
    if (!p.gone && !p.bot() && p.loaded && p.stage == Player::Stage::Round &&
        p.results_seconds < int(m_options.results_s))
      shown = false;
  if (!shown && m_phase_step < Steps(m_options.results_s + kResultsGraceS)) return;
  TellStage(Player::Stage::Round, msg::kSendToLobby, {});
  m_log.Line("round over");
  EndRound();
}

void Session::AddResult(const Player& p, bool left) {
  ResultRecord r;
  r.nickname = p.nickname;
  r.character = p.character == 0 ? std::max(p.killer_kind, 0) : std::max(p.character - 1, 0);
  r.record_type = p.character == 0          ? kRecordKiller
                  : left                    ? kRecordLeft
                  : p.dead && !p.escaped    ? kRecordDied
                                            : kRecordLived;
  r.greyed = left || p.dead;
  r.alive_steps = p.alive_steps;
  r.tally = p.tally;
  m_results.push_back(r);
}

void Session::SendResults(Player& p) {
  if (p.results_sent) return;
  p.results_sent = true;
  int seconds = (m_match_steps - std::max(m_clock, 0)) / 60;
  for (const ResultRecord& r : m_results)
    Tell(p, msg::kResultRecord,
         {r.nickname, r.character, m_result_code, Clamp16(seconds), r.greyed, r.record_type, Clamp16(r.tally.rings),
          Clamp16(r.tally.kills), Clamp16(r.tally.damage), Clamp16(r.tally.damage_taken), Clamp16(r.tally.stun_time),
          Clamp16(r.tally.stuns), Clamp16(r.tally.health_restored), double(r.alive_steps), 0.0});
}

void Session::SendPings() {
  for (const Player& p : m_players) {
    if (p.gone || p.bot() || p.stage != Player::Stage::Round) continue;
    quelnet::Bytes m;
    if (Build(Channel::Unreliable, msg::kOwnPing, {Clamp16(m_transport.RoundTripMs(p.peer))}, m)) SendTo(p, Channel::Unreliable, m);
    for (const Player& q : m_players) {
      if (&q == &p || q.gone || q.stage != Player::Stage::Round) continue;
      // A virtual player lives in the server: the least a measured ping can be,
      // since the game shows 0 as a player not measured yet.
      int ping = q.bot() ? 1 : m_transport.RoundTripMs(q.peer);
      if (Build(Channel::Unreliable, msg::kPeerPing, {q.nid, Clamp16(ping)}, m)) SendTo(p, Channel::Unreliable, m);
    }
  }
}

// ---- what players send during the match -------------------------------------------

void Session::OnMatchMessage(Player& p, const Message& m, const uint8_t* bytes, size_t size) {
  if (m.id == msg::kPlayerState) {
    p.loaded = true;  // its first state says the map is loaded
    if (m_options.bots_beside && !p.bot() && m.fields.size() >= 4) {
      m_beside_x = int(m.fields[0].value.number());
      m_beside_y = int(m.fields[1].value.number());
      // The spawn is a footing only while the player stays there: a player
      // held in the air there until the controls come falls once they do.
      if (m_spawned_at.x < 0) m_spawned_at = {m_beside_x, m_beside_y};
      if (!m_left_spawn && (m_spawned_at.x != m_beside_x || m_spawned_at.y != m_beside_y)) {
        m_left_spawn = true;
        std::erase_if(m_footings, [&](const Footing& f) { return f.x == m_spawned_at.x && f.y == m_spawned_at.y; });
      }
      const bool standing = std::abs(m.fields[3].value.number()) < kStandingSpeed;
      if (standing && (m_footings.empty() || std::abs(m_footings.back().x - m_beside_x) >= kFootingStep ||
                       m_footings.back().y != m_beside_y)) {
        m_footings.push_back({m_beside_x, m_beside_y});
        if (m_footings.size() > kFootings) m_footings.pop_front();
      }
    }
    if (BotsFight()) NoteState(p, m);
    return RelayState(p, bytes, size);
  }
  if (m.id == msg::kKeepAlive) {
    if (m_phase == Phase::Ending) ++p.ending_keepalives;
    return;
  }
  for (const RelayRule& r : kRelays)
    if (r.id == m.id) return Relay(p, m, bytes, size);
  if (m_phase != Phase::Match) return void(++m_counters.out_of_turn);
  switch (m.id) {
    case msg::kTakeRing:
      return OnTakeRing(p, m);
    case msg::kEscape:
      return OnEscape(p);
    case msg::kDeathState:
      return SetDead(p, m.fields[0].value.i != 0);
    case msg::kPlayerStat:
      return OnStatistic(p, m);
    case msg::kRevive:
      return OnReviveRequest(p, m);
    case msg::kTailsProjectile:
      return OnFireProjectile(p, m);
    case msg::kProjectileBroke:
      return OnProjectileBroke();
    case msg::kStompBalls:
      TellStage(Player::Stage::Round, msg::kStompBalls, {m.fields[0].value.d, m.fields[1].value.d});
      return;
    case msg::kPlaceClone:
      return OnPlaceClone(p, m);
    case msg::kUseClone:
      return OnUseClone(p, m);
    default:
      if (OnStageMessage(p, m) || OnServerObjectMessage(p, m)) return;
      return;  // requests of stages and abilities this server does not run
  }
}

void Session::Relay(Player& p, const Message& m, const uint8_t* bytes, size_t size) {
  if (m.id == msg::kRingPieces) {
    if (p.ring_breaks_step < 0) p.ring_breaks = kRingBreaksBurst;
    else p.ring_breaks += double(m_step - p.ring_breaks_step) * kRingBreaksPerSecond / 60;
    p.ring_breaks = std::min(p.ring_breaks, kRingBreaksBurst);
    p.ring_breaks_step = m_step;
    if (p.ring_breaks < 1) return void(++m_counters.beyond_honest);
    p.ring_breaks -= 1;
  }
  const RelayRule* rule = nullptr;
  for (const RelayRule& r : kRelays)
    if (r.id == m.id) rule = &r;
  if (size > quelnet::kMaxMessage) return;  // the transport lets none through
  uint8_t out[quelnet::kMaxMessage];
  std::memcpy(out, bytes, size);
  out[0] = 0;
  if (rule->sender >= 0) {
    if (uint16_t(m.fields[size_t(rule->sender)].value.i) != p.nid) ++m_counters.forged;
    quelnet::PutU16(out + m.fields[size_t(rule->sender)].offset, p.nid);
  }
  if (rule->target >= 0) {
    Player* target = ByNid(uint16_t(m.fields[size_t(rule->target)].value.i));
    if (target == nullptr || target->stage != Player::Stage::Round) {
      ++m_counters.forged;
      return;
    }
  }
  // What goes out must be what the clients accept.
  if (quelnet::Decode(quelnet::Direction::ToClient, Channel::Reliable, out, size, nullptr) != quelnet::DecodeError::None) {
    m_log.Line("internal fault: relay of message %d does not fit the client's table", m.id);
    return;
  }
  SendStage(Player::Stage::Round, Channel::Reliable, {out, size}, &p);
}

void Session::RelayState(Player& p, const uint8_t* bytes, size_t size) {
  // The sender's id goes in after the message id.
  uint8_t out[quelnet::kMaxMessage + 2];
  out[0] = 0;
  out[1] = msg::kPlayerState;
  if (size + 2 > quelnet::kMaxMessage) return;
  quelnet::PutU16(out + 2, p.nid);
  std::memcpy(out + 4, bytes + 2, size - 2);
  SendStage(Player::Stage::Round, Channel::Unreliable, {out, size + 2}, &p);
}

void Session::OnTakeRing(Player& p, const Message& m) {
  uint16_t id = uint16_t(m.fields[1].value.i);
  auto it = m_rings.find(id);
  if (it == m_rings.end()) return;  // taken already, or never there
  Ring ring = it->second;
  m_rings.erase(it);
  Tally::Add(p.tally.rings, 1);
  Tell(p, msg::kRingCollected, {ring.spawner, id, ring.red, false});
  TellStage(Player::Stage::Round, msg::kRingUpdate, {1, 0, id});
  if (!ring.placed) m_respawns.emplace(m_step + Steps(m_options.ring_respawn_s), ring.spawner);
}

void Session::SetDead(Player& p, bool dead) {
  if (!p.survivor() || dead == p.dead) return;
  p.dead = dead;
  p.down_steps = -1;
  if (!dead) return;
  for (Player& k : m_players)
    if (!k.gone && k.stage == Player::Stage::Round && k.character == 0) Tally::Add(k.tally.kills, 1);
  StartDownTimer(p);
}

void Session::OnEscape(Player& p) {
  // The client repeats its request every step until it is answered: once is enough.
  if (!m_exit_open || !p.survivor() || p.escaped || p.dead) return;
  p.escaped = true;
  m_log.Line("player %u escaped", unsigned(p.nid));
  Tell(p, msg::kEscapeConfirmed, {});
  TellStage(Player::Stage::Round, msg::kPlayerEscaped, {p.nid}, &p);
}

void Session::OnStatistic(Player& p, const Message& m) {
  auto field = [&](size_t i) { return int(m.fields[i].value.i); };
  // A report names the players it is about: the stunned killer and the survivor
  // who stunned it (kind 1), the attacker whose hit hurt the sender (kind 2).
  auto named = [&](size_t i) -> Player* {
    Player* q = ByNid(uint16_t(field(i)));
    if (q == nullptr || q->stage != Player::Stage::Round) ++m_counters.forged;
    return q != nullptr && q->stage == Player::Stage::Round ? q : nullptr;
  };
  switch (field(0)) {
    case 0: Tally::Add(p.tally.health_restored, 1); break;
    case 1:
      if (Player* stunned = named(1)) Tally::Add(stunned->tally.stun_time, field(3));
      if (Player* stunner = named(2)) Tally::Add(stunner->tally.stuns, 1);
      break;
    case 2:
      if (Player* attacker = named(1)) Tally::Add(attacker->tally.damage, field(2));
      break;
    case 3: Tally::Add(p.tally.damage_taken, field(1)); break;
  }
}

}  // namespace matchserver
