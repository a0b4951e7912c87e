// One game session on the server: admission, the lobby with its roster and chat,
// the countdown, the map vote, character select, the match (clock, rings, exit,
// relays of the players' state streams) and the results, then the lobby again.
// Virtual players take part in every phase, so one real client sees a full room.
//
// Files: session.cpp (players, admission, lobby, dispatch, faults), session_round.cpp
// (countdown, vote, character select, loading), session_match.cpp (match, end,
// results), session_stage.cpp (stage objects players ask for: egg tracks, black
// rings), session_revival.cpp (survivors reviving a downed team-mate),
// session_clones.cpp (the exeller's clones), session_projectile.cpp (the tails
// projectile's flight), bots.cpp (what the virtual players do), bots_fight.cpp
// (the virtual players' hits, taken and given).
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tools/match-server/options.h"
#include "tools/match-server/player_ids.h"
#include "tools/match-server/server_log.h"
#include "tools/match-server/transport.h"

namespace matchserver {

// What a player did in a match, for its results record. Clients report it as
// fast as their rate allows for as long as a match lasts, so totals only grow
// through Add, which stops at the largest int (the record shows at most 65535).
struct Tally {
  int rings = 0, kills = 0, damage = 0, damage_taken = 0, stun_time = 0, stuns = 0, health_restored = 0;

  static void Add(int& total, int amount) {
    if (amount > 0) total = amount > INT_MAX - total ? INT_MAX : total + amount;
  }
};

struct Player {
  enum class Stage : uint8_t {
    Pending,   // connected, identity not yet given
    Waiting,   // refused while a round runs; joins at its results
    Admitted,  // accepted, not yet in the lobby room
    Lobby,     // in the lobby
    Round,     // in the current round (vote to results)
  };
  PeerId peer = 0;  // 0: a virtual player
  uint16_t nid = 0;
  Stage stage = Stage::Pending;
  int64_t joined_step = 0;  // session step of the connection; identity is due within a deadline
  // Session step of its last message, or of its return from a round: a full server
  // gives the place of the player idle longest outside a running round to a newcomer.
  int64_t active_step = 0;
  std::string nickname;
  int icon = 0, pet = -1;
  int32_t want_lobby = -1;
  bool ready = false;
  // The round.
  int character = -1;    // 0 the killer, 1..6 survivors
  int killer_kind = -1;  // 0..3 once the killer has chosen
  int vote = -1;
  bool loaded = false, escaped = false, dead = false;
  int revivals = 0;  // times the others brought it back in this round
  int down_steps = -1;  // down and waiting to be revived: steps left; -1 not counting
  // Told it stays dead (37 false): no revival for it any more, and its client
  // counts it as revived once (a virtual player's state says so too).
  bool out = false;
  bool results_sent = false;
  int results_seconds = 0;  // keep-alives heard on the results screen: a second of its frames each
  int ending_keepalives = 0;  // keep-alives heard since the match ended
  int alive_steps = 0;
  Tally tally;
  int bot_number = 0;  // virtual players: 1, 2, ...
  // A real player's place as its last state in the match gave it (heard: any yet).
  bool heard = false;
  int heard_x = 0, heard_y = 0;
  // A virtual player's own body in a match where virtual players fight.
  struct Body {
    bool placed = false;
    double x = 0, y = 0, xspd = 0, yspd = 0;
    int facing = 1;
    int hp = 100;
    int rings = 0;           // held, lost at a hit
    int hurt_steps = 0;      // no hit lands while above 0
    int knock_steps = 0;     // knocked back by a hit, shown hurt
    int knock_dir = 1;
    int attack_steps = 0;    // the killer's attack, shown
    int cooldown_steps = 0;  // the killer's wait for its next attack
  } body;
  // Broken rings it may still have relayed now, refilled with time.
  double ring_breaks = 0;
  int64_t ring_breaks_step = -1;
  // Left; taken out of the list at the next step, so that no walk over the list is
  // disturbed by a connection lost in the middle of it.
  bool gone = false;

