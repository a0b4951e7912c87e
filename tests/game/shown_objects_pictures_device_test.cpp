// Objects that show pictures of their own, drawn on the live device as the room
// draws them and read back: the lobby's fire (half seen, flickering), the blood
// splash where a leaving player stood (spreading over its frames), the flash in
// front of everything (fading), the exit ring's escape flash (a light that
// widens and dims), HauntDream's two doors (planks, not empty), and the menu's
// join panel (tinted while the server row is selected) and community link
// (half seen), Act9's closing walls as their room places them (each with its
// striped face towards the play area) and KindaFair's speed monitor, whole and
// broken. With ORV_TEST_PICTURES naming a folder each picture is also
// written there as a PPM file, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/game_device.h"
#include "game/game_session.h"
#include "game/globals/globals.h"
#include "game/instances.h"
#include "game/menu/menu.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_lobby_white_Step_0(CInstance* self, CInstance* other);

namespace {

using gametest::ChannelOf;
using Pixels = std::vector<uint32_t>;

constexpr int32_t kTeleport = 16, kAct9Wall = 8, kDoor = 108, kDoor2 = 109, kFire = 118, kSpeedMonitor = 120,
                  kBlood = 131, kFlash = 137, kHollowhold = 152, kJoinPanel = 153;
constexpr int kCentreX = 160, kCentreY = 120;

struct Look : kwl::View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
};

void Keep(const Pixels& px, const std::string& name) {
  const char* dir = std::getenv("ORV_TEST_PICTURES");
  if (dir == nullptr || px.empty()) return;
  FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", gametest::kDeviceWidth, gametest::kDeviceHeight);
  for (uint32_t p : px)
    for (int c = 0; c < 3; ++c) std::fputc(ChannelOf(p, c), f);
  std::fclose(f);
}

// The device after the instance draws itself (its Draw event, or the default
// drawing) on black, with room point (x, y) at the screen's centre (or the
// room's origin at the screen's corner).
Pixels Drawn(CInstance* i, const std::string& name, double x, double y, bool centred = true) {
  gametest::ResetGameDevice();
  kwl::Frame frame("pictures test", nullptr, nullptr);
  const double dx = centred ? kCentreX - x : 0, dy = centred ? kCentreY - y : 0;
  kwl::Call(kwl::kFn<"matrix_set">, 2, kwl::Call(kwl::kFn<"matrix_build">, dx, dy, 0, 0, 0, 0, 1, 1, 1));
  CLayerInstanceElement element;
  element.instance = i;
  Layer_DrawInstance(&element);
  kwl::Call(kwl::kFn<"matrix_set">, 2, kwl::Call(kwl::kFn<"matrix_build_identity">));
  Pixels px = gametest::DevicePixels();
  Keep(px, name);
  return px;
}

// How many pixels hold for `test`, and the width of the box they span.
struct Count {
  int pixels = 0, width = 0, height = 0;
};
Count Where(const Pixels& px, const std::function<bool(uint32_t)>& test) {
  Count n;
  int x0 = gametest::kDeviceWidth, x1 = -1, y0 = gametest::kDeviceHeight, y1 = -1;
  for (int y = 0; y < gametest::kDeviceHeight; ++y)
    for (int x = 0; x < gametest::kDeviceWidth; ++x) {
      if (!test(px[size_t(y * gametest::kDeviceWidth + x)])) continue;
      ++n.pixels;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  if (x1 >= 0) n.width = x1 - x0 + 1, n.height = y1 - y0 + 1;
  return n;
}
int R(uint32_t p) { return ChannelOf(p, 0); }
int G(uint32_t p) { return ChannelOf(p, 1); }
int B(uint32_t p) { return ChannelOf(p, 2); }
bool Lit(uint32_t p) { return R(p) + G(p) + B(p) > 60; }
int Brightest(const Pixels& px) {
  int most = 0;
  for (uint32_t p : px) most = std::max({most, R(p), G(p), B(p)});
  return most;
}
int Differing(const Pixels& a, const Pixels& b) {
  int n = 0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) n += (a[k] & 0xFFFFFFu) != (b[k] & 0xFFFFFFu);
  return n;
}

class ShownObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    game::global.player = kwl::Noone();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    m_session.End();
  }
  static CInstance* Make(int32_t object, double x, double y, double depth = 0) {
    return Instance_CreateDepth(object, float(depth), nullptr, nullptr, float(x), float(y));
  }
  static void SetFrame(CInstance* i, double index) {
    kwl::Frame frame("pictures test", i, i);
    Look(i).image_index = index;
  }
  gametest::GameSession m_session;
};

