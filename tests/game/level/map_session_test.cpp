// Whole sessions on maps of three kinds (the hide-and-seek map with its
// springs and spring echo, the angel island whose pieces go onto room layers,
// the torture cave that holds an airborne player until the server is ready and
// fades its front pieces), each against the test server's virtual players: the
// map's room starts with its creation code, pieces and parallax table, and the
// local survivor is dropped on a spring and then on spikes on the way, with
// the object pass's launch and hurt, back to the lobby without a script error.
#include "game/level/whole_session.h"
#include "game/instances.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace sessiontest;

struct MapSessionCase {
  int map;       // the server's map number
  int32_t room;  // its room
  const char* name;
};
const MapSessionCase kCases[] = {{0, 9, "HideAndSeek2"}, {14, 1, "AngelIsland"}, {15, 24, "TortureCave"}};

constexpr int32_t kTile = 273, kSpringUp = 216, kSpike = 260, kSpringParent = 263, kHauntSpring = 111;

// Whether a spring of the room other than `except` stands within reach of a
// player landing at x: it would launch the player before the spikes there
// could hurt.
bool SpringNear(double x, int32_t except) {
  for (const int32_t object : {kSpringParent, kHauntSpring})
    for (const CInstance* i : gametest::InstancesOf(object))
      if (i->i_id != except && std::abs(double(i->i_x) - x) < 96) return true;
  return false;
}

struct MapBody : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"yspd"> yspd{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"hp"> hp{*this};
  Field<"isZipline"> isZipline{*this};
};

class MapSession : public WholeSessionRun, public testing::WithParamInterface<MapSessionCase> {};

TEST_P(MapSession, ASurvivorCrossesASpringAndSpikesOnTheMap) {
  const MapSessionCase c = GetParam();
  std::vector<std::string> options = kShortPhases;
  // The match long enough for both drops, and on Angel Island for a zipline
  // ride between them, on a machine loaded enough to slow the game to half
  // speed or less (20 s ran out at 2.3 tests per core).
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == "--map") options[i + 1] = std::to_string(c.map);
    if (options[i] == "--match") options[i + 1] = "40";
  }
  options.insert(options.end(), {"--killer", "bot"});
  int phase = 0, wait = 0, pieces = -1;
  int32_t spring = -1;
  bool launched = false, hurt = false, parallax = false;
  double hpBefore = 0;
  const auto act = [&] {
    if (State() != 3 || !InRoom(c.room)) return;
    if (pieces < 0) pieces = int(gametest::InstancesOf(kTile).size());
    {
      kwl::Frame frame("test", nullptr, nullptr);
      struct Table : kwl::View {
        Table() : View(kwl::Place::Global()) {}
        Field<"parallax"> parallax{*this};
      };
      parallax = Table().parallax.value().kindOf() == VALUE_ARRAY;
    }
    const kwl::Value player = game::global.player.value();
    if (!kwl::instance_exists(player)) return;
    kwl::Frame frame("test", nullptr, nullptr);
    const MapBody p(kwl::Place::Of(player));
    // A zipline may catch the dropped player on Angel Island: the drop onto
    // the spikes is made again once the ride is over.
    if (phase == 2 && !hurt && bool(p.isZipline)) phase = 1;
    if (!game::global.playerControls.value().truthy()) return;
    // The launch and the hurt, looked for in every frame.
    if (phase == 1 && p.yspd.num().real() <= -11.5) launched = true;
    if (phase == 2 && p.hp.num().real() < hpBefore) hurt = true;
    // A drop starts from the ground, a while after the last one.
    if (!bool(p.isGrounded) || phase == 2 || ++wait < 20) return;
    wait = 0;
    const double x = p.x.num().real(), floor = p.y.num().real() + 18;
    if (phase == 0) {
      // A spring on the floor under the player, who is dropped onto it.
      const CInstance* made = Instance_CreateDepth(kSpringUp, 0, nullptr, nullptr, float(x), float(floor));
      spring = made != nullptr ? made->i_id : -1;
      p.y = floor - 18 - 60;
      phase = 1;
    } else {
      // Spikes on the floor beside the player, who lands on them. The spring
      // goes first: a player it launched straight up stands beside it. The
      // side is one with no spring of the map's own near (a start may lie
      // beside one).
      if (CInstance* s = CInstance_Find(spring)) Instance_Destroy(s);
      const double at = SpringNear(x + 40, spring) ? x - 40 : x + 40;
      hpBefore = p.hp.num().real();
      Instance_CreateDepth(kSpike, 0, nullptr, nullptr, float(at), float(floor));
      p.x = at;
      p.y = floor - 16 - 18 - 40;
      phase = 2;
    }
    p.isGrounded = false;
  };
  const Seen seen = Play(options, act);
  EXPECT_TRUE(seen.mapRoom);
  EXPECT_GT(pieces, 0) << "the map's room cut no level pieces";
  EXPECT_TRUE(parallax);
  EXPECT_TRUE(launched) << m_log;
  EXPECT_TRUE(hurt) << m_log;
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
  for (const RecordLine& r : m_record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

INSTANTIATE_TEST_SUITE_P(Maps, MapSession, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MapSessionCase>& info) { return std::string(info.param.name); });

}  // namespace