  bool bot() const { return peer == 0; }
  bool survivor() const { return character >= 1 && character <= 6; }
};

struct SessionCounters {
  uint64_t forged = 0;        // named a player that is not there, or spoke for another
  uint64_t out_of_turn = 0;   // valid messages that the current phase has no use for
  uint64_t beyond_honest = 0; // broken rings beyond what a player's rings can give
  uint64_t rounds = 0, matches = 0;
};

class Session : public ITransportEvents {
 public:
  Session(const ServerOptions& options, Transport& transport, ServerLog& log, MessageRecord& record);

  // Creates the virtual players.
  void Start();
  // One step of the session's clock (60 per second).
  void Step();
  // Tells every client the server is going away.
  void Shutdown();

  Phase phase() const { return m_phase; }
  const SessionCounters& counters() const { return m_counters; }
  const std::vector<Player>& players() const { return m_players; }

  void OnJoin(PeerId peer) override;
  void OnMessage(PeerId peer, const quelnet::Message& message, const uint8_t* bytes, size_t size) override;
  void OnRefused(PeerId peer, quelnet::Channel channel, const uint8_t* bytes, size_t size, Refusal why,
                 quelnet::DecodeError error) override;
  void OnLeave(PeerId peer, const char* why) override;

 private:
  // ---- players ------------------------------------------------------------------
  Player* ByPeer(PeerId peer);
  Player* ByNid(uint16_t nid);
  uint16_t NewNid();
  void Remove(Player& p, const char* why);
  // Closes connections that have not identified within the deadline.
  void StepIdentityDeadline();
  // A full server's room for a newcomer from an address key (session.cpp tells
  // whom it closes). False when there is none.
  bool MakeRoom(const std::string& newcomer);
  // Connections of real players, identified or not.
  size_t Connected() const;
  void Purge();
  int CountReal(Player::Stage stage) const;
  // Real players who see the round: in it, or waiting for its results.
  int Audience() const { return CountReal(Player::Stage::Round) + CountReal(Player::Stage::Waiting); }

  // ---- sending --------------------------------------------------------------------
  // Encodes a server message; an encoding failure is a fault of this server, logged.
  bool Build(quelnet::Channel channel, uint8_t id, std::initializer_list<quelnet::Value> values, quelnet::Bytes& out);
  void SendTo(const Player& p, quelnet::Channel channel, std::span<const uint8_t> message);
  void Tell(const Player& p, uint8_t id, std::initializer_list<quelnet::Value> values);
  // To every real player in `stage` (other than `except`).
  void TellStage(Player::Stage stage, uint8_t id, std::initializer_list<quelnet::Value> values, const Player* except = nullptr);
  void SendStage(Player::Stage stage, quelnet::Channel channel, std::span<const uint8_t> message,
                 const Player* except = nullptr);
  void TellAdmitted(uint8_t id, std::initializer_list<quelnet::Value> values, const Player* except = nullptr);

  // ---- admission and lobby (session.cpp) -----------------------------------------
  void OnIdentity(Player& p, const quelnet::Message& m);
  void OnEnterLobby(Player& p);
  void OnLobbyMessage(Player& p, const quelnet::Message& m);
  void OnChat(Player& p, const quelnet::Message& m);
  void TellChance();
  // The round's players, to the waiting players (or to one of them).
  void TellWaitingRoster(const Player* only = nullptr);
  void SetPhase(Phase phase);

  // ---- faults ---------------------------------------------------------------------
  void StepFaults();
  bool FaultArmed(const Fault& f) const;
  void FireFault(const Fault& f);
  // Sends what the delay and bunch faults held that is due by this step.
  void ReleaseHeld();

  // ---- round (session_round.cpp) ---------------------------------------------------
  bool CanStartRound() const;
  void StepLobby();
  void StepCountdown();
  void StartRound();
  void StepVote();
  void OnVote(Player& p, const quelnet::Message& m);
  // Tells the round the votes of the players still in it.
  void TellTallies();
  void ChooseKiller();
  void EnterSelect();
  void StepSelect();
  void OnPick(Player& p, const quelnet::Message& m);
  void ConfirmPick(Player& p, bool tell_picker);
  // A free survivor for a player (a virtual one never gets the survivor kept for a
  // real player); -1 when none is left.
  int FreeSurvivor(bool bot);
  void StepLoading();
  void AbortRound(const char* why);
  void EndRound();

