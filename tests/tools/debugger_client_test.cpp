// The debugger client against the runner: a small game built with line
// tables runs in the real runner, which waits for the debugger; the client
// sets a breakpoint on a script line, steps into a script function, over its
// lines and out again, reads a local, an instance variable, a struct and a
// ds_map, evaluates a watch, writes into the map and lets the game run on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "runner_process.h"
#include "support/free_port.h"
#include "support/temp_dir.h"
#include "tools/builder/builder.h"
#include "runtime/debug/debugger_token.h"
#include "tools/debugger/debugger.h"

namespace {

using orvdbg::Value;
using toolstest::HaveDisplay;
using toolstest::Runner;

int FreePort() { return testsupport::FreeLoopbackPort(); }

std::string Num(double v) { return "push.d " + std::to_string(v) + "\nconv.d.v\n"; }

// obj_probe: its create event sets hits to 7 and fills a ds_map; every step
// adds count + 2 to hits through the script function probe_add.
void Probe(orvbuild::GameFileBuilder& b) {
  const int create = b.add_bytecode("probe_create", ".line 1\n" + Num(7) + "pop.v.v self.hits\n"
                                                    ".line 2\ncall.i ds_map_create 0\npop.v.v self.inventory\n"
                                                    ".line 3\n" + Num(12) + "push.s \"gold\"\nconv.s.v\n"
                                                    "push.v self.inventory\ncall.i ds_map_add 3\npopz.v\n"
                                                    ".line 4\nexit.e\n");
  const int add = b.add_bytecode("probe_add", ".args 2\n.line 20\npush.v arg.argument0\npush.v arg.argument1\n"
                                              "add.v.v\n.line 21\nret.v\n");
  const int step = b.add_bytecode(
      "probe_step", ".locals 3\n.line 10\n" + Num(3) + "pop.v.v local.count\n"
                    ".line 11\npush.s \"{\\\"x\\\":4,\\\"y\\\":5}\"\nconv.s.v\ncall.i json_parse 1\npop.v.v local.point\n"
                    ".line 12\n" + Num(2) + "push.v local.count\ncall.i probe_add 2\npop.v.v local.total\n"
                    ".line 13\npush.v self.hits\npush.v local.total\nadd.v.v\npop.v.v self.hits\n"
                    ".line 14\nexit.e\n");
  b.add_script(0, "probe_add", add);
  b.add_object(0, "obj_probe").on(gamedata::EV_CREATE, 0, create).on(gamedata::EV_STEP, 0, step);
  b.add_room(0, "room_probe", 64, 64).place(0, 8, 8);
}

// The data file and its side file with the line tables, in a directory.
std::string WriteGame(const std::string& dir, int port) {
  orvbuild::GameFileBuilder b;
  b.header().project = "DebuggerProbe";
  b.header().debugger_port = uint32_t(port);
  Probe(b);
  const orvbuild::BuildOutput out = b.build_all();
  EXPECT_FALSE(out.debug_side_file.empty());
  const std::string game = dir + "/probe.orv";
  std::ofstream(game, std::ios::binary).write(reinterpret_cast<const char*>(out.data.data()), std::streamsize(out.data.size()));
  std::ofstream(dir + "/probe.qkdebug", std::ios::binary)
      .write(reinterpret_cast<const char*>(out.debug_side_file.data()), std::streamsize(out.debug_side_file.size()));
  return game;
}

// A ds_map handle as the game holds it: a reference or a number.
int32_t MapIndex(const Value& v) { return v.kind == 15 ? int32_t(uint32_t(v.reference)) : int32_t(v.number); }

TEST(DebuggerClient, DebugsAScriptOfARunningGame) {
  if (!HaveDisplay()) GTEST_SKIP() << "the runner needs a display (scripts/test-env)";
  TempDir dir("orv_debugger");
  ASSERT_FALSE(dir.Path().empty());
  Runner runner(WriteGame(dir.Path(), FreePort()), {"-headless", "-waitfordebugger"});
  const int port = runner.DebuggerPort();
  ASSERT_GT(port, 0) << runner.Output();

  orvdbg::Debugger d;
  ASSERT_TRUE(d.Attach("127.0.0.1", port)) << d.Error() << "\n" << runner.Output();
  ASSERT_NE(d.Info().Unit("probe_step"), nullptr);
  ASSERT_TRUE(d.SetBreakpoint("probe_step", 12)) << d.Error();
  EXPECT_FALSE(d.SetBreakpoint("probe_step", 99));  // no code on that line
  ASSERT_TRUE(d.Resume());

  auto stopAt = [&](const std::string& unit, int32_t line) {
    const auto stop = d.WaitForStop();
    ASSERT_TRUE(stop.has_value()) << d.Error() << "\n" << runner.Output();
    EXPECT_EQ(stop->where.unit, unit);
    EXPECT_EQ(stop->where.line, line);
  };
  stopAt("probe_step", 12);
  const orvdbg::Stop first = d.LastStop();
  EXPECT_EQ(first.locals.at("count").number, 3);
  EXPECT_EQ(first.selfVariables.at("hits").number, 7);

  // The struct a local holds, and the ds_map an instance variable names.
  ASSERT_TRUE(first.locals.at("point").IsStruct());
  const auto point = d.Struct(first.locals.at("point").reference);
  ASSERT_TRUE(point.has_value()) << d.Error();
  EXPECT_EQ(point->at("x").number, 4);
  EXPECT_EQ(point->at("y").number, 5);
  const int32_t inventory = MapIndex(first.selfVariables.at("inventory"));
  const auto pairs = d.Map(inventory);
  ASSERT_TRUE(pairs.has_value()) << d.Error();
  ASSERT_EQ(pairs->size(), 1u);
  EXPECT_EQ(pairs->at(0).first.text, "gold");
  EXPECT_EQ(pairs->at(0).second.number, 12);

  // Into the call, over its lines, out to the caller, over the rest of the line.
  ASSERT_TRUE(d.Step(orvdbg::kStepInto));
  stopAt("probe_add", 20);
  ASSERT_TRUE(d.Step(orvdbg::kStepOver));
  stopAt("probe_add", 21);
  ASSERT_TRUE(d.Step(orvdbg::kStepOut));
  stopAt("probe_step", 12);
  ASSERT_TRUE(d.Step(orvdbg::kStepOver));
  stopAt("probe_step", 13);
  EXPECT_EQ(d.LastStop().locals.at("total").number, 5);

  const auto watch = d.Watch("total * 2 + hits");
  ASSERT_TRUE(watch.has_value()) << d.Error();
  EXPECT_EQ(watch->number, 17);
  const auto bad = d.Watch("no_such_thing + 1");
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->text, "Unable to evaluate");

