// Two game clients in one match: the runner (a process of its own, joining by
// "-join" under the tests' Xvfb) and this test's own game join one match
// server, which adds a virtual killer and starts the round only when both are
// connected. Before it joins, this game buys a palette and a pet in its shop,
// through the shop's own cells. Each client then shows the other's player:
// this game draws the runner's player as a puppet of its character where the
// puppet stands, and the runner's window shows this game's player as its
// character in the bought palette, with the pet beside it in the pet's
// bought colours.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "game/achievements/achievements.h"
#include "game/level/whole_session.h"
#include "game/menu/menu.h"
#include "game/runner_child.h"
#include "game/unlockables/unlockables.h"
#include "runtime/run/room.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/object_def.h"

// Last: it brings Xlib's macros.
#include "palette_colours.h"
#include "runner_picture.h"

namespace {

using namespace sessiontest;

constexpr int32_t kTwoClientsPuppet = 223;

struct TwoClientsShown : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// This game's player where it stands.
struct TwoClientsBody : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
};

struct Tables : kwl::View {
  Tables() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
  Field<"petPallettes"> petPallettes{*this};
};

// What the bought looks put in a picture, and what they take out of it.
struct BoughtLooks {
  // The palette's replacements of colours that only this survivor's figure
  // has (so no other figure shows them) and that it changes; the figure's own
  // colours it replaces.
  std::vector<uint32_t> bodyShown, bodyReplaced;
  // The pet's bought colours and its own.
  std::vector<uint32_t> petShown, petReplaced;
};

std::vector<uint32_t> PatternOf(const kwl::Value& palettes, int key) {
  const kwl::Value list = kwl::Call(kwl::kFn<"ds_map_find_value">, palettes, key);
  if (list.kindOf() != VALUE_ARRAY) return {};
  return ColoursOf(game::unlockables::PaletteEntry(kwl::Place::Of(kwl::array_get(list, 0))).from.value(), false);
}

bool Among(uint32_t colour, const std::vector<uint32_t>& colours) {
  for (uint32_t c : colours)
    if (Near(colour, c)) return true;
  return false;
}

// From the unlockables' equipped palette of `survivor` and pet `pet`.
BoughtLooks ReadLooks(int survivor, int pet, const game::unlockables::Unlockables& owner) {
  kwl::Frame frame("two clients test", nullptr, nullptr);
  BoughtLooks looks;
  const kwl::Value palettes = Tables().palettes.value();
  std::vector<uint32_t> others;
  for (int key : {1, 2, 3, 4, 5, 6, 40, 41, 42, 43}) {
    if (key == survivor) continue;
    const std::vector<uint32_t> pattern = PatternOf(palettes, key);
    others.insert(others.end(), pattern.begin(), pattern.end());
  }
  const game::unlockables::PaletteEntry body(
      kwl::Place::Of(kwl::Call(kwl::kFn<"ds_map_find_value">, owner.palettes.value(), survivor)));
  const std::vector<uint32_t> from = ColoursOf(body.from.value(), false), to = ColoursOf(body.to.value(), true);
  for (size_t k = 0; k < std::min(from.size(), to.size()); ++k) {
    if (Near(from[k], to[k]) || Among(from[k], others)) continue;
    if (!Among(to[k], others) && !Among(to[k], from)) looks.bodyShown.push_back(to[k]);
    if (!Among(from[k], to)) looks.bodyReplaced.push_back(from[k]);
  }
  const kwl::Value petEntry = kwl::Call(kwl::kFn<"ds_map_find_value">, owner.petPallettes.value(), pet);
  looks.petShown = ColoursOf(game::unlockables::PaletteEntry(kwl::Place::Of(petEntry)).to.value(), true);
  looks.petReplaced = ColoursOf(kwl::array_get(Tables().petPallettes.value(), pet), false);
  return looks;
}

// What one picture of the runner's window showed where this game's player
// stands (its feet's place in the window): the palette's colours on the body
// and the figure's own that it replaces; the pet's colours beside the body
// and its own.
struct Sighting {
  int bodyShown = -1, bodyReplaced = -1, petShown = -1, petReplaced = -1;
  bool Whole() const { return bodyShown >= 40 && bodyReplaced == 0 && petShown >= 40 && petReplaced == 0; }
};

