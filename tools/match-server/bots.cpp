// Virtual players: they exist only in the server, sit in the lobby, vote, pick
// characters, stream their state through the match and appear in the results, so one
// real client sees a full room.
#include <cmath>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Channel;
namespace msg = quelnet::msg;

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
      if (b.killer_kind < 0) b.killer_kind = int(m_random() % 4), ConfirmPick(b, false);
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

void Session::BotsSendState() {
  if (m_unreliable_silenced) return;
  double t = double(m_phase_step) / 60.0;
  quelnet::Bytes& m = m_bot_state;
  for (const Player& b : m_players) {
    if (b.gone || !b.bot() || b.stage != Player::Stage::Round || b.character < 0) continue;
    // A slow circle around a point of its own, facing the way it goes.
    double phase = t * 0.5 + b.bot_number;
    int x = 400 + 60 * b.bot_number + int(80 * std::cos(phase));
    int y = 300 + int(40 * std::sin(phase));
    double xspd = -40 * std::sin(phase) / 60, yspd = 20 * std::cos(phase) / 60;
    int frame = int(m_phase_step / 6) % 8;
    int facing = xspd >= 0 ? 1 : -1;
    bool ok;
    if (b.character == 0)
      ok = Build(Channel::Unreliable, msg::kPlayerState, {b.nid, x, y, xspd, yspd, 1, 0, frame, facing, 0}, m);
    else if (b.character == 1)
      ok = Build(Channel::Unreliable, msg::kPlayerState,
                 {b.nid, x, y, xspd, yspd, 1, 0, frame, facing, 100, 0, b.tally.rings, 0, 0, 0}, m);
    else
      ok = Build(Channel::Unreliable, msg::kPlayerState,
                 {b.nid, x, y, xspd, yspd, 1, 0, frame, facing, 100, 0, b.tally.rings, 0}, m);
    if (ok) SendStage(Player::Stage::Round, Channel::Unreliable, m);
  }
}

}  // namespace matchserver