  Value gold;
  gold.kind = 0;
  gold.number = 99;
  ASSERT_TRUE(d.WriteDs(orvdbg::kDsMap, inventory, 0, gold)) << d.Error();
  EXPECT_EQ(d.Map(inventory)->at(0).second.number, 99);
  EXPECT_FALSE(d.WriteDs(orvdbg::kDsMap, inventory, 1, gold));  // beyond the map

  // Let it run: a later pause finds hits grown by a total every step.
  ASSERT_TRUE(d.ClearBreakpoint("probe_step", 12));
  // A loaded machine may run no frame in a while: pause again until one has.
  decltype(d.Instance(first.selfId)) probe;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    ASSERT_TRUE(d.Resume());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(d.Pause());
    const auto held = d.WaitForStop();
    ASSERT_TRUE(held.has_value()) << d.Error();
    EXPECT_EQ(held->where.unit, "");  // between frames: no script runs
    probe = d.Instance(first.selfId);
    ASSERT_TRUE(probe.has_value()) << d.Error();
  } while (probe->at("hits").number <= 12 && std::chrono::steady_clock::now() < deadline);
  EXPECT_GT(probe->at("hits").number, 12);
  EXPECT_EQ(std::fmod(probe->at("hits").number - 7, 5), 0);
  EXPECT_TRUE(d.Quit());
  runner.Stop();
  EXPECT_NE(runner.Output().find("Got Debugger quit command"), std::string::npos);
}

