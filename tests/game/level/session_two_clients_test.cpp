// Two game clients in one match: the runner (a process of its own, joining by
// "-join" under the tests' Xvfb) and this test's own game join one match
// server, which adds a virtual killer and starts the round only when both are
// connected. This game draws the runner's player as a puppet, as its
// character, where the puppet stands; the runner plays through the same match
// beside it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "game/level/whole_session.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/object_def.h"

namespace {

using namespace sessiontest;

constexpr int32_t kPuppet = 223;

struct Shown : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// The players whose puppets were drawn at their own place (away from the
// room's origin), with the characters they were drawn as.
std::map<int, std::set<int>> s_drawnAtPlace;
BuiltinFn s_drawExt = nullptr;

void WatchDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (self != nullptr && self->i_object != nullptr && self->i_object->m_index == kPuppet && argc >= 4) {
    const Shown p(self);
    const double x = std::floor(p.x.num().real()), y = std::floor(p.y.num().real());
    // The body: the puppet's own sprite at its place.
    if (RValue_ToReal(&args[0]) == p.sprite_index.num().real() && RValue_ToReal(&args[2]) == x &&
        RValue_ToReal(&args[3]) == y && (x != 0 || y != 0)) {
      s_drawnAtPlace[int(p.master_id.num().real())].insert(int(p.character.num().real()));
    }
  }
  s_drawExt(result, self, other, argc, args);
}

class TwoClientsTest : public WholeSessionRun {
 protected:
  void SetUp() override {
    WholeSessionRun::SetUp();
    if (IsSkipped()) return;
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_sprite_ext"), &found, &s_drawExt, &argc);
    Function_Replace("draw_sprite_ext", &WatchDraw);
    s_drawnAtPlace.clear();
    char pattern[] = "/tmp/orv_two_clients.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    Function_Replace("draw_sprite_ext", s_drawExt);
    StopRunner();
    if (HasFailure()) {
      // The console without the lines naming code not written yet.
      std::ifstream in(m_home + "/runner.log");
      std::string text, line;
      while (std::getline(in, line))
        if (line.find("not built yet") == std::string::npos) text += line + "\n";
      std::cerr << "runner's console (end):\n" << text.substr(text.size() > 6000 ? text.size() - 6000 : 0) << "\n";
    }
    std::filesystem::remove_all(m_home);
    WholeSessionRun::TearDown();
  }

  // The runner on the default data file, joining `address` by itself, with a
  // home of its own and its console in a file.
  void LaunchRunner(const std::string& address) {
    std::string runner = std::string(ORV_BUILD_DIR) + "/orvolith";
    std::string join = "-join";
    std::string to = address;
    char* argv[] = {runner.data(), join.data(), to.data(), nullptr};
    m_runner = fork();
    ASSERT_GE(m_runner, 0);
    if (m_runner == 0) {
      setenv("HOME", m_home.c_str(), 1);
      const int log = open((m_home + "/runner.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execv(runner.c_str(), argv);
      _exit(127);
    }
  }
  bool RunnerAlive() {
    int status = 0;
    return m_runner > 0 && waitpid(m_runner, &status, WNOHANG) == 0;
  }
  void StopRunner() {
    if (m_runner <= 0) return;
    kill(m_runner, SIGTERM);
    int status = 0;
    waitpid(m_runner, &status, 0);
    m_runner = -1;
  }

  // The ids of the players (not virtual ones) the server let into its lobby.
  static std::set<int> RealPlayers(const std::string& log) {
    std::set<int> ids;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
      unsigned id = 0;
      if (line.find(" in the lobby") == std::string::npos || line.find("virtual player") != std::string::npos) continue;
      const size_t at = line.find("player ");
      if (at != std::string::npos && std::sscanf(line.c_str() + at, "player %u", &id) == 1) ids.insert(int(id));
    }
    return ids;
  }

  pid_t m_runner = -1;
  std::string m_home;
};

TEST_F(TwoClientsTest, EachClientIsAPuppetInTheOthersMatch) {
  GiveAchievementsTheirTable();
  std::vector<std::string> options = kShortPhases;
  // Both clients survivors beside one virtual killer; the round waits for the
  // two, and a sanitizer build of the runner on a busy machine loads slowly.
  // The runner does not vote: the vote is short.
  options.insert(options.end(), {"--bots", "1", "--killer", "bot", "--min-players", "2", "--countdown", "2", "--vote", "3",
                                 "--load-timeout", "60", "--match", "20"});
  ServerProcess server(options);
  ASSERT_TRUE(server.running()) << "the match server did not start";
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_NO_FATAL_FAILURE(LaunchRunner(address));
  // The runner first, so that the round has both when it starts.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (RealPlayers(server.Log()).empty() && RunnerAlive() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(RealPlayers(server.Log()).size(), 1u) << "the runner did not reach the lobby\n" << server.Log();
  const int runnerId = *RealPlayers(server.Log()).begin();
  Join(server);

  // Until this game has drawn the runner's player on the map (or the round is
  // over).
  bool inMatch = false;
  const bool drawn = RunUntil(
      [&] { return s_drawnAtPlace.count(runnerId) > 0 || server.Log().find("round over") != std::string::npos; }, 240,
      [&] { inMatch = inMatch || State() == 3; });
  EXPECT_TRUE(drawn) << server.Log();
  EXPECT_TRUE(inMatch) << server.Log();
  const std::set<int> players = RealPlayers(server.Log());
  EXPECT_EQ(players.size(), 2u) << server.Log();
  EXPECT_EQ(players.count(int(Client().nid.num().real())), 1u) << server.Log();
  EXPECT_NE(server.Log().find("with 3 players"), std::string::npos) << server.Log();
  // The runner's survivor, drawn as a survivor's character.
  ASSERT_EQ(s_drawnAtPlace.count(runnerId), 1u) << server.Log();
  for (int character : s_drawnAtPlace[runnerId]) EXPECT_GE(character, 1) << character;
  EXPECT_TRUE(RunnerAlive()) << "the runner ended during the match\n" << server.Log();
}

}  // namespace
