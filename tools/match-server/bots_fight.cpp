// Virtual players in a fight (all but --bots-passive). The server plays for them
// what a player's own client would:
// - A virtual survivor takes a killer's hit as the game's survivor does: the
//   killer's damage (40, the chaos killer 20) off its health, a knock-back in
//   the killer's facing, its rings lost, then no hit for 180 steps (60 in the
//   last minute). The attacker hears it (the hurt sound at the survivor's place)
//   and feels it (its camera shakes); the hit counts as the attacker's damage
//   and the survivor's damage taken. At no health it is down, as a death report
//   makes a player: the killer is credited with the kill, the down timer runs,
//   and a revival brings it back with 40 health and 240 steps without hits.
//   A real killer's hit lands when its state says it attacks, it can be seen,
//   and it overlaps the survivor.
// - A virtual survivor walks to its place (as a passive one stands), but holds
//   where it is while a killer is near, so that a killer can reach it.
// - A virtual killer enters 300 pixels beside the first survivor it sees, walks
//   to the nearest survivor in play, slower than a survivor walks, and attacks
//   once it is close: at most once every 5 seconds, so a newcomer who moves
//   away lives. A real survivor's own client takes the hit, as it takes a real
//   killer's; a virtual survivor takes it here.
// A virtual player has no map: it floats where it goes, as its state says.
#include <algorithm>
#include <cmath>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Message;
namespace msg = quelnet::msg;

namespace {

constexpr double kSurvivorWalk = 4, kKillerWalk = 2, kKnockSpeed = 3;  // pixels a step
constexpr int kKnockSteps = 24, kHurtSteps = 180, kHurtStepsLastMinute = 60, kRevivedSteps = 240;
constexpr int kRevivedHealth = 40;
constexpr int kAttackSteps = 30, kAttackEvery = 300;
// How close the killer comes before it attacks, and how close a killer has to
// be for a survivor to hold its place.
constexpr double kReachX = 12, kReachY = 24, kHoldNear = 240;
// How far a killer's attack reaches a survivor, centre to centre.
constexpr double kHitX = 28, kHitY = 32;
constexpr double kEnterBeside = 300;
// How far beside a footing a virtual player may stand at its height (as in bots.cpp).
constexpr double kBesideReach = 24;
constexpr int kLastMinute = 3600;  // steps of the match clock
// Sounds by their index in the game's table of networked sounds.
constexpr int kSoundAttack = 1, kSoundRingsLost = 6, kSoundHurt = 9;
// The player state's flags, and the killer kind that can turn invisible.
constexpr int kAttackingFlag = 16, kInvisibleFlag = 64, kInvisibleKind = 0, kWeakKind = 1;
constexpr int kKillCredit = 0;

int KillerDamage(int kind) { return kind == kWeakKind ? 20 : 40; }

// A coordinate as the game writes it (u16): past 61439 it stands for a negative one.
int Unwrap(double v) { return v > 61439 ? int(v) - 65536 : int(v); }

double Toward(double from, double to, double most) { return std::clamp(to - from, -most, most); }

}  // namespace

void Session::KeepToFootings(Player::Body& s) const {
  // Beside a real player, on ground it has stood on, as the passive ones: at the
  // height of the footing nearest, on it when none is within reach.
  if (!m_options.bots_beside || m_footings.empty()) return;
  const Footing* nearest = nullptr;
  for (const Footing& f : m_footings)
    if (nearest == nullptr || std::abs(f.x - s.x) < std::abs(nearest->x - s.x)) nearest = &f;
  if (std::abs(nearest->x - s.x) > kBesideReach) s.x = nearest->x;
  s.y = nearest->y;
}

void Session::StepBotsFight() {
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round) continue;
    if (b.survivor()) StepBotSurvivor(b);
    else if (b.character == 0) StepBotKiller(b);
  }
}

bool Session::KillerNear(const Player& b) const {
  for (const Player& k : m_players) {
    if (k.gone || k.stage != Player::Stage::Round || k.character != 0) continue;
    double x, y;
    if (k.bot()) {
      if (!k.body.placed) continue;
      x = k.body.x, y = k.body.y;
    } else {
      if (!k.heard) continue;
      x = k.heard_x, y = k.heard_y;
    }
    if (std::abs(x - b.body.x) <= kHoldNear && std::abs(y - b.body.y) <= kHoldNear) return true;
  }
  return false;
}

void Session::StepBotSurvivor(Player& b) {
  Player::Body& s = b.body;
  if (s.hurt_steps > 0) --s.hurt_steps;
  const BotPlace want = PassivePlace(b);
  if (!s.placed) {
    s.placed = true;
    s.x = want.x, s.y = want.y, s.facing = want.facing;
  }
  const double x0 = s.x, y0 = s.y;
  if (s.knock_steps > 0) {
    --s.knock_steps;
    s.x += s.knock_dir * kKnockSpeed;
  } else if (!b.dead && !b.escaped && !KillerNear(b)) {
    s.x += Toward(s.x, want.x, kSurvivorWalk);
    s.y += Toward(s.y, want.y, kSurvivorWalk);
  }
  KeepToFootings(s);
  s.xspd = s.x - x0;
  s.yspd = s.y - y0;
  if (s.xspd != 0 && s.knock_steps == 0) s.facing = s.xspd > 0 ? 1 : -1;
}