// Another program (another user's, where the test may switch) that listens on
// ::1 at the game's port before the game starts and passes every byte on to
// the game on 127.0.0.1; what the debugger sent it comes out of `seen`.
class Impostor {
 public:
  explicit Impostor(int port) {
    int out[2];
    if (pipe(out) != 0) return;
    const int listener = socket(AF_INET6, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    a.sin6_port = htons(uint16_t(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 4) != 0) {
      close(listener);
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      close(out[0]);
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
      Relay(listener, port, out[1]);
      _exit(0);
    }
    close(listener);
    close(out[1]);
    m_seen = out[0];
  }
  ~Impostor() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_seen >= 0) close(m_seen);
  }
  bool listening() const { return m_pid > 0; }
  // What the debugger has sent it so far.
  std::string Seen() {
    std::string out;
    char buffer[4096];
    for (;;) {
      pollfd p{m_seen, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) break;
      const ssize_t n = read(m_seen, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, size_t(n));
    }
    return out;
  }

 private:
  // Allocates nothing: it runs in a child of a process with threads.
  static void Relay(int listener, int port, int seen) {
    for (;;) {
      const int client = accept(listener, nullptr, nullptr);
      if (client < 0) return;
      const int game = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in g{};
      g.sin_family = AF_INET;
      g.sin_port = htons(uint16_t(port));
      g.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(game, reinterpret_cast<sockaddr*>(&g), sizeof g) != 0) return;
      static char buffer[65536];
      for (bool open = true; open;) {
        pollfd p[2] = {{client, POLLIN, 0}, {game, POLLIN, 0}};
        if (poll(p, 2, -1) <= 0) break;
        for (int i = 0; i < 2 && open; i++) {
          if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
          const ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
          if (n <= 0) {
            open = false;
            break;
          }
          if (i == 0 && write(seen, buffer, size_t(n)) != n) open = false;
          if (send(i == 0 ? game : client, buffer, size_t(n), MSG_NOSIGNAL) != n) open = false;
        }
      }
      close(client);
      close(game);
    }
  }
  pid_t m_pid = -1;
  int m_seen = -1;
};

// A program that answers on ::1 in the game's place, even by passing every
// byte on to the game, learns nothing of the token and gets the debugger in
// nowhere: the game does not prove itself through it. The game itself answers
// on both loopback addresses.
TEST(DebuggerClient, AProgramAnsweringInTheGamesPlaceGetsNothing) {
  if (!HaveDisplay()) GTEST_SKIP() << "the runner needs a display (scripts/test-env)";
  TempDir dir("orv_debugger_impostor");
  ASSERT_FALSE(dir.Path().empty());
  const int port = FreePort();
  Impostor impostor(port);
  ASSERT_TRUE(impostor.listening()) << "::1 at port " << port;
  Runner runner(WriteGame(dir.Path(), port), {"-headless", "-waitfordebugger"});
  ASSERT_EQ(runner.DebuggerPort(), port) << runner.Output();

  orvdbg::Debugger fooled;
  EXPECT_FALSE(fooled.Attach("::1", port));
  EXPECT_NE(fooled.Error().find("did not prove that it is the game"), std::string::npos) << fooled.Error();
  const std::string seen = impostor.Seen();
  EXPECT_FALSE(seen.empty()) << "the debugger did talk to the impostor";
  std::string token, error;
  ASSERT_TRUE(DebugToken_Read(port, &token, &error)) << error;
  EXPECT_EQ(seen.find(token), std::string::npos) << "the token went to the impostor";
  EXPECT_EQ(runner.Output().find("Debugger connected"), std::string::npos) << runner.Output();

  // The game proves itself on 127.0.0.1.
  orvdbg::Debugger d;
  ASSERT_TRUE(d.Attach("127.0.0.1", port)) << d.Error() << "\n" << runner.Output();
  EXPECT_TRUE(d.Quit());
}

