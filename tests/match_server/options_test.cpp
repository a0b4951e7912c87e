// The server's command line: values, ranges and fault specifications.
#include <gtest/gtest.h>

#include <functional>

#include "tools/match-server/options.h"

namespace {

using matchserver::Fault;
using matchserver::Phase;
using matchserver::ServerOptions;

// Runs the parser as main would: `args` holds only the options, and the program name goes in front
// as argv[0], so an empty list still gives an argc of 1. The count passed along is what bounds the
// array, since no null pointer follows the last argument. `args` is taken by value, so the
// insertion leaves the caller's table alone; the help flag is dropped.
bool Parse(std::vector<const char*> args, ServerOptions* o, std::string* error) {
  args.insert(args.begin(), "orvolith-match-server");
  bool help = false;
  return matchserver::ParseServerOptions(int(args.size()), args.data(), o, error, &help);
}

// One command line mixes options that take a value with bare switches such as --no-udp and repeats
// --fault, so a switch that swallowed the argument after it, or a fault that replaced an earlier
// one, would show up in the fields below.
TEST(MatchServerOptions, ReadsValuesAndFaults) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--host", "0.0.0.0", "--port", "9000", "--no-udp", "--bots", "3", "--match", "90.5", "--down", "12",
                     "--vote-maps", "1,2,3", "--killer", "client", "--client-survivor", "4", "--client-killer-kind", "2",
                     "--bot-killer-kind", "3", "--bots-at-exit", "die", "--bots-take-rings", "2.5",
                     "--fault", "error=full house@vote+1.5",
                     "--fault", "close=6", "--fault", "udp-silence", "--fault", "redirect=7000@lobby",
                     "--fault", "bot-clone@match+2", "--fault", "flood=100000", "--fault", "hurt=60@match+3",
                     "--fault", "hurt", "--fault", "delay=2500@ending+1", "--fault", "bunch=400", "--bots-passive"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.host, "0.0.0.0");
  EXPECT_EQ(o.port, 9000);
  // --no-udp is a negative switch: it clears a field rather than setting one.
  EXPECT_FALSE(o.datagrams);
  EXPECT_EQ(o.bots, 3);
  EXPECT_DOUBLE_EQ(o.match_s, 90.5);
  EXPECT_DOUBLE_EQ(o.down_s, 12);
  EXPECT_EQ(o.vote_maps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(o.killer, ServerOptions::KillerChoice::Client);
  EXPECT_EQ(o.client_survivor, 4);
  EXPECT_EQ(o.client_killer_kind, 2);
  EXPECT_EQ(o.bot_killer_kind, 3);
  EXPECT_DOUBLE_EQ(o.bots_take_rings_s, 2.5);
  EXPECT_EQ(o.bots_at_exit, ServerOptions::BotsAtExit::Die);
  EXPECT_TRUE(o.bots_passive);
  // The faults stay in command-line order, which the indexes below rely on. This has to be an
  // ASSERT: with fewer than ten entries those indexes would read past the end of the vector.
  ASSERT_EQ(o.faults.size(), 10u);
  EXPECT_EQ(o.faults[0].kind, Fault::Kind::Error);
  EXPECT_EQ(o.faults[0].text, "full house");
  EXPECT_EQ(o.faults[0].phase, Phase::Vote);
  // The offset after '+' is given in seconds and stored in steps, 60 to the second: vote+1.5
  // becomes 1.5 * 60 = 90, and match+2 further down becomes 120.
  EXPECT_EQ(o.faults[0].delay_steps, 90);
  EXPECT_EQ(o.faults[1].number, 6);
  // "close=6" names no phase. The default depends on the kind of fault: close and flood fall back
  // to the lobby, while udp-silence, hurt and bunch fall back to the match.
  EXPECT_EQ(o.faults[1].phase, Phase::Lobby);
  EXPECT_EQ(o.faults[2].phase, Phase::Match);  // silence belongs to a match unless told otherwise
  EXPECT_EQ(o.faults[3].number, 7000);
  EXPECT_EQ(o.faults[4].kind, Fault::Kind::BotClone);
  EXPECT_EQ(o.faults[4].phase, Phase::Match);
  EXPECT_EQ(o.faults[4].delay_steps, 120);
  EXPECT_EQ(o.faults[5].kind, Fault::Kind::Flood);
  EXPECT_EQ(o.faults[5].number, 100000);
  EXPECT_EQ(o.faults[5].phase, Phase::Lobby);
  EXPECT_EQ(o.faults[6].kind, Fault::Kind::Hurt);
  EXPECT_EQ(o.faults[6].number, 60);
  EXPECT_EQ(o.faults[6].delay_steps, 180);
  EXPECT_EQ(o.faults[7].number, 100);  // the whole of a survivor's health unless told otherwise
  EXPECT_EQ(o.faults[7].phase, Phase::Match);
  EXPECT_EQ(o.faults[8].kind, Fault::Kind::Delay);
  EXPECT_EQ(o.faults[8].number, 2500);
  EXPECT_EQ(o.faults[8].phase, Phase::Ending);
  EXPECT_EQ(o.faults[8].delay_steps, 60);
  EXPECT_EQ(o.faults[9].kind, Fault::Kind::Bunch);
  EXPECT_EQ(o.faults[9].number, 400);
  EXPECT_EQ(o.faults[9].phase, Phase::Match);  // from the match on unless told otherwise
}

