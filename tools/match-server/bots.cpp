// Virtual players: they exist only in the server, sit in the lobby, vote, pick
// characters, stream their state through the match and appear in the results, so one
// real client sees a full room. Their fights are in bots_fight.cpp.
#include <algorithm>
#include <cmath>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
namespace msg = quelnet::msg;

namespace {
// How far beside a footing a virtual player may stand at its height.
constexpr int kBesideReach = 24;
}  // namespace

void Session::AddBots() {
  for (int i = 0; i < m_options.bots; ++i) {
    Player b;
    b.nid = NewNid();
    b.bot_number = i + 1;
    b.stage = Player::Stage::Lobby;
    b.nickname = "bot " + std::to_string(i + 1);
    b.icon = i % 8;
    b.ready = true;
    m_players.push_back(b);
    m_log.Line("virtual player %u %s in the lobby", unsigned(b.nid), Quoted(b.nickname).c_str());
  }
}

void Session::BotsVote() {
  quelnet::Message vote;
  vote.id = msg::kVote;
  vote.fields.push_back({quelnet::FieldType::U8, 2, quelnet::Value(0)});
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round) continue;
    vote.fields[0].value = quelnet::Value(int(m_random() % 3));
    OnVote(b, vote);
  }
}

void Session::BotsPick() {
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round) continue;
    if (b.character == 0) {
      if (b.killer_kind < 0) {
        b.killer_kind = m_options.bot_killer_kind >= 0 ? m_options.bot_killer_kind : int(m_random() % 4);
        ConfirmPick(b, false);
      }
    } else if (b.character < 0) {
      b.character = FreeSurvivor(true);
      if (b.character > 0) ConfirmPick(b, false);
    }
  }
}

void Session::BotsAtExit() {
  if (m_options.bots_at_exit == ServerOptions::BotsAtExit::Stay) return;
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || !b.survivor() || b.dead || b.escaped) continue;
    if (m_options.bots_at_exit == ServerOptions::BotsAtExit::Escape) {
      OnEscape(b);
    } else {
      m_log.Line("virtual player %u died", unsigned(b.nid));
      b.body.hp = 0;
      SetDead(b, true);
    }
  }
}

void Session::BotsSendPalettes() {
  for (const Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round) continue;
    // One colour each way (red, green, blue, alpha as bytes): a game shows it as given.
    for (bool from : {true, false}) {
      const std::string colour = from ? std::string("\xff\x00\x00\xff", 4) : std::string("\x00\x7f\xff\xff", 4);
      TellStage(Player::Stage::Round, msg::kPlayerPalette, {from, b.nid, "default", colour});
    }
  }
}

Session::BotPlace Session::BotPosition(const Player& b) const {
  if (!BotsFight() || !b.body.placed) return PassivePlace(b);
  BotPlace at;
  at.x = int(std::lround(b.body.x));
  at.y = int(std::lround(b.body.y));
  at.xspd = b.body.xspd;
  at.yspd = b.body.yspd;
  at.facing = b.body.facing;
  return at;
}

Session::BotPlace Session::PassivePlace(const Player& b) const {
  // A slow circle around a point of its own, facing the way it goes.
  double phase = double(m_phase_step) / 60.0 * 0.5 + b.bot_number;
  BotPlace at;
  if (m_options.bots_beside && m_beside_x >= 0) {
    // To and fro beside the real player, each on its own side and distance, on
    // ground the player has stood on: at the height of the footing nearest the
    // wanted place when it is within reach of it, else on that footing itself.
    const int side = b.bot_number % 2 != 0 ? 1 : -1;
    at.x = m_beside_x + side * 70 * ((b.bot_number + 1) / 2) + int(20 * std::cos(phase));
    at.y = m_beside_y;
    const Footing* nearest = nullptr;
    for (const Footing& f : m_footings)
      if (nearest == nullptr || std::abs(f.x - at.x) < std::abs(nearest->x - at.x)) nearest = &f;
    if (nearest != nullptr) {
      if (std::abs(nearest->x - at.x) > kBesideReach) at.x = nearest->x;
      at.y = nearest->y;
    }
    at.xspd = -10 * std::sin(phase) / 60;
    at.facing = at.xspd >= 0 ? 1 : -1;
    return at;
  }
  at.x = 400 + 60 * b.bot_number + int(80 * std::cos(phase));
  at.y = 300 + int(40 * std::sin(phase));
  at.xspd = -40 * std::sin(phase) / 60;
  at.yspd = 20 * std::cos(phase) / 60;
  at.facing = at.xspd >= 0 ? 1 : -1;
  return at;
}

