// The level HUD: its arithmetic (health frames, ping colours, the bar's first
// slot, the waiting dots) from the cases the game's rules give, and what one
// Draw GUI frame after another does to the controller's fades, title card and
// clock hand, with and without the local player, puppets and the player list.
#include <cmath>
#include <map>

#include "game/level/level_fixture.h"
#include "game/level/level_hud.h"
#include "game/script_double.h"
#include "runtime/input/input_state.h"

namespace {

using gametest::LevelTest;
using kwl::Num;
using kwl::Value;
namespace lv = game::level;
namespace hud = game::level::hud;

constexpr int kDrawEvent = 8, kGui = 64;

TEST(LevelHud, HealthFrameFollowsHealthAndRevivals) {
  struct Case {
    double c, hp, revivals;
    int frame;
  };
  const Case cases[] = {
      {1, 100, 0, 0}, {1, 50, 0, 2},  {1, 60, 0, 2},  {1, 1, 0, 5},   {1, 0, 0, 5},  {1, 0, 1, 6},
      {1, -5, 3, 6},  {4, 100, 0, 21}, {4, 0, 0, 26}, {4, 0, 1, 27}, {6, 80, 1, 36}, {6, 0, 2, 41},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(hud::HealthFrame(k.c, k.hp, k.revivals), k.frame) << k.c << " " << k.hp << " " << k.revivals;
  }
}

TEST(LevelHud, PingColourChangesAtEightyAndAHundredSixty) {
  const std::pair<double, int> cases[] = {{1, hud::kGreen},   {79.9, hud::kGreen}, {80, hud::kOrange},
                                          {159, hud::kOrange}, {160, hud::kRed},   {900, hud::kRed}};
  for (const auto& [ping, colour] : cases) EXPECT_EQ(hud::PingColour(ping), colour) << ping;
}

TEST(LevelHud, TheBarIsCentredAndTheDotsCount) {
  EXPECT_EQ(hud::BarStart(1), 226);
  EXPECT_EQ(hud::BarStart(0), 240);
  EXPECT_EQ(hud::BarStart(6), 156);
  const std::pair<double, const char*> dots[] = {{0, ""}, {499, ""}, {500, "."}, {1200, ".."}, {1999, "..."},
                                                 {2000, ""}};
  for (const auto& [ms, text] : dots) EXPECT_EQ(hud::Dots(ms), text) << ms;
}

class LevelHudFrames : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    if (HasFatalFailure()) return;
    const game::NetClient c = Client();
    c.nid = 1;
    c.exeId = 9;
    c.lvlId = 3;
    c.udp_timeout = 300;
    kwl::Call(kwl::kFn<"ds_map_clear">, c.players.value());
    AddPlayer(9, 0, 1, "killer");
    AddPlayer(5, 2, -1, "other");
    game::global.character = 3;
    game::global.player = kwl::Noone();
    game::global.showHud = true;
    m_level = Make(lv::object::obj_level);
  }
  void Draw(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      Run([&] {
        Instance_PerformEvent(m_level, m_level, kDrawEvent, kGui);
        return Value();
      });
    }
  }
  CInstance* m_level = nullptr;
};

TEST_F(LevelHudFrames, TheTitleCardSlidesInHoldsAndLeaves) {
  const lv::Level v(m_level);
  Draw();
  EXPECT_EQ(v.cardX.num().real(), 468);
  EXPECT_EQ(v.cardY.num().real(), -258);
  EXPECT_NEAR(v.titleCard.num().real(), 0.12, 1e-9);
  Draw(66);
  EXPECT_EQ(v.cardX.num().real(), 0);
  EXPECT_EQ(v.cardY.num().real(), 0);
  // The halves are back where they started by frame 249; the 250th is the
  // card's last, and it stays off from then on.
  Draw(182);
  EXPECT_LT(v.titleCard.num().real(), 30);
  EXPECT_EQ(v.cardX.num().real(), 480);
  EXPECT_EQ(v.cardY.num().real(), -270);
  Draw(1);
  const double card = v.titleCard.num().real();
  EXPECT_GE(card, 30 - 1e-5);
  Draw(10);
  EXPECT_EQ(v.titleCard.num().real(), card);
}

TEST_F(LevelHudFrames, FadesAndTheClockHandFollowTheirTargets) {
  const lv::Level v(m_level);
  v.titleCard = 30;
  v.bloodFade = 0.4;
  v.hideFade = 0.5;
  v.timeFrame = 2;
  Draw();
  EXPECT_NEAR(v.bloodFade.num().real(), 0.38, 1e-9);
  // No local player: the hiding overlay clears.
  EXPECT_NEAR(v.hideFade.num().real(), 0.48, 1e-9);
  EXPECT_NEAR(v.clockAngle.num().real(), -18, 1e-9);
  Draw(19);
  EXPECT_NEAR(v.bloodFade.num().real(), 0, 1e-5);
  Draw(5);
  EXPECT_LE(v.bloodFade.num().real(), 1e-5);
  // A fifth of the remaining angle per frame: 25 frames leave 0.8^25 of it.
  EXPECT_NEAR(v.clockAngle.num().real(), -90 * (1 - std::pow(0.8, 25)), 1e-6);
}

