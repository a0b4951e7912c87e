// A whole session on each map against the test server's virtual players, with
// the virtual killer: once the local survivor has its controls, a scripted
// route puts it beside each stage object the map's room places (the room's
// placed instances of the data catalogue), running into it for a few frames, so
// that their contact and collision code runs. The session goes back to the
// lobby without a script error, without the client leaving the match and
// without a not-built line; every placed object was there and was visited, and
// one value the map's own objects set at their start shows they ran. On the
// Fart map the survivor also hands the potato it took on to a virtual survivor.
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/level/whole_session.h"
#include "game/stage/placed_objects.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"

namespace {

using namespace sessiontest;

struct MapCase {
  int map;          // the server's map number
  int32_t room;     // its room
  const char* name;
  // A value one of the map's objects sets at its start (Create), on every
  // instance of that object.
  int32_t probeObject;
  const char* probeVariable;
};
const MapCase kCases[] = {
    {0, 9, "HideAndSeek2", 216, "ydir"},         {1, 21, "RavineMist", 239, "shardCount"},
    {2, 5, "DotDotDot", 61, "bgnew"},            {3, 4, "DesertTown", 62, "coll"},
    {4, 29, "YouCantRun", 298, "overlaps"},      {5, 11, "LimpCity", 126, "charge"},
    {6, 19, "NotPerfect", 207, "tid"},           {7, 10, "KindaFair", 120, "isBroken"},
    {8, 0, "Act9", 8, "canStuck"},               {9, 18, "NastyParadise", 198, "canStuck"},
    {10, 20, "PricelessFreedom", 220, "activated"}, {11, 25, "VolcanoValley", 278, "sndid"},
    {12, 7, "Hill", 98, "optimize"},             {13, 14, "MajinForest", 140, "fade"},
    {14, 1, "HideAndSeek", 9, "zspeed"},         {15, 24, "TortureCave", 12, "collision"},
    {16, 3, "DarkTower", 45, "_timer"},          {17, 8, "HauntDream", 108, "sY"},
    {18, 27, "WoodDream", 294, "scroll"},        {19, 15, "Marijuna", 146, "acc"},
    {20, 6, "Fart", 89, "potatoTimer"},
};

// Objects that only the server's messages make on a map, by its name: each
// must be seen in the client at some point of the match.
const std::map<std::string, std::vector<int32_t>> kServerMade = {
    {"RavineMist", {252, 240}},  // the ring eater, the shards
    {"DarkTower", {56, 54}},     // the doll, the sisis
    {"NastyParadise", {203}},    // the snowballs
    {"YouCantRun", {297}},       // the smoke
    {"NotPerfect", {209}},       // the turn's white flash
};

// A row of the script table without its code says so once; a session runs
// none of them.
constexpr const char* kNotBuilt = "Compiled code missing: ";

// Placed objects that may leave by themselves before the survivor comes: a rain
// drop falls out of the view, a mirrored sound ends with its sound.
constexpr int32_t kRainDrop = 97, kMirroredSound = 142;

// Frames the survivor spends at each object, running into it from its left.
constexpr int kFramesAtObject = 5;

// The Fart map's potato: its source gives it to the survivor that runs into
// it, and a holder whose clock runs out (240 steps, then 30 for the closing
// picture) ends its own game. The clock counts frames and the match the
// server's time, so on a fast machine it would run out within a short match.
// The survivor hands it on, as a player does, to a virtual survivor's puppet
// as soon as the clock allows (210 steps left): at any pace that is long
// before the results, which the server sends within a few of the client's
// keep-alives after the match.
constexpr int32_t kPotatoSource = 93, kPotatoController = 89, kPuppet = 223;
constexpr int kPotatoMessage = 139, kHandOnFrom = 210, kHandedSeconds = 4;
// The seconds the hand-on adds to the match at the route's pace: the 30
// steps of holding, the walk to a puppet, and some to spare.
constexpr int kHandOnSeconds = 5;

struct Potato : kwl::View {
  using View::View;
  Field<"potater"> potater{*this};
  Field<"potatoTimer"> potatoTimer{*this};
};
struct PotatoPuppet : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"character"> character{*this};
  Field<"master_id"> master_id{*this};
};