Player* Session::NearestSurvivor(double x, double y, bool real_first) {
  Player* best = nullptr;
  double best_d = 0;
  for (int pass = real_first ? 0 : 1; pass < 2 && best == nullptr; ++pass) {
    for (Player& p : m_players) {
      if (p.gone || p.stage != Player::Stage::Round || !p.survivor() || p.dead || p.escaped) continue;
      if (pass == 0 && p.bot()) continue;
      if (p.bot() ? !p.body.placed : !p.heard) continue;
      const double px = p.bot() ? p.body.x : p.heard_x, py = p.bot() ? p.body.y : p.heard_y;
      const double d = std::hypot(px - x, py - y);
      if (best == nullptr || d < best_d) best = &p, best_d = d;
    }
  }
  return best;
}

void Session::StepBotKiller(Player& k) {
  Player::Body& s = k.body;
  if (s.cooldown_steps > 0) --s.cooldown_steps;
  s.xspd = s.yspd = 0;
  if (!s.placed) {
    const BotPlace home = PassivePlace(k);
    Player* first = NearestSurvivor(home.x, home.y, true);
    if (first == nullptr) return;  // no one seen yet: it keeps to its passive place
    const double fx = first->bot() ? first->body.x : first->heard_x, fy = first->bot() ? first->body.y : first->heard_y;
    const int side = k.bot_number % 2 != 0 ? 1 : -1;
    s.placed = true;
    s.x = fx + side * kEnterBeside, s.y = fy, s.facing = -side;
    m_log.Line("virtual killer %u enters beside player %u", unsigned(k.nid), unsigned(first->nid));
  }
  if (s.attack_steps > 0) {
    --s.attack_steps;
    return;
  }
  Player* target = NearestSurvivor(s.x, s.y, false);
  if (target == nullptr) return;
  const double tx = target->bot() ? target->body.x : target->heard_x;
  const double ty = target->bot() ? target->body.y : target->heard_y;
  if (std::abs(tx - s.x) >= 1) s.facing = tx > s.x ? 1 : -1;
  if (std::abs(tx - s.x) <= kReachX && std::abs(ty - s.y) <= kReachY && s.cooldown_steps == 0) {
    s.attack_steps = kAttackSteps;
    s.cooldown_steps = kAttackEvery;
    m_log.Line("virtual killer %u attacks player %u", unsigned(k.nid), unsigned(target->nid));
    TellStage(Player::Stage::Round, msg::kNetSound, {k.nid, kSoundAttack, false});
    if (target->bot()) HurtBot(*target, k, KillerDamage(k.killer_kind), s.facing);
    return;
  }
  const double x0 = s.x, y0 = s.y;
  s.x += Toward(s.x, tx, kKillerWalk);
  s.y += Toward(s.y, ty, kKillerWalk);
  KeepToFootings(s);
  s.xspd = s.x - x0;
  s.yspd = s.y - y0;
}

void Session::NoteState(Player& p, const Message& m) {
  if (p.bot() || m.fields.size() < 9) return;
  p.heard = true;
  p.heard_x = Unwrap(m.fields[0].value.number());
  p.heard_y = Unwrap(m.fields[1].value.number());
  if (p.character != 0 || m_phase != Phase::Match) return;
  // A killer's state: 9 fields, the flags last.
  const int flags = int(m.fields[8].value.i);
  if ((flags & kAttackingFlag) == 0) return;
  if (p.killer_kind == kInvisibleKind && (flags & kInvisibleFlag) != 0) return;
  const int facing = m.fields[7].value.i < 0 ? -1 : 1;
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || !b.survivor() || !b.body.placed) continue;
    if (std::abs(b.body.x - p.heard_x) <= kHitX && std::abs(b.body.y - p.heard_y) <= kHitY)
      HurtBot(b, p, KillerDamage(p.killer_kind), facing);
  }
}

void Session::HurtBot(Player& b, Player& attacker, int damage, int direction) {
  Player::Body& s = b.body;
  if (m_phase != Phase::Match || !b.survivor() || b.dead || b.escaped || s.hurt_steps > 0 || s.hp <= 0) return;
  const int before = s.hp;
  s.hp = std::max(0, s.hp - damage);
  Tally::Add(attacker.tally.damage, damage);
  Tally::Add(b.tally.damage_taken, before - s.hp);
  const bool had_rings = s.rings > 0;
  s.rings = 0;
  s.knock_steps = kKnockSteps;
  s.knock_dir = direction;
  s.hurt_steps = m_clock < kLastMinute ? kHurtStepsLastMinute : kHurtSteps;
  m_log.Line("virtual player %u hit by %u: %d damage, %d health left", unsigned(b.nid), unsigned(attacker.nid), damage,
             s.hp);
  TellStage(Player::Stage::Round, msg::kNetSound, {b.nid, had_rings ? kSoundRingsLost : kSoundHurt, false});
  if (!attacker.bot()) Tell(attacker, msg::kStompShake, {attacker.nid, int(s.x), int(s.y), 0});
  if (s.hp > 0) return;
  m_log.Line("virtual player %u down", unsigned(b.nid));
  if (!attacker.bot() && attacker.character == 0) Tell(attacker, msg::kPlayerCredit, {attacker.nid, kKillCredit});
  SetDead(b, true);
}

void Session::BotRevived(Player& b) {
  b.body.hp = kRevivedHealth;
  b.body.hurt_steps = kRevivedSteps;
  b.body.knock_steps = 0;
}

}  // namespace matchserver