void Session::BotPlacesClone() {
  constexpr int kExellerKind = 3;
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || b.character != 0) continue;
    if (b.killer_kind != kExellerKind) {
      m_log.Line("fault: the virtual killer %u is no exeller: no clone", unsigned(b.nid));
      return;
    }
    const BotPlace at = BotPosition(b);
    m_log.Line("fault: the virtual killer %u places a clone at %d,%d", unsigned(b.nid), at.x, at.y);
    // The request a real exeller sends, through the same rules.
    quelnet::Message place;
    place.id = msg::kPlaceClone;
    place.fields = {{quelnet::FieldType::U16, 2, quelnet::Value(at.x)},
                    {quelnet::FieldType::U16, 4, quelnet::Value(at.y)},
                    {quelnet::FieldType::S8, 6, quelnet::Value(at.facing)}};
    OnPlaceClone(b, place);
    return;
  }
  m_log.Line("fault: no virtual killer in the round: no clone");
}

void Session::BotsTakeRings() {
  for (Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || !b.survivor() || b.dead || b.escaped) continue;
    if (m_rings.empty()) return;
    // The oldest ring standing, through the rules a player's request meets.
    const uint16_t id = m_rings.begin()->first;
    m_log.Line("virtual player %u takes ring %u", unsigned(b.nid), unsigned(id));
    quelnet::Message take;
    take.id = msg::kTakeRing;
    take.fields = {{quelnet::FieldType::U8, 2, quelnet::Value(0)},
                   {quelnet::FieldType::U16, 3, quelnet::Value(int(id))}};
    OnTakeRing(b, take);
    ++b.body.rings;
  }
}

void Session::BotsSendState() {
  if (m_unreliable_silenced) return;
  quelnet::Bytes& m = m_bot_state;
  for (const Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || b.character < 0) continue;
    const BotPlace at = BotPosition(b);
    const int x = at.x, y = at.y, facing = at.facing;
    const double xspd = at.xspd, yspd = at.yspd;
    int frame = int(m_phase_step / 6) % 8;
    // Passive players walk without end and never come to harm; fighting ones show
    // what their body does: the animation states and flags of the game's own.
    int state = 1, flags = 0, hp = 100, revivals = 0, rings = b.tally.rings;
    if (BotsFight()) {
      const Player::Body& s = b.body;
      constexpr int kIdle = 0, kWalk = 1, kHurt = 5, kDown = 6, kAttack = 14;
      constexpr int kHurtFlag = 4, kAttackFlag = 16;
      state = s.xspd != 0 ? kWalk : kIdle;
      if (b.character == 0 && s.attack_steps > 0) state = kAttack, flags = kAttackFlag;
      if (b.character != 0 && s.knock_steps > 0) state = kHurt, flags = kHurtFlag;
      if (b.character != 0 && b.dead) state = kDown;
      hp = s.hp;
      // Told it stays dead, a player's client counts it as revived once.
      revivals = b.out ? std::max(b.revivals, 1) : b.revivals;
      rings = s.rings;
    }
    bool ok;
    if (b.character == 0)
      ok = Build(Channel::Unreliable, msg::kPlayerState, {b.nid, x, y, xspd, yspd, state, 0, frame, facing, flags}, m);
    else if (b.character == 1)
      ok = Build(Channel::Unreliable, msg::kPlayerState,
                 {b.nid, x, y, xspd, yspd, state, 0, frame, facing, hp, revivals, rings, flags, 0, 0}, m);
    else
      ok = Build(Channel::Unreliable, msg::kPlayerState,
                 {b.nid, x, y, xspd, yspd, state, 0, frame, facing, hp, revivals, rings, flags}, m);
    if (ok) SendStage(Player::Stage::Round, Channel::Unreliable, m);
  }
}

}  // namespace matchserver