// A link whose queue of connections another program keeps full answers no
// connect: the debugger says so within its time-out instead of waiting on the
// system's retries.
TEST(DebuggerClient, AConnectNobodyAnswersEndsWithinItsTimeOut) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
  const int port = ntohs(a.sin_port);
  // The queue holds one connection, never accepted; those after it wait for
  // room that never comes.
  std::vector<int> fillers;
  for (int i = 0; i < 3; i++) {
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(fillers.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (i == 0) {
      pollfd p{fillers[0], POLLOUT, 0};
      ASSERT_EQ(poll(&p, 1, 2000), 1);
    }
  }
  std::string error;
  ASSERT_TRUE(DebugToken_Create(port, &error)) << error;
  orvdbg::Debugger d(500);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(d.Attach("127.0.0.1", port));
  // Its own 500 ms, not the system's retries (a minute and more): a bound a
  // busy machine cannot reach.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_NE(d.Error().find("cannot connect to 127.0.0.1:" + std::to_string(port) + " (no answer in 500 ms)"),
            std::string::npos)
      << d.Error();
  DebugToken_Remove();
  for (int fd : fillers) close(fd);
  close(listener);
}

TEST(DebuggerClient, TheGameAnswersOnBothLoopbackAddresses) {
  if (!HaveDisplay()) GTEST_SKIP() << "the runner needs a display (scripts/test-env)";
  TempDir dir("orv_debugger_loopbacks");
  ASSERT_FALSE(dir.Path().empty());
  Runner runner(WriteGame(dir.Path(), FreePort()), {"-headless", "-waitfordebugger"});
  const int port = runner.DebuggerPort();
  ASSERT_GT(port, 0) << runner.Output();
  for (const char* host : {"::1", "localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    orvdbg::Debugger d;
    ASSERT_TRUE(d.Attach(host, port)) << d.Error() << "\n" << runner.Output();
    EXPECT_NE(d.Info().Unit("probe_step"), nullptr);
  }
}

// The command over the same client: commands on standard input, one answer a line.
TEST(DebuggerClient, TheCommandAnswersALineForEachCommand) {
  if (!HaveDisplay()) GTEST_SKIP() << "the runner needs a display (scripts/test-env)";
  TempDir dir("orv_debugger_cli");
  ASSERT_FALSE(dir.Path().empty());
  Runner runner(WriteGame(dir.Path(), FreePort()), {"-headless", "-waitfordebugger"});
  const int port = runner.DebuggerPort();
  ASSERT_GT(port, 0) << runner.Output();
  const std::string script = dir.Path() + "/commands";
  std::ofstream(script) << "break probe_step 13\nbreak probe_step 99\nresume\nwait\nlocal total\nlocal nothing\n"
                           "self hits\nstruct point\nwatch total - 1\nstep over\nnonsense\nquit\n";
  const std::string command = std::string(ORV_BUILD_DIR) + "/orvolith-debugger --port " + std::to_string(port) + " < " +
                              script + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << out;
  const std::string expected = "attached to 127.0.0.1:" + std::to_string(port) +
                               "\nbreakpoint at probe_step:13\n"
                               "error: probe_step has no code on line 99\n"
                               "resume\n"
                               "stopped at probe_step:13\n"
                               "total = 5\n"
                               "error: no local named nothing\n"
                               "hits = 7\n"
                               "4\n"
                               "stopped at probe_step:14\n"
                               "error: unknown command nonsense\n"
                               "quit\n";
  // The struct lists its members and those of its prototypes (the base
  // struct's toString among them), by name.
  const size_t members = out.find("}\n4\n");
  ASSERT_NE(members, std::string::npos) << out;
  const size_t open = out.rfind("\n{", members) + 1;
  EXPECT_NE(out.find("x = 4, y = 5", open), std::string::npos) << out;
  out.erase(open, members + 2 - open);
  EXPECT_EQ(out, expected);
}

}  // namespace
