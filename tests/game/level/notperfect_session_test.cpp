// A whole session on NotPerfect against the test server's virtual players: the
// map's room starts with its own objects, the backdrop follows the camera, and
// the local survivor, put outside the active quadrant's zone, is brought back to
// its spawn point by the zone keeper; back to the lobby without a script error
// or a not-built line of the map's objects.
#include <cmath>
#include <sstream>

#include "game/instances.h"
#include "game/level/whole_session.h"

namespace {

using namespace sessiontest;

constexpr int kMap = 6;
constexpr int32_t kRoom = 19;
constexpr int32_t kNotPerfectCamera = 34, kBackdrop = 176, kKeeper = 180, kRing = 184, kController = 207;

struct Fields : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"tid"> tid{*this};
  Field<"pX"> pX{*this};
  Field<"pY"> pY{*this};
  Field<"xx"> xx{*this};
};

double N(const kwl::Value& v) { return v.num().real(); }

class NotPerfectSession : public WholeSessionRun {};

TEST_F(NotPerfectSession, TheMapsObjectsRunAndTheActiveKeeperBringsTheSurvivorBack) {
  std::vector<std::string> options = kShortPhases;
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == "--map") options[i + 1] = std::to_string(kMap);
    if (options[i] == "--match") options[i + 1] = "15";
  }
  options.insert(options.end(), {"--killer", "bot"});
  bool objects = false, followed = false, putBack = false;
  int phase = 0, wait = 0;
  double spawnX = 0, spawnY = 0, movedFor = -1;
  const auto act = [&] {
    if (State() != 3 || !InRoom(kRoom)) return;
    kwl::Frame frame("test", nullptr, nullptr);
    const auto keepers = gametest::InstancesOf(kKeeper);
    objects = objects || (keepers.size() == 4 && gametest::InstancesOf(kBackdrop).size() == 1 &&
                          gametest::InstancesOf(kController).size() == 1 && gametest::InstancesOf(kRing).size() == 1);
    const auto cameras = gametest::InstancesOf(kNotPerfectCamera);
    const auto backdrops = gametest::InstancesOf(kBackdrop);
    if (!cameras.empty() && !backdrops.empty() && N(Fields(cameras[0]).x.value()) != 0)
      followed = followed || N(Fields(backdrops[0]).xx.value()) == N(Fields(cameras[0]).x.value());
    const kwl::Value player = game::global.player.value();
    if (!kwl::instance_exists(player) || !game::global.playerControls.value().truthy()) return;
    const Fields p(kwl::Place::Of(player));
    if (phase == 1) {
      // A map turn in between moves the player with its place and hands the
      // zone to another keeper: try again under the new one.
      const auto controllers = gametest::InstancesOf(kController);
      if (!putBack && !controllers.empty() && N(Fields(controllers[0]).tid.value()) != movedFor) {
        phase = 0;
        wait = 0;
        return;
      }
      // The keeper's step put the player on the spawn point; its own step may
      // have moved it a little since.
      if (std::abs(N(p.x.value()) - spawnX) < 24 && std::abs(N(p.y.value()) - spawnY) < 48) putBack = true;
      if (++wait > 5) phase = 2;
      return;
    }
    if (phase != 0 || ++wait < 30 || gametest::InstancesOf(kController).empty()) return;
    const double active = N(Fields(gametest::InstancesOf(kController)[0]).tid.value());
    for (CInstance* k : keepers) {
      if (N(Fields(k).tid.value()) != active) continue;
      spawnX = N(Fields(k).pX.value());
      spawnY = N(Fields(k).pY.value());
    }
    // The quadrant diagonally across from the active one.
    const int q = int(active);
    p.x = (q & 1) ? 1000 : 4000;
    p.y = (q & 2) ? 600 : 2000;
    movedFor = active;
    phase = 1;
    wait = 0;
  };
  const Seen seen = Play(options, act);
  EXPECT_TRUE(seen.mapRoom);
  EXPECT_TRUE(objects) << "the room's own objects";
  EXPECT_TRUE(followed) << "the backdrop follows the camera";
  EXPECT_TRUE(putBack) << "the active keeper brings the survivor back";
  EXPECT_TRUE(seen.backInLobby);
  std::istringstream console(m_session.ConsoleText());
  for (std::string line; std::getline(console, line);) {
    const bool mine = line.find("obj_np") != std::string::npos || line.find("obj_npring") != std::string::npos;
    EXPECT_FALSE(mine && line.find("not built") != std::string::npos) << line;
  }
  for (const RecordLine& r : m_record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

}  // namespace