Sighting Look(const Shot& shot, int x, int y, const BoughtLooks& looks) {
  // The figure is 40 x 48 about its origin; the pet (16 x 16) trails 32
  // pixels behind it and 10 above, bobbing a few pixels.
  const Box body{x - 22, y - 26, x + 22, y + 26};
  const Box beside{x - 52, y - 36, x + 52, y + 8};
  const Box core{x - 20, beside.top, x + 20, beside.bottom};
  Sighting s;
  s.bodyShown = CountIn(shot, body, looks.bodyShown);
  s.bodyReplaced = CountIn(shot, body, looks.bodyReplaced);
  s.petShown = CountIn(shot, beside, looks.petShown, &core);
  s.petReplaced = CountIn(shot, beside, looks.petReplaced, &core);
  return s;
}

std::ostream& operator<<(std::ostream& out, const Sighting& s) {
  return out << "palette's colours " << s.bodyShown << ", figure's own " << s.bodyReplaced << "; pet's bought colours "
             << s.petShown << ", its own " << s.petReplaced;
}

// The picture as a PPM file, for a look when the test fails.
void Keep(const Shot& shot, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
  for (uint32_t c : shot.rgb) {
    const char rgb[3] = {char((c >> 16) & 255), char((c >> 8) & 255), char(c & 255)};
    out.write(rgb, 3);
  }
}

// The players whose puppets were drawn at their own place (away from the
// room's origin), with the characters they were drawn as.
std::map<int, std::set<int>> s_drawnAtPlace;
BuiltinFn s_twoClientsDrawExt = nullptr;

void WatchTwoClientsDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (self != nullptr && self->i_object != nullptr && self->i_object->m_index == kTwoClientsPuppet && argc >= 4) {
    const TwoClientsShown p(self);
    const double x = std::floor(p.x.num().real()), y = std::floor(p.y.num().real());
    // The body: the puppet's own sprite at its place.
    if (RValue_ToReal(&args[0]) == p.sprite_index.num().real() && RValue_ToReal(&args[2]) == x &&
        RValue_ToReal(&args[3]) == y && (x != 0 || y != 0)) {
      s_drawnAtPlace[int(p.master_id.num().real())].insert(int(p.character.num().real()));
    }
  }
  s_twoClientsDrawExt(result, self, other, argc, args);
}

class TwoClientsTest : public WholeSessionRun {
 protected:
  void SetUp() override {
    WholeSessionRun::SetUp();
    if (IsSkipped()) return;
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_sprite_ext"), &found, &s_twoClientsDrawExt, &argc);
    Function_Replace("draw_sprite_ext", &WatchTwoClientsDraw);
    s_drawnAtPlace.clear();
    char pattern[] = "/tmp/orv_two_clients.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_home = pattern;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    Function_Replace("draw_sprite_ext", s_twoClientsDrawExt);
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
    m_runner = gametest::LaunchJoiningRunner(m_home, address, "detect_leaks=0");
    ASSERT_GE(m_runner, 0);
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


  // In the shop, as a player presses its cells: the survivor's palette bought,
  // then equipped; the pet bought, equipped, then pressed once more, which
  // turns its colours away from the pet's own.
  void BuyLooks() {
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, game::room::room_menu);
    // The controller's first selection is made in the alarm of a later step.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(Frame());
    Wallet().pelcoins = kCoins;
    ShowPage(kSkinPage);
    for (int press = 0; press < 2; ++press) ASSERT_NO_FATAL_FAILURE(PressCell(kSkinRow, kSkinColumn));
    ShowPage(kPetPage);
    for (int press = 0; press < 3; ++press) ASSERT_NO_FATAL_FAILURE(PressCell(kPetRow, kPetColumn));
  }
  static game::achievements::Achievements Wallet() {
    return game::achievements::Achievements(Instance_Resolve(game::achievements::obj_achivements));
  }
  static game::unlockables::Unlockables Owner() {
    return game::unlockables::Unlockables(Instance_Resolve(game::unlockables::obj_unlockables));
  }
  void ShowPage(int page) {
    {
      kwl::Frame frame("two clients test", nullptr, nullptr);
      kwl::CallMethod(game::menu::TheMenu().changeSubmenu.value(), page);
    }
    ASSERT_TRUE(Frame());
  }
  // The controller's press of a cell, as the confirm input makes it.
  void PressCell(int row, int column) {
    {
      kwl::Frame frame("two clients test", nullptr, nullptr);
      kwl::CallMethod(game::menu::TheMenu().buttonPressed.value(), row, column);
    }
    ASSERT_TRUE(Frame());
  }

  // Joins with the looks the unlockables hold (the fixture's own join gives
  // the game fixed ones).
  void JoinWithTheLooksBought(const ServerProcess& server) {
    ASSERT_TRUE(server.running());
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    Run([&] { return game::net_join(address.c_str()); });
  }