TEST_F(ShownObjects, TheLobbyFireFlickersHalfSeenInWarmColours) {
  CInstance* fire = Make(kFire, 500, 300);
  const Pixels first = Drawn(fire, "lobby_fire_0", 500, 290);
  SetFrame(fire, 12);
  const Pixels later = Drawn(fire, "lobby_fire_12", 500, 290);
  const Count warm = Where(first, [](uint32_t p) { return Lit(p) && R(p) > G(p) && R(p) > B(p) + 30; });
  EXPECT_GE(warm.pixels, 150);
  EXPECT_GE(warm.height, 24);  // flames above the log
  // Half transparent over black: nothing reaches full brightness.
  EXPECT_LE(Brightest(first), 150);
  EXPECT_GE(Differing(first, later), 20);
}

TEST_F(ShownObjects, TheBloodSplashSpreadsOverItsFrames) {
  CInstance* blood = Make(kBlood, 500, 300, -999);
  const auto red = [](uint32_t p) { return R(p) >= 70 && G(p) < 40 && B(p) < 40; };
  const Count first = Where(Drawn(blood, "lobby_blood_0", 500, 300), red);
  SetFrame(blood, 19);
  const Count last = Where(Drawn(blood, "lobby_blood_19", 500, 300), red);
  EXPECT_GE(first.pixels, 30);
  EXPECT_GE(last.width, first.width + 10);
  EXPECT_GE(last.width, 30);
}

TEST_F(ShownObjects, TheLobbyFlashCoversTheScreenWhiteAndFades) {
  CInstance* flash = Make(kFlash, 0, 0, -100);
  const auto white = [](uint32_t p) { return R(p) >= 250 && G(p) >= 250 && B(p) >= 250; };
  EXPECT_EQ(Where(Drawn(flash, "lobby_white_full", 0, 0, false), white).pixels,
            gametest::kDeviceWidth * gametest::kDeviceHeight);
  for (int s = 0; s < 5; ++s) kwl_Object_obj_lobby_white_Step_0(flash, flash);
  const Pixels half = Drawn(flash, "lobby_white_half", 0, 0, false);
  const auto grey = [](uint32_t p) { return std::abs(R(p) - 128) <= 12 && R(p) == G(p) && G(p) == B(p); };
  EXPECT_EQ(Where(half, grey).pixels, gametest::kDeviceWidth * gametest::kDeviceHeight);
}

TEST_F(ShownObjects, TheEscapeFlashWidensAndDims) {
  CInstance* flash = Make(kTeleport, 500, 300, -100);
  const Pixels start = Drawn(flash, "teleport_0", 500, 300);
  SetFrame(flash, 15);
  const Pixels middle = Drawn(flash, "teleport_15", 500, 300);
  SetFrame(flash, 29);
  const Pixels end = Drawn(flash, "teleport_29", 500, 300);
  // A bright white heart at the start, a gold ring across the frame later.
  EXPECT_GE(Where(start, [](uint32_t p) { return R(p) >= 240 && G(p) >= 240 && B(p) >= 200; }).pixels, 40);
  const Count ring = Where(middle, [](uint32_t p) { return R(p) >= 150 && R(p) > B(p) + 30; });
  EXPECT_GE(ring.width, 28);
  EXPECT_LT(Brightest(end), Brightest(start) - 60);
  EXPECT_GT(Where(end, Lit).pixels, 0);
}

TEST_F(ShownObjects, HauntDreamsDoorsDrawTheirPlanks) {
  struct Case {
    int32_t door;
    const char* name;
    int width, height;
  };
  for (const Case& c : {Case{kDoor, "hd_door", 32, 64}, Case{kDoor2, "hd_door2", 64, 16}}) {
    SCOPED_TRACE(c.name);
    CInstance* door = Make(c.door, 500, 300);
    // The door's top left at the screen's centre.
    const Pixels px = Drawn(door, c.name, 500, 300);
    const Count shown = Where(px, Lit);
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    // Wood, brown: more red than green, more green than blue.
    const Count wood = Where(px, [](uint32_t p) { return R(p) > G(p) + 20 && G(p) > B(p) + 10; });
    EXPECT_GE(wood.pixels, c.width * c.height / 3);
  }
}

TEST_F(ShownObjects, TheJoinPanelIsTintedWhileTheServerRowIsSelectedAndTheCommunityLinkIsHalfSeen) {
  Room_Goto(16);  // room_menu
  Run_ApplyRoomChange();
  kwl::Frame frame("pictures test", nullptr, nullptr);
  const std::vector<CInstance*> panels = gametest::InstancesOf(kJoinPanel), links = gametest::InstancesOf(kHollowhold);
  ASSERT_EQ(panels.size(), 1u);
  ASSERT_EQ(links.size(), 1u);
  CInstance* panel = panels[0];
  const game::menu::Controller menu(kwl::Place::Target(187));
  const auto white = [](uint32_t p) { return R(p) >= 200 && G(p) >= 200 && B(p) >= 200; };
  const auto red = [](uint32_t p) { return R(p) >= 90 && G(p) < 30 && B(p) < 30; };
  menu.bSelected = 0;
  const Pixels plain = Drawn(panel, "menu_join_plain", panel->i_x, panel->i_y);
  menu.bSelected = 1;
  const Pixels tinted = Drawn(panel, "menu_join_tinted", panel->i_x, panel->i_y);
  EXPECT_GE(Where(plain, white).pixels, 40) << "the caption in white";
  EXPECT_EQ(Where(plain, red).pixels, 0);
  EXPECT_EQ(Where(tinted, white).pixels, 0);
  EXPECT_GE(Where(tinted, red).pixels, 40) << "the caption tinted";
  const Pixels link = Drawn(links[0], "menu_hollowhold", links[0]->i_x, links[0]->i_y);
  EXPECT_GE(Where(link, Lit).pixels, 40);
  EXPECT_LE(Brightest(link), 140);  // at half alpha, over black
}

