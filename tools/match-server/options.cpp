/*
 * Turns the command line into a ServerOptions, or into one error line for the caller to print.
 * ParseServerOptions walks the arguments and reads each value through a few small lambdas, which
 * take the next argument and hand numbers to ParseNumber and ParseInt for the range check. A
 * --fault value has a grammar of its own, which ParseFault splits and checks. The result is built
 * in a local copy and handed over only when the whole line is good.
 */
#include "tools/match-server/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace matchserver {
namespace {

// Indexed by the value of Phase, both to print a phase and to read one, so the order has to follow
// the enum: "vote" is entry 2 and becomes Phase(2).
constexpr const char* kPhaseNames[] = {"lobby", "countdown", "vote", "select", "loading", "match", "ending", "results"};

// Accepts what strtod does, "1e2" included, as long as nothing follows the number and it lies in
// lo to hi, both ends allowed. On failure *out is left alone.
bool ParseNumber(const std::string& text, double lo, double hi, double* out) {
  if (text.empty()) return false;
  // strtod sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The finite test is what stops "nan": it compares false with both limits and would otherwise
  // pass the range check.
  if (errno != 0 || *end != 0 || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Goes through a double, so "2.0" and "1e3" count as whole numbers and "2.5" does not. The limits
// used here are at most 32 bits wide, which a double holds exactly.
bool ParseInt(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  double v;
  if (!ParseNumber(text, double(lo), double(hi), &v) || v != std::floor(v)) return false;
  *out = int64_t(v);
  return true;
}

bool ParsePhase(const std::string& text, Phase* out) {
  for (size_t i = 0; i < std::size(kPhaseNames); ++i)
    if (text == kPhaseNames[i]) {
      *out = Phase(i);
      return true;
    }
  return false;
}

// KIND[=ARG][@PHASE[+SECONDS]]
bool ParseFault(const std::string& text, Fault* out, std::string* error) {
  // With "hurt=50@match+2.5" the body is "hurt=50" and when is "match+2.5"; the body then splits
  // into kind "hurt" and argument "50".
  std::string body = text, when;
  // The last @ starts the phase, so an error text may hold one if a phase follows:
  // "error=a@b@vote" sends "a@b" in the vote, while "error=a@b" fails on the unknown phase "b".
  size_t at = text.rfind('@');
  if (at != std::string::npos) {
    body = text.substr(0, at);
    when = text.substr(at + 1);
  }
  std::string kind = body, arg;
  // The first = ends the kind, so an argument may itself contain one.
  size_t eq = body.find('=');
  if (eq != std::string::npos) {
    kind = body.substr(0, eq);
    arg = body.substr(eq + 1);
  }
  // A kind that sets a phase below gives only its default. The part after @ is read last and
  // replaces it; kinds that set none keep the default of Fault.
  Fault f;
  int64_t n = 0;
  if (kind == "error") {
    f.kind = Fault::Kind::Error;
    f.text = arg.empty() ? "server error" : arg;
  } else if (kind == "close") {
    // The comma makes this two steps in one return: the message is stored, then false is returned.
    // There is no default reason, as an empty argument is not a number.
    if (!ParseInt(arg, 2, 0xFFFFFFFE, &n)) return *error = "close needs a reason of 2 or more", false;
    f.kind = Fault::Kind::Close;
    f.number = n;
  } else if (kind == "refuse") {
    f.kind = Fault::Kind::Refuse;
  } else if (kind == "udp-silence") {
    f.kind = Fault::Kind::UdpSilence;
    f.phase = Phase::Match;
  } else if (kind == "redirect") {
    if (!ParseInt(arg.empty() ? "0" : arg, 0, 65535, &n)) return *error = "redirect needs a port", false;
    f.kind = Fault::Kind::Redirect;
    f.number = n;
  } else if (kind == "bot-leaves") {
    f.kind = Fault::Kind::BotLeaves;
    f.phase = Phase::Match;
  } else if (kind == "bot-clone") {
    f.kind = Fault::Kind::BotClone;
    f.phase = Phase::Match;
  } else if (kind == "hostile-stage") {
    f.kind = Fault::Kind::HostileStage;
    f.phase = Phase::Match;
  } else if (kind == "flood") {
    if (!ParseInt(arg, 1, 100000000, &n)) return *error = "flood needs a count of 1 or more", false;
    f.kind = Fault::Kind::Flood;
    f.number = n;
  } else if (kind == "hurt") {
    // A bare "hurt" means 100. Zero is allowed, and 255 is the most.
    if (!ParseInt(arg.empty() ? "100" : arg, 0, 255, &n)) return *error = "hurt needs a damage of 0 to 255", false;
    f.kind = Fault::Kind::Hurt;
    f.number = n;
    f.phase = Phase::Match;
  } else if (kind == "delay" || kind == "bunch") {
    // Both kinds take a time in milliseconds and have no default, so a bare "delay" is refused.
    // The message begins with whichever kind was given.
    if (!ParseInt(arg, 1, 60000, &n)) return *error = kind + " needs a time of 1 to 60000 milliseconds", false;
    f.kind = kind == "delay" ? Fault::Kind::Delay : Fault::Kind::Bunch;
    f.number = n;
    f.phase = Phase::Match;
  } else {
    return *error = "unknown fault \"" + kind + "\"", false;
  }
  // Nothing after the @, or no @ at all, keeps the kind's phase and a delay of zero.
  if (!when.empty()) {
    std::string phase = when, delay;
    size_t plus = when.find('+');
    if (plus != std::string::npos) {
      phase = when.substr(0, plus);
      delay = when.substr(plus + 1);
    }
    // The phase cannot be left out before a delay: "@+5" gives an empty phase name and is refused.
    // "@match+" is accepted and means no delay.
    if (!ParsePhase(phase, &f.phase)) return *error = "unknown phase \"" + phase + "\"", false;
    double s = 0;
    if (!delay.empty() && !ParseNumber(delay, 0, 86400, &s)) return *error = "bad delay \"" + delay + "\"", false;
    // Seconds become steps at 60 a second, rounded to the nearest: 2.5 gives 150, and 0.01 gives
    // 1.
    f.delay_steps = int(std::lround(s * 60));
  }
  *out = f;
  return true;
}

}  // namespace

// There is no range check, so the phase has to be one of the eight named above.
const char* PhaseName(Phase phase) { return kPhaseNames[size_t(phase)]; }

// The ranges and defaults in this text are written by hand. A change to a limit in
// ParseServerOptions or to a default in ServerOptions has to be repeated here.
const char* ServerUsage() {
  return "usage: orvolith-match-server [options]\n"
         "  --host ADDR            address to listen on (default 127.0.0.1; 0.0.0.0 for every interface)\n"
         "  --port N               stream and datagram port (default 8606; 0 picks a free one)\n"
         "  --no-udp               carry unreliable messages on the stream only\n"
         "  --log FILE             write the log there instead of standard output\n"
         "  --record FILE          write every received message there, one line each\n"
         "  --quiet                no log\n"
         "  --bots N               virtual players (0..6)\n"
         "  --min-players N        connected players needed to start a round (default 1)\n"
         "  --max-players N        players in a round, virtual ones included (2..7, default 7)\n"
         "  --wait-ready           start only when every connected player is ready\n"
         "  --skip-vote            go from the lobby straight to character select\n"
         "  --wait-votes           end the vote a second after everyone in the round has voted\n"
         "  --countdown S --vote S --select S --load-timeout S --match S --exit S\n"
         "  --end-pause S --results S --ring-respawn S   phase lengths in seconds\n"
         "  --down S               a downed survivor's time to be revived (default 30)\n"
         "  --rings N              rings placed at the start of a match (default 12)\n"
         "  --killer random|client|bot\n"
         "  --client-survivor N    the survivor (1..6) a real player who picks none gets; virtual\n"
         "                         players leave it free\n"
         "  --client-killer-kind N the killer kind (0..3) a real killer who picks none gets\n"
         "  --bot-killer-kind N    the killer kind (0..3) a virtual killer picks (default: random)\n"
         "  --map N                the map every vote ends with (0..20)\n"
         "  --vote-maps A,B,C      the three maps offered\n"
         "  --end auto|killer|survivors|single     how a match ends\n"
         "  --counted auto|yes|no  whether a match counts\n"
         "  --bots-at-exit stay|escape|die   what the virtual survivors do when the exit opens\n"
         "  --bots-beside          virtual players walk to and fro beside the real player last heard\n"
         "                         from in a match, so that player sees them (pictures)\n"
         "  --bots-passive         virtual players only move about: no hit lands on them and the\n"
         "                         virtual killer attacks nobody (by default a virtual survivor is\n"
         "                         hurt, goes down and dies as a player does, and a virtual killer\n"
         "                         walks to the nearest survivor and attacks it, at most once\n"
         "                         every 5 seconds)\n"
         "  --bots-take-rings S    each virtual survivor takes a standing ring every S seconds of a\n"
         "                         match (default 0: none)\n"
         "  --seed N               random seed (default: from the clock)\n"
         "  --rate N --burst N     messages and pings per second kept per connection, and the\n"
         "                         burst (default 400 and 800)\n"
         "  --max-queue BYTES      unsent bytes before a connection counts as stalled (default 524288)\n"
         "  --idle-timeout S       close connections that neither send a message nor answer a ping\n"
         "                         for this long (default 30)\n"
         "  --identify-timeout S   close connections that have not identified after this long\n"
         "                         (default 20)\n"
         "  --identify-full S      ... while the server is full (default 3)\n"
         "  --frame-timeout S      close connections that leave a frame unfinished this long\n"
         "                         (default 15)\n"
         "  --max-connections N    connected players, identified or not (default 64)\n"
         "  --max-per-address N    connections from one address, or one IPv6 /64 (default 6)\n"
         "  --lobby-idle S         a full server admits a new connection by closing, outside a\n"
         "                         running round, one that has not identified, else a player of\n"
         "                         an address holding more than its share of the places (they\n"
         "                         over the addresses connected), else a player who has sent\n"
         "                         nothing this long (answering pings does not count); of the\n"
         "                         address holding the most connections first (default 60)\n"
         "  --fault SPEC           KIND[=ARG][@PHASE[+SECONDS]], repeatable; kinds: error=TEXT,\n"
         "                         close=REASON, refuse, udp-silence, redirect=PORT, bot-leaves,\n"
         "                         bot-clone (the virtual exeller places a clone where it stands),\n"
         "                         hostile-stage (lava columns, platforms, tower balls and snowballs at\n"
         "                         places that are no number or far beyond the room, lanterns that\n"
         "                         are not there, 400 broken rings at once), flood=COUNT (COUNT\n"
         "                         joins of players that are not there, with 200-byte names, and as\n"
         "                         many chat lines, fifty a step), hurt[=DAMAGE] (every real\n"
         "                         survivor loses that much health, 100 by default), delay=MS\n"
         "                         (from then on every message to the real players leaves MS\n"
         "                         milliseconds late, in order), bunch=MS (from then on messages to\n"
         "                         the real players are held and leave together every MS\n"
         "                         milliseconds); both start in the match unless told otherwise\n"
         "                         and last to the server's end;\n"
         "                         phases: lobby countdown vote select loading match ending results\n";
}

// Returns false with *error set at the first bad option. It returns true for --help as well, with
// *out untouched, so the caller has to look at *help before it uses the options.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions* out, std::string* error, bool* help) {
  // Filled in place of *out, so a mistake late in the line does not leave the caller with half of
  // the options applied.
  ServerOptions o;
  *help = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like: "--log --quiet" logs to a file named
    // "--quiet". Moving i on keeps the loop from reading the value as an option.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return *error = a + " needs a value", false;
      *v = argv[++i];
      return true;
    };
    // Fractions are fine, and the most is 86400, one day.
    auto seconds = [&](double* s) {
      std::string v;
      if (!value(&v)) return false;
      if (!ParseNumber(v, 0, 86400, s)) return *error = a + ": bad number of seconds \"" + v + "\"", false;
      return true;
    };
    // For limits that must leave some time: 0.5 passes, 0 does not.
    auto deadline = [&](double* s) {
      if (!seconds(s)) return false;
      if (*s <= 0) return *error = a + ": a deadline must be longer than 0 seconds", false;
      return true;
    };
    // Leaves *n alone on failure, and the message names the range, so the limits passed in are
    // also what the user reads.
    auto integer = [&](int64_t lo, int64_t hi, int64_t* n) {
      std::string v;
      if (!value(&v)) return false;
      if (!ParseInt(v, lo, hi, n))
        return *error = a + ": \"" + v + "\" is not a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi), false;
      return true;
    };
    // Fresh for each argument. After a failed integer() the assignment behind the comma still runs
    // and stores this 0, which does not matter because o is then dropped.
    int64_t n = 0;
    std::string v;
    bool ok = true;
    // Help wins over whatever comes after it, but not over an earlier mistake: "--help --port x"
    // prints the usage, "--port x --help" fails.
    if (a == "--help" || a == "-h") {
      *help = true;
      return true;
    } else if (a == "--host") {
      ok = value(&o.host);
    } else if (a == "--port") {
      ok = integer(0, 65535, &n), o.port = uint16_t(n);
    } else if (a == "--no-udp") {
      o.datagrams = false;
    } else if (a == "--log") {
      ok = value(&o.log_path);
    } else if (a == "--record") {
      ok = value(&o.record_path);
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--bots") {
      ok = integer(0, 6, &n), o.bots = int(n);
    } else if (a == "--min-players") {
      ok = integer(0, 7, &n), o.min_players = int(n);
    } else if (a == "--max-players") {
      ok = integer(2, 7, &n), o.max_players = int(n);
    } else if (a == "--wait-ready") {
      o.wait_ready = true;
    } else if (a == "--skip-vote") {
      o.skip_vote = true;
    } else if (a == "--bots-beside") {
      o.bots_beside = true;
    } else if (a == "--bots-passive") {
      o.bots_passive = true;
    } else if (a == "--wait-votes") {
      o.wait_votes = true;
    } else if (a == "--countdown") {
      ok = seconds(&o.countdown_s);
    } else if (a == "--vote") {
      ok = seconds(&o.vote_s);
    } else if (a == "--select") {
      ok = seconds(&o.select_s);
    } else if (a == "--load-timeout") {
      ok = seconds(&o.load_timeout_s);
    } else if (a == "--match") {
      ok = seconds(&o.match_s);
    } else if (a == "--exit") {
      ok = seconds(&o.exit_s);
    } else if (a == "--end-pause") {
      ok = seconds(&o.end_pause_s);
    } else if (a == "--down") {
      ok = seconds(&o.down_s);
    } else if (a == "--results") {
      ok = seconds(&o.results_s);
    } else if (a == "--ring-respawn") {
      ok = seconds(&o.ring_respawn_s);
    } else if (a == "--bots-take-rings") {
      ok = seconds(&o.bots_take_rings_s);
    } else if (a == "--rings") {
      ok = integer(0, 255, &n), o.rings = int(n);
    } else if (a == "--killer") {
      ok = value(&v);
      // Each branch tests ok first, so that a missing value keeps its own message and is not
      // reported as a wrong word. In the last branch the parentheses make ok take the false after
      // the comma.
      if (ok && v == "random") o.killer = ServerOptions::KillerChoice::Random;
      else if (ok && v == "client") o.killer = ServerOptions::KillerChoice::Client;
      else if (ok && v == "bot") o.killer = ServerOptions::KillerChoice::Bot;
      else if (ok) ok = (*error = "--killer: random, client or bot", false);
    } else if (a == "--client-survivor") {
      ok = integer(1, 6, &n), o.client_survivor = int(n);
    } else if (a == "--client-killer-kind") {
      ok = integer(0, 3, &n), o.client_killer_kind = int(n);
    } else if (a == "--bot-killer-kind") {
      ok = integer(0, 3, &n), o.bot_killer_kind = int(n);
    } else if (a == "--map") {
      ok = integer(0, 20, &n), o.map = int(n);
    } else if (a == "--vote-maps") {
      ok = value(&v);
      // The list given replaces the default, or that of an earlier --vote-maps, and does not add
      // to it.
      o.vote_maps.clear();
      size_t start = 0;
      while (ok) {
        size_t comma = v.find(',', start);
        int64_t m = 0;
        // For "3,7,12" the pieces start at 0, 2 and 4. At the last one comma is npos, and substr
        // stops at the end of the string. An empty piece, as in "3,,7", is not a number and fails.
        if (!ParseInt(v.substr(start, comma - start), 0, 20, &m)) ok = (*error = "--vote-maps: three maps 0..20", false);
        else o.vote_maps.push_back(int(m));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // The loop takes any number of pieces, so the count is checked here. Duplicates pass:
      // "4,4,4" is three maps.
      if (ok && o.vote_maps.size() != 3) ok = (*error = "--vote-maps: three maps 0..20", false);
    } else if (a == "--end") {
      ok = value(&v);
      if (ok && v == "auto") o.end = ServerOptions::EndChoice::Auto;
      else if (ok && v == "killer") o.end = ServerOptions::EndChoice::KillerWin;
      else if (ok && v == "survivors") o.end = ServerOptions::EndChoice::Survivors;
      else if (ok && v == "single") o.end = ServerOptions::EndChoice::SingleScreen;
      else if (ok) ok = (*error = "--end: auto, killer, survivors or single", false);
    } else if (a == "--bots-at-exit") {
      ok = value(&v);
      if (ok && v == "stay") o.bots_at_exit = ServerOptions::BotsAtExit::Stay;
      else if (ok && v == "escape") o.bots_at_exit = ServerOptions::BotsAtExit::Escape;
      else if (ok && v == "die") o.bots_at_exit = ServerOptions::BotsAtExit::Die;
      else if (ok) ok = (*error = "--bots-at-exit: stay, escape or die", false);
    } else if (a == "--counted") {
      ok = value(&v);
      if (ok && v == "auto") o.counted = ServerOptions::Counted::Auto;
      else if (ok && v == "yes") o.counted = ServerOptions::Counted::Yes;
      else if (ok && v == "no") o.counted = ServerOptions::Counted::No;
      else if (ok) ok = (*error = "--counted: auto, yes or no", false);
    } else if (a == "--seed") {
      ok = integer(0, 0xFFFFFFFF, &n), o.seed = uint32_t(n);
    } else if (a == "--rate") {
      ok = integer(1, 100000, &n), o.rate_per_s = int(n);
    } else if (a == "--burst") {
      ok = integer(1, 100000, &n), o.rate_burst = int(n);
    } else if (a == "--max-queue") {
      ok = integer(4096, int64_t(1) << 30, &n), o.max_queue_bytes = size_t(n);
    } else if (a == "--idle-timeout") {
      // Zero is accepted here, unlike for the four options below that go through deadline().
      ok = seconds(&o.idle_timeout_s);
    } else if (a == "--identify-timeout") {
      ok = deadline(&o.identify_timeout_s);
    } else if (a == "--identify-full") {
      ok = deadline(&o.identify_full_s);
    } else if (a == "--frame-timeout") {
      ok = deadline(&o.frame_timeout_s);
    } else if (a == "--max-connections") {
      ok = integer(1, 4096, &n), o.max_connections = int(n);
    } else if (a == "--max-per-address") {
      ok = integer(1, 4096, &n), o.max_per_address = int(n);
    } else if (a == "--lobby-idle") {
      ok = deadline(&o.lobby_idle_s);
    } else if (a == "--fault") {
      Fault f;
      // ParseFault runs only if there was a value. Otherwise the error already reads "--fault
      // needs a value".
      ok = value(&v) && ParseFault(v, &f, error);
      // Faults are kept in the order given. ParseFault's messages do not name the option, so the
      // prefix is added to them: "hurt=300" gives "--fault hurt=300: hurt needs a damage of 0 to
      // 255". The test for "--fault" at the start spares the missing-value message, which names it
      // already.
      if (ok) o.faults.push_back(f);
      else if (error->rfind("--fault", 0) != 0) *error = "--fault " + v + ": " + *error;
    } else {
      *error = "unknown option \"" + a + "\"";
      return false;
    }
    // By now the failing branch has filled *error, so nothing is added here.
    if (!ok) return false;
  }
  // Checked after the loop because the two options may come in either order. One place is kept for
  // a real player: 6 bots fit under a maximum of 7, but not under 6.
  if (o.bots + 1 > o.max_players) return *error = "--bots leaves no room for a player under --max-players", false;
  *out = o;
  return true;
}

}  // namespace matchserver
