// Revivals. A survivor standing on a downed team-mate and holding down asks the
// server (message 110) in every step it does so; the server runs the revival
// and tells the round. This server's rules:
// - A request counts when its sender is a survivor of the round still in play
//   (not dead, not escaped) and it names another survivor of the round who is
//   down, has not been revived in this round and whose time to be revived is
//   not up. The ring count it carries is not used (the client has checked it;
//   the credit takes the rings).
// - The first counted request shows the revival to the round (114 true).
// - Each step, every reviver heard since the last step adds 1/180 to the
//   progress: one reviver brings the player back in 3 seconds, two in 1.5.
//   The progress goes to the round with every change (113, unreliable).
// - A revival nobody asked for during 30 steps lapses: progress 0, 114 false.
// - At full progress the revived player gets 116, every survivor who took part
//   115, the round 114 false; the player is in play again and cannot be
//   revived a second time in the round.
// - A revival whose player left, escaped, is no longer down or was told it
//   stays dead ends with 114 false and no credit.
// - A survivor down for the first time in the round has 30 seconds (--down) to
//   be revived: the round hears the seconds left (36, each second, red in the last
//   ten); at 0 the player is told it stays dead (37 false: this server raises no
//   demons). One already revived once is told at once. One told so is not
//   revived any more: its client counts it as revived once from then on.
#include <algorithm>
#include <cmath>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
using quelnet::Message;
namespace msg = quelnet::msg;

namespace {

constexpr double kStepsPerReviver = 180;
constexpr int64_t kLapseSteps = 30;
constexpr int kRedSeconds = 10;
constexpr uint8_t kDeadTimer = 36, kDeathOutcome = 37;

// A downed player's timer counts only while it may be revived: not once it
// has been revived in the round (told at once that it stays dead), nor once
// the timer has run out and told it so.
bool Revivable(const Player& p) { return p.down_steps >= 0; }

}  // namespace

void Session::OnReviveRequest(Player& p, const Message& m) {
  if (!p.survivor() || p.dead || p.escaped) return;
  const uint16_t nid = uint16_t(m.fields[0].value.i);
  Player* downed = ByNid(nid);
  if (downed == nullptr || downed->stage != Player::Stage::Round) return void(++m_counters.forged);
  // A request that crossed the revival's end, or names someone who cannot be
  // revived (revived once already, or told it stays dead), is dropped.
  if (downed == &p || !downed->survivor() || !downed->dead || downed->escaped || !Revivable(*downed)) return;
  auto [it, started] = m_revivals.try_emplace(nid);
  Revival& r = it->second;
  if (started) {
    r.last_asked = m_step;
    m_log.Line("player %u: revival of %u starts", unsigned(p.nid), unsigned(nid));
    TellStage(Player::Stage::Round, msg::kRevivalShow, {true, nid});
  }
  r.asking.insert(p.nid);
  r.revivers.insert(p.nid);
}

void Session::TellRevivalProgress(uint16_t downed, double progress) {
  quelnet::Bytes m;
  if (Build(Channel::Unreliable, msg::kRevivalProgress, {downed, progress}, m))
    SendStage(Player::Stage::Round, Channel::Unreliable, m);
}

void Session::StepRevivals() {
  for (auto it = m_revivals.begin(); it != m_revivals.end();) {
    const uint16_t nid = it->first;
    Revival& r = it->second;
    Player* downed = ByNid(nid);
    if (downed == nullptr || downed->stage != Player::Stage::Round || !downed->dead || downed->escaped ||
        !Revivable(*downed)) {
      TellStage(Player::Stage::Round, msg::kRevivalShow, {false, nid});
      it = m_revivals.erase(it);
      continue;
    }
    if (r.asking.empty()) {
      if (m_step - r.last_asked < kLapseSteps) {
        ++it;
        continue;
      }
      m_log.Line("revival of %u lapses", unsigned(nid));
      TellRevivalProgress(nid, 0);
      TellStage(Player::Stage::Round, msg::kRevivalShow, {false, nid});
      it = m_revivals.erase(it);
      continue;
    }
    r.progress = std::min(1.0, r.progress + double(r.asking.size()) / kStepsPerReviver);
    r.asking.clear();
    r.last_asked = m_step;
    TellRevivalProgress(nid, r.progress);
    if (r.progress < 1) {
      ++it;
      continue;
    }
    m_log.Line("player %u revived by %zu", unsigned(nid), r.revivers.size());
    ++downed->revivals;
    SetDead(*downed, false);
    if (downed->bot()) BotRevived(*downed);
    Tell(*downed, msg::kLocalRevived, {});
    for (uint16_t reviver : r.revivers)
      if (Player* q = ByNid(reviver); q != nullptr && q->stage == Player::Stage::Round) Tell(*q, msg::kReviveCredit, {});
    TellStage(Player::Stage::Round, msg::kRevivalShow, {false, nid});
    it = m_revivals.erase(it);
  }
}

void Session::StartDownTimer(Player& p) {
  if (p.revivals > 0) return StaysDead(p);
  p.down_steps = int(std::lround(m_options.down_s * 60));
}

void Session::StaysDead(Player& p) {
  m_log.Line("player %u is out for good", unsigned(p.nid));
  p.out = true;
  p.down_steps = -1;
  Tell(p, kDeathOutcome, {false});
}

void Session::StepDownTimers() {
  for (Player& p : m_players) {
    if (p.down_steps < 0) continue;
    if (p.gone || p.stage != Player::Stage::Round || !p.dead || p.escaped) {
      p.down_steps = -1;
      continue;
    }
    if (p.down_steps % 60 == 0) {
      const int seconds = p.down_steps / 60;
      TellStage(Player::Stage::Round, kDeadTimer, {seconds <= kRedSeconds ? 1 : 0, p.nid, seconds});
      if (seconds == 0) {
        StaysDead(p);
        continue;
      }
    }
    --p.down_steps;
  }
}

}  // namespace matchserver