// Act9's walls as the room places them, stretched over the room's sides: each
// shows its yellow and black face along the edge that closes in on the players
// (the left wall's right edge, the right wall's left edge, the wall above's
// bottom edge), its dark plates behind, and nothing past that edge.
TEST_F(ShownObjects, ActNinesWallsShowTheirStripedFaceTowardsThePlayArea) {
  Room_Goto(0);  // room_act9
  Run_ApplyRoomChange();
  struct Wall : kwl::View {
    using View::View;
    Field<"nid"> nid{*this};
    Field<"bbox_left"> bbox_left{*this};
    Field<"bbox_right"> bbox_right{*this};
    Field<"bbox_bottom"> bbox_bottom{*this};
  };
  const auto yellow = [](uint32_t p) { return R(p) >= 200 && G(p) >= 150 && B(p) < 80; };
  const std::vector<CInstance*> walls = gametest::InstancesOf(kAct9Wall);
  ASSERT_EQ(walls.size(), 3u);
  int seen = 0;
  for (CInstance* i : walls) {
    kwl::Frame frame("pictures test", i, i);
    const Wall w(i);
    const int nid = int(w.nid.num().real());
    SCOPED_TRACE(nid);
    // The face's middle (as far as the room shows it) at the screen's centre;
    // which side of the centre lies inside the wall.
    double x = 0, y = 0;
    int inX = 0, inY = 0;
    if (nid == 1) x = w.bbox_right.num().real(), y = 800, inX = -1;
    if (nid == 2) x = w.bbox_left.num().real(), y = 800, inX = 1;
    if (nid == 0) x = 1024, y = w.bbox_bottom.num().real(), inY = -1;
    const Pixels px = Drawn(i, "act9_wall_" + std::to_string(nid), x, y);
    const auto at = [&](int dx, int dy) { return px[size_t((kCentreY + dy) * gametest::kDeviceWidth + kCentreX + dx)]; };
    // Within the band along the face: stripes, several of them along it.
    int stripes = 0, turns = 0;
    bool before = false;
    for (int k = -100; k <= 100; ++k) {
      const int dx = inY != 0 ? k : inX * 4, dy = inY != 0 ? inY * 4 : k / 2;
      const bool now = yellow(at(dx, dy));
      stripes += now;
      turns += now != before;
      before = now;
    }
    EXPECT_GE(stripes, 20) << "no face along the edge";
    EXPECT_GE(turns, 2) << "the face is not striped";
    // Deep inside, plates, not the face; past the edge, nothing.
    EXPECT_TRUE(Lit(at(inX * 60, inY * 60)));
    EXPECT_FALSE(yellow(at(inX * 60, inY * 60)));
    EXPECT_FALSE(Lit(at(-inX * 3, -inY * 3))) << "drawn past the face";
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

// KindaFair's speed monitor as the room draws it, from its top-left corner:
// whole, its screen shows yellow arrows on blue inside its box; broken (frame
// 1, as the server's message sets it), no screen is left.
TEST_F(ShownObjects, TheSpeedMonitorShowsItsScreenUntilItBreaks) {
  CInstance* monitor = Make(kSpeedMonitor, 500, 300);
  const auto yellow = [](uint32_t p) { return R(p) >= 200 && G(p) >= 180 && B(p) < 100; };
  const auto blue = [](uint32_t p) { return B(p) >= 150 && R(p) < 80 && G(p) < 120; };
  // The monitor's middle at the screen's centre.
  const Pixels whole = Drawn(monitor, "speed_monitor_0", 516, 316);
  const Count shown = Where(whole, Lit);
  EXPECT_LE(shown.width, 32);
  EXPECT_LE(shown.height, 32);
  EXPECT_GE(shown.height, 28);
  EXPECT_GE(Where(whole, yellow).pixels, 30);
  EXPECT_GE(Where(whole, blue).pixels, 60);
  SetFrame(monitor, 1);
  const Pixels broken = Drawn(monitor, "speed_monitor_1", 516, 316);
  EXPECT_EQ(Where(broken, yellow).pixels, 0);
  EXPECT_EQ(Where(broken, blue).pixels, 0);
  EXPECT_GE(Where(broken, Lit).pixels, 200) << "the broken set is still there";
}

}  // namespace