  // ---- match and results (session_match.cpp) --------------------------------------
  void StartMatch();
  void StepMatch();
  void OnMatchMessage(Player& p, const quelnet::Message& m, const uint8_t* bytes, size_t size);
  void Relay(Player& p, const quelnet::Message& m, const uint8_t* bytes, size_t size);
  void RelayState(Player& p, const uint8_t* bytes, size_t size);
  void PlaceRing(int spawner, bool red);
  void OnTakeRing(Player& p, const quelnet::Message& m);
  void OnEscape(Player& p);
  // A survivor's death or return to life, as its death report gives it.
  void SetDead(Player& p, bool dead);
  void OnStatistic(Player& p, const quelnet::Message& m);

  // ---- revivals (session_revival.cpp) ------------------------------------------------
  void OnReviveRequest(Player& p, const quelnet::Message& m);
  void StepRevivals();
  void StepDownTimers();
  void StartDownTimer(Player& p);
  // Tells a downed player it stays dead.
  void StaysDead(Player& p);
  void TellRevivalProgress(uint16_t downed, double progress);

  // ---- the tails projectile (session_projectile.cpp) ---------------------------------
  void OnFireProjectile(Player& p, const quelnet::Message& m);
  void OnProjectileBroke();
  void StepProjectile();

  // ---- stage objects players ask for (session_stage.cpp) -----------------------------
  // False when the message is none of them.
  bool OnStageMessage(Player& p, const quelnet::Message& m);
  // ---- stage objects only the server makes (session_stage_objects.cpp) ---------------
  // Per map: placed a few seconds into the match, then moved or renewed on a rhythm.
  void StartServerObjects();
  void StepServerObjects();
  // False when the message is no answer to them.
  bool OnServerObjectMessage(Player& p, const quelnet::Message& m);
  // ---- the exeller's clones (session_clones.cpp) -------------------------------------
  void OnPlaceClone(Player& p, const quelnet::Message& m);
  void OnUseClone(Player& p, const quelnet::Message& m);
  void SendPings();
  bool MatchOver(const char** why) const;
  void EndMatch(const char* why);
  void StepEnding();
  void StepResults();
  void AddResult(const Player& p, bool left);
  void SendResults(Player& p);

  // ---- virtual players (bots.cpp) --------------------------------------------------
  void AddBots();
  void BotsVote();
  void BotsPick();
  void BotsSendState();
  // Where a virtual player stands in this step of the match.
  struct BotPlace {
    int x = 0, y = 0, facing = 1;
    double xspd = 0, yspd = 0;
  };
  BotPlace BotPosition(const Player& b) const;
  // Where a passive virtual player stands, and where a fighting one makes for.
  BotPlace PassivePlace(const Player& b) const;

  // ---- virtual players in a fight (bots_fight.cpp) -------------------------------------
  bool BotsFight() const { return !m_options.bots_passive; }
  void StepBotsFight();
  void StepBotSurvivor(Player& b);
  void StepBotKiller(Player& k);
  // A real player's state: where it is; a real killer's attack hits the virtual
  // survivors it overlaps.
  void NoteState(Player& p, const quelnet::Message& m);
  // A killer's hit on a virtual survivor, as the survivor's own client takes it.
  void HurtBot(Player& b, Player& attacker, int damage, int direction);
  // Brought back by a revival.
  void BotRevived(Player& b);
  // The survivor in play nearest to (x, y) whose place is known, or null.
  Player* NearestSurvivor(double x, double y, bool real_first);
  bool KillerNear(const Player& b) const;
  void KeepToFootings(Player::Body& s) const;
  void BotPlacesClone();
  void SendHostileStage();
  void StepFlood();
  void BotsTakeRings();
  void BotsAtExit();
  void BotsSendPalettes();

  struct Ring {
    int spawner = 0;
    bool red = false;
    bool placed = false;  // by a player's ability: taken once, never respawned
  };
  struct ResultRecord {
    std::string nickname;
    int character = 0, record_type = 0;
    bool greyed = false;
    int alive_steps = 0;
    Tally tally;
  };
  struct FaultState {
    Fault fault;
    bool fired = false;
    int64_t armed_at = -1;  // session step at which its phase and audience were first there
  };