// Every limit and deadline is set from the command line and listed by --help; by
// default it leaves room for a slow client on a slow machine (seconds of stall while
// the game loads a room, a household behind one address).
TEST(MatchServerOptions, LimitsAndDeadlinesAreOptions) {
  struct Case {
    const char* option;
    const char* value;
    // Returns double whatever the type of the field, so that seconds, counts and bytes all go
    // through the same comparisons.
    std::function<double(const ServerOptions&)> field;
    // A floor, not the exact default: a default may be raised without touching this table, but
    // lowering it past this number fails the test.
    double least_default;
  };
  const std::vector<Case> cases = {
      {"--idle-timeout", "2.5", [](const ServerOptions& o) { return o.idle_timeout_s; }, 15},
      {"--identify-timeout", "2.5", [](const ServerOptions& o) { return o.identify_timeout_s; }, 10},
      {"--frame-timeout", "2.5", [](const ServerOptions& o) { return o.frame_timeout_s; }, 10},
      {"--max-connections", "5", [](const ServerOptions& o) { return o.max_connections; }, 16},
      {"--max-per-address", "5", [](const ServerOptions& o) { return o.max_per_address; }, 4},
      {"--lobby-idle", "2.5", [](const ServerOptions& o) { return o.lobby_idle_s; }, 60},
      {"--rate", "5", [](const ServerOptions& o) { return o.rate_per_s; }, 120},
      {"--max-queue", "5000", [](const ServerOptions& o) { return double(o.max_queue_bytes); }, 64 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Two fresh objects for each case: one shows the untouched defaults, the other the effect of
    // this option alone, with nothing carried over from the case before.
    ServerOptions defaults, set;
    std::string error;
    ASSERT_TRUE(Parse({}, &defaults, &error));
    ASSERT_TRUE(Parse({c.option, c.value}, &set, &error)) << error;
    EXPECT_GE(c.field(defaults), c.least_default);
    EXPECT_DOUBLE_EQ(c.field(set), std::stod(c.value));
    // The two spaces before and the one after make this match an entry of the usage text rather
    // than a mention inside a sentence or a longer option with the same beginning. The layout of
    // that text is therefore part of what is checked.
    EXPECT_NE(std::string(matchserver::ServerUsage()).find(std::string("  ") + c.option + " "), std::string::npos);
  }
}

// A refusal must return false and also give exactly the listed message, so rewording an error in
// the parser means changing its row here too.
TEST(MatchServerOptions, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  // Many rows sit just outside a range: 7 bots where 6 is the most, map 21 after 20, damage 256
  // after 255. In others the value is fine by itself: 6 bots are allowed, but not with
  // --max-players 6. "nan" has its own row because it compares false with everything, so a plain
  // test for less than zero would let it through. A deadline of 0 and one of -2 fail with
  // different messages: 0 is a valid number of seconds but too short, -2 is no valid number of
  // seconds at all.
  const std::vector<Case> cases = {
      {{"--port", "70000"}, "--port: \"70000\" is not a whole number from 0 to 65535"},
      {{"--port"}, "--port needs a value"},
      {{"--bots", "7"}, "--bots: \"7\" is not a whole number from 0 to 6"},
      {{"--bots", "6", "--max-players", "6"}, "--bots leaves no room for a player under --max-players"},
      {{"--match", "-1"}, "--match: bad number of seconds \"-1\""},
      {{"--match", "nan"}, "--match: bad number of seconds \"nan\""},
      {{"--vote-maps", "1,2"}, "--vote-maps: three maps 0..20"},
      {{"--vote-maps", "1,2,21"}, "--vote-maps: three maps 0..20"},
      {{"--killer", "everyone"}, "--killer: random, client or bot"},
      {{"--bots-at-exit", "fly"}, "--bots-at-exit: stay, escape or die"},
      {{"--client-survivor", "0"}, "--client-survivor: \"0\" is not a whole number from 1 to 6"},
      {{"--client-survivor", "7"}, "--client-survivor: \"7\" is not a whole number from 1 to 6"},
      {{"--client-killer-kind", "4"}, "--client-killer-kind: \"4\" is not a whole number from 0 to 3"},
      {{"--bot-killer-kind", "-1"}, "--bot-killer-kind: \"-1\" is not a whole number from 0 to 3"},
      {{"--fault", "explode"}, "--fault explode: unknown fault \"explode\""},
      {{"--fault", "flood"}, "--fault flood: flood needs a count of 1 or more"},
      {{"--fault", "close=1"}, "--fault close=1: close needs a reason of 2 or more"},
      {{"--fault", "hurt=256"}, "--fault hurt=256: hurt needs a damage of 0 to 255"},
      {{"--fault", "delay"}, "--fault delay: delay needs a time of 1 to 60000 milliseconds"},
      {{"--fault", "bunch=0"}, "--fault bunch=0: bunch needs a time of 1 to 60000 milliseconds"},
      {{"--fault", "error=x@nowhere"}, "--fault error=x@nowhere: unknown phase \"nowhere\""},
      {{"--identify-timeout", "0"}, "--identify-timeout: a deadline must be longer than 0 seconds"},
      {{"--frame-timeout", "-2"}, "--frame-timeout: bad number of seconds \"-2\""},
      {{"--max-per-address", "0"}, "--max-per-address: \"0\" is not a whole number from 1 to 4096"},
      {{"--lobby-idle", "0"}, "--lobby-idle: a deadline must be longer than 0 seconds"},
      {{"--frobnicate"}, "unknown option \"--frobnicate\""},
  };
  for (const Case& c : cases) {
    ServerOptions o;
    // Starts empty for each case, so a refusal that sets no message cannot pass on text left by
    // the previous row.
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
