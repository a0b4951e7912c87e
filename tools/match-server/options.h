// Command-line options of the match server: where it listens, how long each phase
// lasts, the virtual players, the choices a scenario fixes, and injected faults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace matchserver {

// The phases a session goes through; faults name the one they fire in.
enum class Phase : uint8_t { Lobby, Countdown, Vote, Select, Loading, Match, Ending, Results };
const char* PhaseName(Phase phase);

struct Fault {
  enum class Kind : uint8_t {
    Error,       // message 4 with a text to every admitted player
    Close,       // close every connection with a reason
    Refuse,      // refuse admission until a round has ended
    UdpSilence,  // no unreliable messages to players any more
    Redirect,    // message 21 with a port (0: this server's)
    BotLeaves,   // one virtual player leaves
    BotClone,    // the virtual killer, an exeller, places a clone where it stands
    HostileStage,  // stage messages no honest server sends: heights and phases that are
                   // no number, lanterns that do not exist, a flood of broken rings
    Flood,         // player joins of players that are not there, with long names, and
                   // chat lines, far more than a session holds, fifty a step
    Hurt,          // message 41 with a damage to every real survivor in the round
    Delay,         // from then on every message to the real players leaves this many
                   // milliseconds late, in order (a slow network, or a busy machine)
    Bunch,         // from then on messages to the real players are held and leave
                   // together once every this many milliseconds
  };
  Kind kind;
  std::string text;      // Error
  int64_t number = 0;    // Close reason, Redirect port, Flood count, Hurt damage, Delay and Bunch ms
  Phase phase = Phase::Lobby;
  int delay_steps = 0;   // steps after the phase began
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  uint16_t port = 8606;              // 0: any free port (printed when listening)
  bool datagrams = true;             // offer the unreliable channel over UDP (same port number)
  std::string log_path;              // empty: standard output
  std::string record_path;           // every received message, one line each
  bool quiet = false;                // no log at all (benchmarks)

  int bots = 0;
  int min_players = 1;               // connected players needed to start a round
  int max_players = 7;               // one killer and six survivors
  bool wait_ready = false;           // start only when every connected player is ready
  bool skip_vote = false;            // go from the lobby straight to character select
  bool wait_votes = false;           // end the vote a second after everyone in the round has voted
  bool bots_beside = false;          // virtual players walk beside the last real player heard from
  // Virtual players that only move about: no hit lands on them and none attacks
  // (otherwise they fight as the game's own players do: bots_fight.cpp).
  bool bots_passive = false;

  double countdown_s = 5, vote_s = 20, select_s = 30, load_timeout_s = 15;
  double match_s = 180, exit_s = 60, end_pause_s = 3, results_s = 10;
  double down_s = 30;                // a downed survivor's time to be revived
  int rings = 12;
  double ring_respawn_s = 10;

  enum class KillerChoice : uint8_t { Random, Client, Bot } killer = KillerChoice::Random;
  // What a real player who picks nothing gets: survivor 1..6 (0: any free one) or
  // killer kind 0..3 (-1: a random one). Virtual players leave that survivor free.
  int client_survivor = 0;
  int client_killer_kind = -1;
  int bot_killer_kind = -1;          // the kind 0..3 a virtual killer picks (-1: a random one)
  int map = -1;                      // fixed outcome of the vote; -1: the most voted
  std::vector<int> vote_maps;        // the three candidates; empty: drawn at random
  enum class EndChoice : uint8_t { Auto, KillerWin, Survivors, SingleScreen } end = EndChoice::Auto;
  enum class Counted : uint8_t { Auto, Yes, No } counted = Counted::Auto;
  // What the virtual survivors do once the exit ring opens: stay in play, escape
  // through it, or die (so a match can end with either side's win by itself).
  enum class BotsAtExit : uint8_t { Stay, Escape, Die } bots_at_exit = BotsAtExit::Stay;
  // Every this many seconds of a match each virtual survivor takes a standing
  // ring, as a player running into it would (0: they take none).
  double bots_take_rings_s = 0;
  uint32_t seed = 0;                 // 0: from the clock

  // Limits on each connection. The deadlines leave a slow client on a slow machine
  // (seconds of stall while the game loads a room) well inside them.
  int rate_per_s = 400;              // messages and pings per second kept; more are dropped
  int rate_burst = 800;
  size_t max_queue_bytes = 512 * 1024;  // unsent bytes before a connection counts as stalled
  double idle_timeout_s = 30;        // nothing heard (a message, or an answer to a ping) this long
  double identify_timeout_s = 20;    // from connecting to the identity message ...
  double identify_full_s = 3;        // ... while the server is full
  double frame_timeout_s = 15;       // from the first byte of a frame to its last
  // Limits on connections.
  int max_connections = 64;          // connected players, identified or not
  // Connections from one address (an IPv6 /64): few enough that eight addresses
  // cannot hold every place, enough for a match's players behind one address.
  int max_per_address = 6;
  // A full server admits another connection by closing, outside a running round:
  // a connection that has not identified; else a player of an address holding
  // more than its share of the places (they over the addresses connected); else
  // a player idle this long (no message sent; answering pings is not enough).
  // Of the address holding the most connections first, among those the one that
  // came or spoke first.
  double lobby_idle_s = 60;
  double ping_interval_s = 1;

  std::vector<Fault> faults;
};

// Fills `out` from the arguments (argv[0] is skipped). False with a message naming
// the argument at fault; `help` is set for --help.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* out, std::string* error, bool* help);
const char* ServerUsage();

}  // namespace matchserver