  // Puts this game's player `dx` pixels beside the runner's, a little above
  // the ground so that it lands on whatever is there; false when that is
  // beyond the room's walls.
  static bool StandBeside(CInstance* runnerPuppet, double dx) {
    const TwoClientsShown runner(runnerPuppet);
    const double x = std::floor(runner.x.num().real()) + dx;
    if (x < 96 || x > kwl::builtin.room_width.num().real() - 96) return false;
    const TwoClientsBody me(kwl::Place::Of(game::global.player.value()));
    me.x = x;
    me.y = std::floor(runner.y.num().real()) - 48;
    me.xspd = 0;
    me.yspd = 0;
    return true;
  }

  static constexpr double kCoins = 1000;
  // Amy's "eccentric" palette (skin page 34, first row, third cell) and the
  // flicky (pet page, first row, second cell): pet 0.
  static constexpr int kSurvivor = 4, kSkinPage = 34, kSkinRow = 1, kSkinColumn = 2, kSkinPrice = 100;
  static constexpr int kPet = 0, kPetPage = 46, kPetRow = 0, kPetColumn = 1, kPetPrice = 250;
  // Where this game's player tries to stand beside the runner's, in turn, until
  // it stands still apart from it within the runner's view (the ground may
  // slope it away).
  static constexpr double kBeside[] = {140, -140, 170, -170, 110, -110};
  static constexpr double kNearest = 96, kFarthest = 190, kHigher = 90;

  pid_t m_runner = -1;
  std::string m_home;
};