  const ServerOptions& m_options;
  Transport& m_transport;
  ServerLog& m_log;
  MessageRecord& m_record;
  std::mt19937 m_random;

  std::vector<Player> m_players;  // in order of arrival
  PlayerIds m_nids;
  Phase m_phase = Phase::Lobby;
  int64_t m_step = 0;        // steps since start
  int64_t m_phase_step = 0;  // steps since the phase began
  bool m_round_completed = false;
  bool m_unreliable_silenced = false;
  int64_t m_flood_left = 0;  // joins (and chat lines) of the flood fault still to send
  int64_t m_flood_sent = 0;

  // The round.
  int m_vote_maps[3] = {0, 1, 2};
  int m_map = 0;
  uint16_t m_killer = 0;
  int64_t m_all_picked_at = -1;
  int64_t m_all_voted_at = -1;     // the vote step at which everyone had voted (--wait-votes)
  int m_match_steps = 0;
  int m_clock = 0;
  int m_exit_step = -1;
  bool m_exit_open = false;
  std::map<uint16_t, Ring> m_rings;       // by ring id
  std::multimap<int64_t, int> m_respawns;  // step -> spawner
  uint16_t m_next_ring_id = 1;
  uint16_t m_next_clone_id = 1;
  std::map<uint16_t, uint16_t> m_clones;  // standing clones: id -> owner's nid
  std::set<uint16_t> m_egg_tracks, m_black_rings;  // placed and not yet sprung or taken
  uint16_t m_next_egg_track_id = 1, m_next_black_ring_id = 1;
  // RavineMist's ring eaters (by their one-byte id) and shards not yet taken.
  struct Eater {
    int x = 0, y = 0, dir = 1, home = 0;
  };
  std::map<uint16_t, Eater> m_eaters;
  uint16_t m_next_eater_id = 1;
  std::set<uint16_t> m_shards;
  int m_shards_taken = 0;
  int m_map_turn = 0;      // NotPerfect's quarter shown
  int m_smoke_area = -1;   // YouCantRun's smoking area, -1 for none
  int m_lantern = 0;       // the Weed zone's lit lantern, 0 for none
  // Where the last real player heard from in the match stands (--bots-beside);
  // x below 0 while none has been heard from.
  int m_beside_x = -1, m_beside_y = 0;
  // Where the real player has stood lately (no vertical speed): the virtual
  // players beside it stand only where it stood, so never over a pit or a drop.
  struct Footing {
    int x, y;
  };
  std::deque<Footing> m_footings;
  // Where the real player's first state of the match put it, and whether it has
  // left that place since.
  Footing m_spawned_at{-1, -1};
  bool m_left_spawn = false;
  // DarkTower's sisis hanging or falling, by id, and the step (from the first
  // appearance) each was placed.
  struct Sisi {
    int x = 0, y = 0;
    int64_t placed = 0;
  };
  std::map<uint8_t, Sisi> m_sisis;
  // Revivals under way, by the downed player's id.
  struct Revival {
    double progress = 0;
    int64_t last_asked = 0;       // session step of the last counted request
    std::set<uint16_t> asking;    // revivers heard since the last step
    std::set<uint16_t> revivers;  // everyone who took part
  };
  std::map<uint16_t, Revival> m_revivals;
  // The tails projectile in flight (one at a time).
  struct Projectile {
    bool flying = false;
    double x = 0, y = 0;
    int dir = 0;
    int64_t fired_step = 0;
  };
  Projectile m_projectile;
  int m_result_code = 0;
  std::vector<ResultRecord> m_results;

  std::vector<FaultState> m_faults;
  // Messages the delay and bunch faults hold, in the order they were sent, each
  // with the step it leaves at (never before one sent earlier).
  struct Held {
    int64_t due;
    PeerId peer;
    quelnet::Channel channel;
    quelnet::Bytes bytes;
  };
  std::deque<Held> m_held;
  int m_delay_steps = 0, m_bunch_steps = 0;
  quelnet::Bytes m_bot_state;  // kept, so the states of every step reuse its room
  SessionCounters m_counters;
};

}  // namespace matchserver