struct StageBody : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
};

class StageSession : public WholeSessionRun, public testing::WithParamInterface<MapCase> {};

TEST_P(StageSession, TheSurvivorReachesEveryStageObjectOfTheMap) {
  const MapCase c = GetParam();
  const std::map<int32_t, int> placed = gametest::PlacedStageObjects(c.room);
  int expected = 0;
  for (const auto& [object, count] : placed) expected += count;
  ASSERT_GT(expected, 0) << "the catalogue places no stage object in room " << c.room;
  ASSERT_EQ(placed.count(c.probeObject), 1u) << "the probe's object is not placed in the room";

  std::vector<std::string> options = kShortPhases;
  // Long enough for the controls (30 steps after the server's ready signal)
  // and the route at a loaded two-core machine's pace (about 10 frames a
  // second under the sanitizers); the exit ring's phase that follows is
  // still the match.
  const bool potatoMap = placed.count(kPotatoSource) != 0;
  const int matchSeconds = 4 + (expected * kFramesAtObject) / 10 + (potatoMap ? kHandOnSeconds : 0);
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (options[i] == "--map") options[i + 1] = std::to_string(c.map);
    if (options[i] == "--match") options[i + 1] = std::to_string(matchSeconds);
  }
  options.insert(options.end(), {"--killer", "bot"});

  bool entered = false, left = false, routeDone = false;
  std::vector<int32_t> route, routeObjects;  // the placed instances, in the order visited, and their objects
  std::map<int32_t, int> found, gone, serverSeen;
  const auto made = kServerMade.find(c.name);
  int probed = 0, probeSet = 0, visited = 0, next = 0, atObject = 0;
  // The potato: how often taken and handed on, whether held at the last look, and
  // the players of the puppets the holder stood on.
  int potatoTaken = 0, potatoHanded = 0;
  bool potatoHeld = false;
  std::set<int> handedTo;
  const auto act = [&] {
    if (State() != 3) return;
    if (!InRoom(c.room)) {
      // The match's room was left while the match was still on.
      left = left || (entered && !Client().gameEnds.value().truthy());
      return;
    }
    kwl::Frame frame("test", nullptr, nullptr);
    if (made != kServerMade.end())
      for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext)
        for (const int32_t object : made->second) serverSeen[object] += i->i_objindex == object;
    if (!entered) {
      entered = true;
      for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
        if (placed.count(i->i_objindex) == 0) continue;
        ++found[i->i_objindex];
        route.push_back(i->i_id);
        routeObjects.push_back(i->i_objindex);
        if (i->i_objindex != c.probeObject) continue;
        ++probed;
        const kwl::Value value =
            kwl::Call(kwl::kFn<"variable_instance_get">, kwl::Value(double(i->i_id)), c.probeVariable);
        probeSet += value.kindOf() != VALUE_UNDEFINED;
      }
    }
    const kwl::Value player = game::global.player.value();
    if (!kwl::instance_exists(player)) return;
    const StageBody p(kwl::Place::Of(player));
    if (potatoMap && Count(kPotatoController) > 0) {
      const Potato potato(kwl::Place::Target(kPotatoController));
      const bool held = potato.potater.value().truthy();
      potatoTaken += held && !potatoHeld;
      potatoHanded += !held && potatoHeld;
      potatoHeld = held;
      // Between two objects of the route (or after it), the holder goes to a
      // virtual survivor once the clock lets it hand the potato on, and stays
      // on it until it has.
      if (held && atObject == 0 && (routeDone || potato.potatoTimer <= kHandOnFrom)) {
        CInstance* survivor = nullptr;
        for (CInstance* i = g_RunRoom->active.head; i != nullptr && survivor == nullptr; i = i->i_roomnext)
          if (i->i_objindex == kPuppet && PotatoPuppet(i).character > 0) survivor = i;  // not the killer's (0)
        if (survivor != nullptr) {
          const PotatoPuppet puppet(survivor);
          p.x = puppet.x.value();
          p.y = puppet.y.value();
          p.xspd = 0;
          p.yspd = 0;
          p.gspd = 0;
          handedTo.insert(int(puppet.master_id.num().real()));
          return;
        }
      }
    }
    if (routeDone) return;
    // The route starts with the controls; a ride (a zipline, a lift) that
    // takes them later does not hold it up.
    if (next == 0 && atObject == 0 && !game::global.playerControls.value().truthy()) return;
    if (atObject == 0) {
      CInstance* target = CInstance_Find(route[next]);
      if (target == nullptr) {
        ++gone[routeObjects[next]];
      } else {
        ++visited;
        p.x = target->i_x - 24;
        p.y = target->i_y - 18;
        p.yspd = 0;
      }
    }
    // Running right at full speed into the object.
    p.xspd = p.maxHSpeed.value();
    p.gspd = p.maxHSpeed.value();
    if (++atObject < kFramesAtObject) return;
    atObject = 0;
    routeDone = ++next == int(route.size());
  };
  const Seen seen = Play(options, act);

  EXPECT_TRUE(seen.mapRoom);
  EXPECT_TRUE(entered) << "the match never reached room " << c.room;
  EXPECT_FALSE(left) << "the client left the match's room (error code " << game::global.errorCode.num().real()
                     << ")";
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  for (const auto& [object, count] : placed) EXPECT_EQ(found[object], count) << "instances of object " << object;
  EXPECT_TRUE(routeDone) << "the match ended at object " << next << " of " << route.size() << "\n" << m_log;
  int leftByThemselves = 0;
  for (const auto& [object, count] : gone) {
    EXPECT_TRUE(object == kRainDrop || object == kMirroredSound)
        << count << " of object " << object << " were gone before the survivor came";
    leftByThemselves += count;
  }
  EXPECT_EQ(visited + leftByThemselves, expected);
  EXPECT_GT(visited, 0);
  EXPECT_GT(probed, 0);
  EXPECT_EQ(probeSet, probed) << c.probeVariable << " of object " << c.probeObject;
  if (made != kServerMade.end()) {
    for (const int32_t object : made->second) EXPECT_GT(serverSeen[object], 0) << "object " << object << " never came";
  }
  if (potatoMap) {
    EXPECT_GT(potatoTaken, 0) << "the survivor never took the potato at its source";
    EXPECT_GT(potatoHanded, 0) << "the survivor never handed the potato on";
    // What went to the server: the hand-on to the puppet's player with a
    // fresh clock, then the holder letting go.
    std::vector<std::vector<std::string>> potatoes;
    for (const RecordLine& r : m_record)
      if (r.id == kPotatoMessage) potatoes.push_back(r.fields);
    bool handOn = false;
    for (size_t k = 0; k + 1 < potatoes.size(); ++k) {
      const std::vector<std::string>& give = potatoes[k];
      handOn = handOn || (give.size() == 3 && give[0] == "0" && give[2] == std::to_string(kHandedSeconds) &&
                          handedTo.count(std::atoi(give[1].c_str())) == 1 && potatoes[k + 1].size() == 2 &&
                          potatoes[k + 1][0] == "1");
    }
    EXPECT_TRUE(handOn) << testing::PrintToString(potatoes);
  }
  EXPECT_TRUE(seen.results);
  EXPECT_TRUE(seen.backInLobby);
  std::istringstream console(m_session.ConsoleText());
  for (std::string line; std::getline(console, line);)
    EXPECT_NE(line.rfind(kNotBuilt, 0), 0u) << line;
  for (const RecordLine& r : m_record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

INSTANTIATE_TEST_SUITE_P(Maps, StageSession, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

}  // namespace