// Every piece the HUD draws reads the state of the other players and of the
// local one: each of these states draws a frame without failing.
TEST_F(LevelHudFrames, EveryPlayerStateDraws) {
  struct Puppet : kwl::View {
    using View::View;
    Field<"master_id"> master_id{*this};
    Field<"character"> character{*this};
    Field<"hp"> hp{*this};
    Field<"revivalTimes"> revivalTimes{*this};
    Field<"hasRedRing"> hasRedRing{*this};
    Field<"isDemonized"> isDemonized{*this};
    Field<"deadTimer"> deadTimer{*this};
    Field<"deadColor"> deadColor{*this};
    Field<"shards"> shards{*this};
  };
  const lv::Level v(m_level);
  v.titleCard = 30;
  v.state = 1;
  for (double ping : {-1.0, 50.0, 120.0, 400.0}) {
    Client().ping = ping;
    Draw();
  }
  CInstance* puppet = Make(game::object::obj_player_puppet);
  const Puppet p(puppet);
  p.master_id = 5;
  p.character = 2;
  p.hp = 40;
  p.revivalTimes = 0;
  p.hasRedRing = true;
  p.isDemonized = false;
  p.deadTimer = 12;
  p.deadColor = 255;
  p.shards = 2;
  Draw();
  p.isDemonized = true;
  Draw();
  // The list of players while its key is held: one row each, pings unknown.
  game::global.KeyPList = 9;
  IO_KeyDownCode(9);
  IO_StepInput();
  Draw();
  IO_KeyUpCode(9);
  IO_StepInput();
  game::global.showHud = false;
  Draw();
  EXPECT_FALSE(HasFailure());
}

}  // namespace

namespace {

// What the HUD writes with the sprite font: the ping read-out and the player
// list's rows, read through a stand-in for the font script.
struct Written {
  double x, y;
  std::string text;
  double colour;
};
std::vector<Written> g_hudText;
RValue* HudTextDouble(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  const auto arg = [&](int i) { return i < argc ? Value::Of(*args[i]) : Value(); };
  g_hudText.push_back({arg(0).num().real(), arg(1).num().real(), gametest::TextOf(arg(2)), arg(3).num().real()});
  return result;
}
const Written* At(double x, double y) {
  for (const Written& w : g_hudText)
    if (w.x == x && w.y == y) return &w;
  return nullptr;
}

struct Config : kwl::View {
  Config() : View(kwl::Place::Target(lv::object::obj_config)) {}
  Field<"showPing"> showPing{*this};
  Field<"showFps"> showFps{*this};
};

TEST_F(LevelHudFrames, ThePingReadOutFollowsThePing) {
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", HudTextDouble);
  lv::Level(m_level).titleCard = 30;
  Config().showPing = true;
  Config().showFps = false;
  struct Case {
    double ping;
    const char* shown;
    int colour;
  };
  const Case cases[] = {{50, "50ms", hud::kGreen}, {120, "120ms", hud::kOrange}, {160, "160ms", hud::kRed}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ping);
    Client().ping = k.ping;
    g_hudText.clear();
    Draw();
    const Written* w = At(4, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->text, k.shown);
    EXPECT_EQ(w->colour, k.colour);
  }
  // Not measured yet: the waiting text, whatever showPing says.
  Config().showPing = false;
  Client().ping = 0;
  g_hudText.clear();
  Draw();
  ASSERT_NE(At(4, 4), nullptr);
  EXPECT_EQ(At(4, 4)->text.rfind("waiting for players", 0), 0u) << At(4, 4)->text;
  EXPECT_EQ(At(4, 4)->colour, hud::kWhite);
  // A measured ping with showPing off: no read-out; the frame rate with showFps.
  Client().ping = 50;
  Config().showFps = true;
  g_hudText.clear();
  Draw();
  EXPECT_EQ(At(4, 4), nullptr);
  ASSERT_NE(At(4, 10), nullptr);
  EXPECT_EQ(At(4, 10)->text.substr(At(4, 10)->text.size() - 3), "fps");
}

TEST_F(LevelHudFrames, ThePlayerListHasARowPerPlayer) {
  gametest::ScriptDouble text("kwl_Script_scr_text_spr", HudTextDouble);
  lv::Level(m_level).titleCard = 30;
  game::global.nickname = "me";
  Client().ping = 90;
  const Value pings = Client().pings.value();
  kwl::Call(kwl::kFn<"ds_map_clear">, pings);
  kwl::Call(kwl::kFn<"ds_map_set">, pings, 9, 200);
  game::global.KeyPList = 9;
  IO_KeyDownCode(9);
  IO_StepInput();
  g_hudText.clear();
  Draw();
  IO_KeyUpCode(9);
  IO_StepInput();
  // Row 0 the local player; then the players map's records in its order.
  ASSERT_NE(At(186, 55), nullptr);
  EXPECT_EQ(At(186, 55)->text, "me");
  ASSERT_NE(At(310, 55), nullptr);
  EXPECT_EQ(At(310, 55)->text, "90ms");
  EXPECT_EQ(At(310, 55)->colour, hud::kOrange);
  std::map<std::string, const Written*> others;
  for (double y : {85.0, 115.0}) {
    ASSERT_NE(At(186, y), nullptr) << y;
    ASSERT_NE(At(310, y), nullptr) << y;
    others[At(186, y)->text] = At(310, y);
  }
  ASSERT_EQ(others.count("killer"), 1u);
  EXPECT_EQ(others["killer"]->text, "200ms");
  EXPECT_EQ(others["killer"]->colour, hud::kRed);
  // No ping measured for this one: dots in red.
  ASSERT_EQ(others.count("other"), 1u);
  EXPECT_EQ(others["other"]->text.find_first_not_of('.'), std::string::npos);
  EXPECT_EQ(others["other"]->colour, hud::kRed);
  EXPECT_EQ(At(186, 145), nullptr);
}

}  // namespace
