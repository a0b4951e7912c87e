// Countdown, map vote, character select and loading.
#include <algorithm>
#include <cmath>

#include "tools/match-server/session.h"

namespace matchserver {

using quelnet::Value;
namespace msg = quelnet::msg;

namespace {

constexpr int kMaps = 21;
// Characters run from 1 to this number for survivors; 0 is the killer and -1 means none chosen
// yet.
constexpr int kSurvivors = 6;
constexpr int kKillerKinds = 4;

// Rounds to the nearest step at 60 steps a second, so 0.5 s gives 30.
int Steps(double seconds) { return int(std::lround(seconds * 60)); }
// Whole seconds left, as the clients show them.
int SecondsLeft(int total_steps, int64_t step) { return int((total_steps - step + 59) / 60); }

}  // namespace

// Counts only players in the Lobby stage. Both min_players and the ready check look at real
// players alone, so with no real member all_ready stays true and virtual players can pass
// wait_ready by themselves.
bool Session::CanStartRound() const {
  int members = 0, real = 0;
  bool all_ready = true;
  for (const Player& p : m_players) {
    if (p.gone || p.stage != Player::Stage::Lobby) continue;
    ++members;
    if (!p.bot()) {
      ++real;
      all_ready = all_ready && p.ready;
    }
  }
  // A killer and at least one survivor, and someone real to see it (a round of virtual
  // players alone may run for players waiting to be admitted).
  bool someone = real > 0 || CountReal(Player::Stage::Waiting) > 0;
  return members >= 2 && someone && real >= m_options.min_players && (!m_options.wait_ready || all_ready);
}

void Session::StepLobby() {
  // The countdown's first step runs at once, in the same call that changes the phase.
  if (CanStartRound()) SetPhase(Phase::Countdown), StepCountdown();
}

void Session::StepCountdown() {
  // The start condition is checked again on each step, so a player who leaves or is no longer
  // ready can cancel the countdown.
  if (!CanStartRound()) {
    TellStage(Player::Stage::Lobby, msg::kLobbyCountdown, {false, 0});
    return SetPhase(Phase::Lobby);
  }
  int total = Steps(m_options.countdown_s);
  if (m_phase_step >= total) return StartRound();
  // Sent once a second, rounded up: with a total of 300, steps 0, 60 and 120 tell 5, 4 and 3. Zero
  // is never told, because the test above starts the round first.
  if (m_phase_step % 60 == 0)
    TellStage(Player::Stage::Lobby, msg::kLobbyCountdown, {true, SecondsLeft(total, m_phase_step)});
}

void Session::StartRound() {
  ++m_counters.rounds;
  int taken = 0;
  for (Player& p : m_players) {
    // Players beyond max_players keep the Lobby stage and sit this round out.
    if (p.gone || p.stage != Player::Stage::Lobby || taken >= m_options.max_players) continue;
    ++taken;
    p.stage = Player::Stage::Round;
    // The later phases read -1 as "not chosen"; 0 would already mean the killer, the first killer
    // kind or the first map offered.
    p.character = p.killer_kind = p.vote = -1;
    p.loaded = p.escaped = p.dead = p.out = p.results_sent = false;
    p.results_seconds = p.ending_keepalives = 0;
    p.alive_steps = p.revivals = 0;
    p.down_steps = -1;
    p.tally = Tally{};
    p.heard = false;
    p.body = Player::Body{};
  }
  m_revivals.clear();
  m_results.clear();
  m_rings.clear();
  m_egg_tracks.clear();
  m_projectile = Projectile();
  m_black_rings.clear();
  m_clones.clear();
  m_respawns.clear();
  m_exit_open = false;
  // -1 stands for "not yet", since 0 is a valid step for either event.
  m_all_picked_at = -1;
  m_all_voted_at = -1;
  m_log.Line("round %llu with %d players", static_cast<unsigned long long>(m_counters.rounds), taken);
  TellWaitingRoster();
  if (m_options.skip_vote) {
    m_map = m_options.map >= 0 ? m_options.map : int(m_random() % kMaps);
    // The killer has to be chosen before the result is told, because the message carries m_killer.
    ChooseKiller();
    TellStage(Player::Stage::Round, msg::kVoteResult, {m_killer, m_map});
    return EnterSelect();
  }
  // A configured list counts only when it has exactly three maps; with any other size, three
  // different maps are drawn by shuffling all of them.
  if (m_options.vote_maps.size() == 3) {
    std::copy(m_options.vote_maps.begin(), m_options.vote_maps.end(), m_vote_maps);
  } else {
    int all[kMaps];
    for (int i = 0; i < kMaps; ++i) all[i] = i;
    std::shuffle(all, all + kMaps, m_random);
    std::copy(all, all + 3, m_vote_maps);
  }
  SetPhase(Phase::Vote);
  TellStage(Player::Stage::Round, msg::kVoteStarts, {m_vote_maps[0], m_vote_maps[1], m_vote_maps[2]});
  StepVote();
}

void Session::StepVote() {
  int total = Steps(m_options.vote_s);
  // Without wait_votes this starts false, so the vote runs its full time even when everyone has
  // voted.
  bool all_voted = m_options.wait_votes;
  for (const Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round && p.vote < 0) all_voted = false;
  // As with the picks, a second to see the last vote's tally.
  if (all_voted && m_all_voted_at < 0) m_all_voted_at = m_phase_step;
  // m_all_voted_at is set once and kept: with a total of 1200 and the last vote seen at step 300,
  // the vote ends at step 360.
  if (m_phase_step >= total || (m_all_voted_at >= 0 && m_phase_step >= m_all_voted_at + 60)) {
    int tallies[3] = {0, 0, 0};
    for (const Player& p : m_players)
      if (!p.gone && p.stage == Player::Stage::Round && p.vote >= 0) ++tallies[p.vote];
    // Tallies of 1, 2, 2 give slot 1, and a vote nobody took part in gives slot 0.
    int best = int(std::max_element(tallies, tallies + 3) - tallies);  // ties: the first offered
    // A configured map overrides the vote's winner, though the vote is still held.
    m_map = m_options.map >= 0 ? m_options.map : m_vote_maps[best];
    ChooseKiller();
    m_log.Line("vote over: map %d, killer %u", m_map, unsigned(m_killer));
    TellStage(Player::Stage::Round, msg::kVoteResult, {m_killer, m_map});
    return EnterSelect();
  }
  if (m_phase_step % 60 == 0) TellStage(Player::Stage::Round, msg::kVoteTimer, {SecondsLeft(total, m_phase_step)});
  if (m_phase_step == 30) BotsVote();
}

void Session::OnVote(Player& p, const quelnet::Message& m) {
  int slot = int(m.fields[0].value.i);
  if (slot > 2) return void(++m_counters.out_of_turn);
  // A later vote replaces the earlier one, and the tallies follow because they are counted afresh
  // from the players.
  p.vote = slot;
  TellTallies();
}

void Session::TellTallies() {
  int tallies[3] = {0, 0, 0};
  for (const Player& q : m_players)
    if (!q.gone && q.stage == Player::Stage::Round && q.vote >= 0) ++tallies[q.vote];
  TellStage(Player::Stage::Round, msg::kVoteTally, {tallies[0], tallies[1], tallies[2]});
}

// Takes the first player of the configured sort, client or bot. When there is none, or no such
// preference is set, anyone in the round may be drawn at random.
void Session::ChooseKiller() {
  std::vector<Player*> round;
  for (Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round) round.push_back(&p);
  Player* killer = nullptr;
  for (Player* p : round) {
    if (m_options.killer == ServerOptions::KillerChoice::Client && !p->bot()) killer = p;
    if (m_options.killer == ServerOptions::KillerChoice::Bot && p->bot()) killer = p;
    if (killer != nullptr) break;
  }
  if (killer == nullptr && !round.empty()) killer = round[m_random() % round.size()];
  m_killer = killer != nullptr ? killer->nid : 0;
  // Character 0 marks the killer, who from here on can pick only a kind: OnPick refuses a survivor
  // to anyone whose character is already set.
  if (killer != nullptr) killer->character = 0;
}

void Session::EnterSelect() {
  SetPhase(Phase::Select);
  StepSelect();
}

void Session::StepSelect() {
  int total = Steps(m_options.select_s);
  bool all_picked = true;
  // The killer already has a character, so that pick is complete only once the kind is set too.
  for (const Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round && (p.character < 0 || (p.character == 0 && p.killer_kind < 0)))
      all_picked = false;
  if (all_picked && m_all_picked_at < 0) m_all_picked_at = m_phase_step;
  bool over = m_phase_step >= total || (m_all_picked_at >= 0 && m_phase_step >= m_all_picked_at + 60);
  if (!over) {
    if (m_phase_step % 60 == 0) TellStage(Player::Stage::Round, msg::kSelectTimer, {SecondsLeft(total, m_phase_step)});
    if (m_phase_step == 40) BotsPick();
    return;
  }
  // Everyone enters the map with a character: the ones who chose none get one.
  for (Player& p : m_players) {
    if (p.gone || p.stage != Player::Stage::Round) continue;
    if (p.character == 0 && p.killer_kind < 0) {
      const int chosen = p.bot() ? m_options.bot_killer_kind : m_options.client_killer_kind;
      p.killer_kind = chosen >= 0 ? chosen : int(m_random() % kKillerKinds);
      ConfirmPick(p, true);
    } else if (p.character < 0) {
      // Stored before the loop moves on, so the next FreeSurvivor call sees it as taken and no
      // survivor is handed out twice.
      p.character = FreeSurvivor(p.bot());
      if (p.character < 0) {
        m_log.Line("no survivor left for player %u: out of the round", unsigned(p.nid));
        // Back to the Lobby stage before the match is announced, so the round goes on without this
        // player.
        p.stage = Player::Stage::Lobby;
        continue;
      }
      ConfirmPick(p, true);
    }
  }
  TellStage(Player::Stage::Round, msg::kMatchStarts, {});
  SetPhase(Phase::Loading);
}

int Session::FreeSurvivor(bool bot) {
  // Indexed by character number; slot 0 stays unused.
  bool taken[kSurvivors + 1] = {};
  for (const Player& p : m_players)
    if (!p.gone && p.stage == Player::Stage::Round && p.survivor()) taken[p.character] = true;
  // The survivor kept for a real player: theirs when free, never a virtual player's.
  const int kept = m_options.client_survivor;
  if (kept > 0 && !bot && !taken[kept]) return kept;
  if (kept > 0) taken[kept] = true;
  // Tries each survivor once from a random start, wrapping round: a start of 4 tries 5, 6, 1, 2,
  // 3, 4.
  int start = int(m_random() % kSurvivors);
  for (int i = 0; i < kSurvivors; ++i) {
    int c = 1 + (start + i) % kSurvivors;
    if (!taken[c]) return c;
  }
  return -1;
}

void Session::OnPick(Player& p, const quelnet::Message& m) {
  int value = int(m.fields[0].value.i);
  if (m.id == msg::kPickKillerRequest) {
    // Only the killer picks a killer, once; the cursor runs 1..4, the kinds 0..3.
    if (p.character != 0 || p.killer_kind >= 0 || value < 1 || value > kKillerKinds) return void(++m_counters.out_of_turn);
    p.killer_kind = value - 1;
    return ConfirmPick(p, true);
  }
  if (p.character >= 0 || value < 1 || value > kSurvivors) return void(++m_counters.out_of_turn);
  for (const Player& q : m_players)
    if (!q.gone && q.stage == Player::Stage::Round && q.character == value) {
      // A refused pick leaves the character at -1, so the player can try another.
      Tell(p, msg::kPickSurvivor, {value, false});
      return;
    }
  p.character = value;
  ConfirmPick(p, true);
}

// The others get one number that is a kind for the killer and a character for a survivor, so its
// meaning depends on whose nid comes with it.
void Session::ConfirmPick(Player& p, bool tell_picker) {
  if (p.character == 0) {
    if (tell_picker) Tell(p, msg::kPickKiller, {p.killer_kind, true});
    TellStage(Player::Stage::Round, msg::kPickOther, {p.nid, p.killer_kind}, &p);
  } else {
    if (tell_picker) Tell(p, msg::kPickSurvivor, {p.character, true});
    TellStage(Player::Stage::Round, msg::kPickOther, {p.nid, p.character}, &p);
  }
}

// Only real players are waited for. Once the timeout passes, the match starts even if some have
// not loaded.
void Session::StepLoading() {
  bool all = true;
  for (const Player& p : m_players)
    if (!p.gone && !p.bot() && p.stage == Player::Stage::Round && !p.loaded) all = false;
  if (all || m_phase_step >= Steps(m_options.load_timeout_s)) StartMatch();
}

void Session::AbortRound(const char* why) {
  m_log.Line("round abandoned: %s", why);
  // Waiting players were promised this round's results; send them to the lobby instead.
  TellStage(Player::Stage::Waiting, msg::kSendToLobby, {});
  // Must come after the message above, since it moves everyone out of the Waiting stage.
  EndRound();
}

void Session::EndRound() {
  for (Player& p : m_players) {
    if (p.gone) continue;
    if (p.stage == Player::Stage::Round || p.stage == Player::Stage::Waiting) {
      // Virtual players count towards the next round at once; CanStartRound ignores real ones
      // until they are in the Lobby stage again.
      p.stage = p.bot() ? Player::Stage::Lobby : Player::Stage::Admitted;  // real ones return with 123
      p.active_step = m_step;  // idle from here, not from its last message in the round
    }
  }
  // Set for abandoned rounds as well, as AbortRound ends here too.
  m_round_completed = true;
  m_unreliable_silenced = false;
  SetPhase(Phase::Lobby);
}

}  // namespace matchserver
