// The tails projectile at the server. A fire request (81) from the tails player
// makes the shot on every client of the round, the shooter's included (44
// action 0, with the shooter's id as its owner); the server then flies it
// straight ahead, streaming its position (unreliable 44 kind 1), and breaks it
// on every client (44 action 2) when a client reports a break (82) or its
// flight time is over. One shot at a time, as the clients hold one.
#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
using quelnet::Message;
namespace msg = quelnet::msg;

namespace {

constexpr int kTailsCharacter = 1;
constexpr int kCreate = 0, kPosition = 1, kRemove = 2;
constexpr double kSpeed = 8;  // pixels per step
constexpr int kFlightSteps = 75;

}  // namespace

void Session::OnFireProjectile(Player& p, const Message& m) {
  if (p.character != kTailsCharacter || p.dead) return void(++m_counters.forged);
  // The clients would drop a second shot: so does the flight here.
  if (m_projectile.flying) return;
  auto field = [&](size_t i) { return int(m.fields[i].value.i); };
  const int dir = field(2);
  m_projectile = Projectile{true, double(field(0)), double(field(1)), dir > 0 ? 1 : dir < 0 ? -1 : 0, m_step};
  TellStage(Player::Stage::Round, msg::kProjectile,
            {kCreate, field(0), field(1), p.nid, dir, field(3), field(4), field(5)});
}

void Session::OnProjectileBroke() {
  // The other copies report their own break when they hear of it: one is enough.
  if (!m_projectile.flying) return;
  m_projectile.flying = false;
  TellStage(Player::Stage::Round, msg::kProjectile, {kRemove});
}

void Session::StepProjectile() {
  if (!m_projectile.flying) return;
  m_projectile.x += m_projectile.dir * kSpeed;
  if (m_step - m_projectile.fired_step >= kFlightSteps || m_projectile.x < 0 || m_projectile.x > 0xFFFF) {
    m_projectile.flying = false;
    TellStage(Player::Stage::Round, msg::kProjectile, {kRemove});
    return;
  }
  quelnet::Bytes position;
  if (Build(Channel::Unreliable, msg::kProjectile, {kPosition, int(m_projectile.x), int(m_projectile.y)}, position))
    SendStage(Player::Stage::Round, Channel::Unreliable, position);
}

}  // namespace matchserver
