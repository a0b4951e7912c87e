// Scene fixture of the game's tests: the real game started headless (game
// session), a map room emptied of everything but the persistent objects, and a
// few lines to build known terrain, put a character in it, feed keys through the
// input state and step frames:
//
//   TEST_F(SceneTest, RunsRight) {
//     Block(0, 400, 1024, 64);                        // flat ground, top at y = 400
//     game::Player p(Spawn(kTails, 100, 382));        // standing: y = ground - 18
//     Hold(kKeyRight);
//     Step(30);
//     EXPECT_GT(p.gspd.num().real(), 1.0);
//   }
//
// A character, survivor or killer, is made and stepped by its object's own
// events.
#pragma once

#include <memory>
#include <vector>

#include "game/player/player.h"
#include "game_session.h"
#include "script_double.h"

namespace gametest {

// Character numbers: 1 to 6 the survivors; a killer is 0 with its killer number.
enum Character { kTails = 1, kKnux, kEgg, kAmy, kCream, kSally, kExe = 10, kChaos, kExetior, kExeller };

// Key codes of the default bindings.
enum Key { kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeyJump = 90 };

// Terrain kinds: blocks, slopes rising (Up) or falling (Down) to the right in
// the three inclines of the data (45 degrees, 1 in 2, 1 in 4), one-way
// platforms and depth-limit areas.
enum class Ground { Block, Up45, Down45, Up, Down, UpGentle, DownGentle, Platform, DepthLimit };

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A piece of terrain covering (x, y) .. (x + w, y + h): its object's sprite
  // scaled to the size.
  CInstance* Terrain(Ground kind, double x, double y, double w, double h);
  CInstance* Block(double x, double y, double w, double h) { return Terrain(Ground::Block, x, y, w, h); }
  CInstance* Platform(double x, double y, double w) { return Terrain(Ground::Platform, x, y, w, 8); }

  // A character of that kind at (x, y), made the local player.
  CInstance* Spawn(Character character, double x, double y);
  // The common scene: a floor whose top is kFloor across the room, and a
  // character of that kind standing on it at x (after one step: y = kFloor - 18).
  static constexpr double kFloor = 400;
  // The local player's network id in the scene's match.
  static constexpr int kLocalNetId = 7;
  static constexpr double kStanding = kFloor - 18;
  CInstance* StandOnFloor(Character character, double x);
  CInstance* player() const { return m_player; }
  // Removes every instance the test made (the level controller stays), for
  // the next case of a table.
  void ClearScene();

  // Keys: held from the next step until released; a tap is held for one step.
  void Hold(int key);
  void Release(int key);
  void Tap(int key);
  // Runs frames: the input update, the room's step events, the player's step.
  void Step(int frames = 1);

  GameSession m_session;
  // The scene has no match server: what the game sends it is recorded
  // (Recorded()) in place of the network client's packet scripts.
  std::unique_ptr<MessageRecorder> m_messages;

 private:
  CInstance* m_player = nullptr;
  std::vector<int> m_tapped;
};

// Reads a number of the player physics state.
inline double Num(const kwl::Num& n) { return n.real(); }

}  // namespace gametest