TEST_F(TwoClientsTest, EachClientShowsTheOthersPlayerWithTheLooksItBought) {
  GiveAchievementsTheirTable();
  ASSERT_NO_FATAL_FAILURE(BuyLooks());
  EXPECT_EQ(Wallet().pelcoins.num().real(), kCoins - kSkinPrice - kPetPrice);
  EXPECT_EQ(Owner().pet.num().real(), kPet);
  {
    kwl::Frame frame("two clients test", nullptr, nullptr);
    const kwl::Value equipped = kwl::Call(kwl::kFn<"ds_map_find_value">, Owner().palettes.value(), kSurvivor);
    EXPECT_TRUE(kwl::Equal(game::unlockables::PaletteEntry(kwl::Place::Of(equipped)).name.value(), kwl::Value("eccentric")));
  }
  const BoughtLooks looks = ReadLooks(kSurvivor, kPet, Owner());
  ASSERT_FALSE(looks.bodyShown.empty()) << "the palette changes no colour of the survivor's own";
  ASSERT_FALSE(looks.bodyReplaced.empty());
  ASSERT_FALSE(looks.petShown.empty());
  for (uint32_t c : looks.petShown) ASSERT_FALSE(Among(c, looks.petReplaced)) << std::hex << c;

  std::vector<std::string> options = kShortPhases;
  // Both clients survivors beside one virtual killer; the round waits for the
  // two, and a sanitizer build of the runner on a busy machine loads slowly.
  // The runner does not vote: the vote is short. The match is long for a loaded
  // machine; the test ends as soon as it has seen what it looks for. This game
  // picks its survivor once it sees the select phase, and a loaded machine's
  // frames may stall for seconds as that screen opens: the select is long.
  options.insert(options.end(), {"--bots", "1", "--killer", "bot", "--min-players", "2", "--countdown", "2", "--vote", "3",
                                 "--select", "10", "--load-timeout", "60", "--match", "60"});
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
  ASSERT_NO_FATAL_FAILURE(JoinWithTheLooksBought(server));

  // This game picks its survivor (the one whose palette it bought) on the
  // send path as its pick key does, stands beside the runner's player once
  // both are on the map, and reads the runner's window once it has stood
  // still there a while, until the window shows it whole.
  RunnerPicture picture;
  ASSERT_TRUE(picture.open()) << "no X display";
  bool inMatch = false, picked = false;
  int stillFrames = 0, runnerStill = 0, placements = 0, sincePlaced = 0;
  double runnerX = 0, runnerY = 0, myX = 0, myY = 0;
  Sighting last;
  Shot lastShot;
  bool seen = false;
  const auto watch = [&] {
    if (State() == 2 && !picked) {
      Send(117, {{game::buf::kU8, kSurvivor}});
      picked = true;
    }
    if (State() != 3) return;
    inMatch = true;
    const kwl::Value player = game::global.player.value();
    CInstance* runner = nullptr;
    CInstance* other = nullptr;
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if (i->i_objindex != kTwoClientsPuppet) continue;
      (TwoClientsShown(i).master_id == runnerId ? runner : other) = i;
    }
    // Past the match's end the runner's camera turns to the killer.
    if (seen || runner == nullptr || !kwl::instance_exists(player) || Client().gameEnds.value().truthy()) return;
    // The runner's player still (its puppet had its first state, and a
    // player spawned on a slope slides down it for a while).
    const TwoClientsShown at(runner);
    const double rx = at.x.num().real(), ry = at.y.num().real();
    runnerStill = rx == runnerX && ry == runnerY && (rx != 0 || ry != 0) ? runnerStill + 1 : 0;
    runnerX = rx;
    runnerY = ry;
    if (runnerStill < 30) return;
    const TwoClientsBody me(kwl::Place::Of(player));
    const double mx = std::floor(me.x.num().real()), my = std::floor(me.y.num().real());
    stillFrames = mx == myX && my == myY ? stillFrames + 1 : 0;
    myX = mx;
    myY = my;
    ++sincePlaced;
    const double apart = std::abs(mx - rx), above = std::abs(my - ry);
    // Placed apart and still there, or tried elsewhere (a spot it never
    // settles on counts as a wrong one).
    const bool misplaced = (stillFrames >= 60 && (apart < kNearest || apart > kFarthest || above > kHigher)) ||
                           (stillFrames < 60 && sincePlaced > 300);
    if (placements == 0 || (misplaced && placements < int(std::size(kBeside)))) {
      while (placements < int(std::size(kBeside)) && !StandBeside(runner, kBeside[placements])) ++placements;
      ++placements;
      stillFrames = 0;
      sincePlaced = 0;
      return;
    }
    // A second still, and a picture every third of a second after that.
    if (stillFrames < 60 || stillFrames % 20 != 0 || !picture.Find(m_runner)) return;
    // Not while the virtual killer passes by.
    if (other != nullptr && std::hypot(TwoClientsShown(other).x.num().real() - me.x.num().real(),
                                       TwoClientsShown(other).y.num().real() - me.y.num().real()) < 110)
      return;
    // The runner's camera on its own player (standing: centred, within the room).
    const double viewX = std::clamp(std::floor(at.x.num().real()) - RunnerPicture::kWidth / 2, 0.0,
                                    kwl::builtin.room_width.num().real() - RunnerPicture::kWidth);
    const double viewY = std::clamp(std::floor(at.y.num().real()) - RunnerPicture::kHeight / 2, 0.0,
                                    kwl::builtin.room_height.num().real() - RunnerPicture::kHeight);
    lastShot = picture.Capture();
    if (lastShot.rgb.empty()) return;
    last = Look(lastShot, int(std::floor(me.x.num().real()) - viewX), int(std::floor(me.y.num().real()) - viewY), looks);
    seen = last.Whole();
  };
  const bool done = RunUntil(
      [&] {
        return (s_drawnAtPlace.count(runnerId) > 0 && seen) || server.Log().find("round over") != std::string::npos;
      },
      240, watch);
  EXPECT_TRUE(done) << server.Log();
  EXPECT_TRUE(inMatch) << server.Log();
  EXPECT_EQ(game::global.character.num().real(), kSurvivor);
  const std::set<int> players = RealPlayers(server.Log());
  EXPECT_EQ(players.size(), 2u) << server.Log();
  EXPECT_EQ(players.count(int(Client().nid.num().real())), 1u) << server.Log();
  EXPECT_NE(server.Log().find("with 3 players"), std::string::npos) << server.Log();
  // The runner's survivor, drawn here as a survivor's character.
  ASSERT_EQ(s_drawnAtPlace.count(runnerId), 1u) << server.Log();
  for (int character : s_drawnAtPlace[runnerId]) EXPECT_GE(character, 1) << character;
  // This game's survivor, in the runner's window.
  EXPECT_GT(placements, 0) << "this game's player and the runner's were never both on the map";
  if (!seen && !lastShot.rgb.empty()) {
    const std::string kept = (std::filesystem::temp_directory_path() / "orv_two_clients_runner.ppm").string();
    Keep(lastShot, kept);
    ADD_FAILURE() << "the runner's window (kept in " << kept << ") showed " << last;
  }
  EXPECT_TRUE(seen) << last << " (" << placements << " places tried; still there for " << stillFrames
                    << " frames, the runner for " << runnerStill << ")\n"
                    << server.Log();
  EXPECT_TRUE(RunnerAlive()) << "the runner ended during the match\n" << server.Log();
}

}  // namespace
