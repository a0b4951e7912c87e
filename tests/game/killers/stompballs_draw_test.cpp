// exetior's stomp balls as the run loop draws them (they have no Draw event of
// their own), read back from the live device: the explosion in its own colours,
// tinted for a killer in menace, dark grey in the first map, and not at all once
// it has hidden.
#include <string>
#include <vector>

#include "../game_device.h"
#include "killer_fixture.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/layer.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int kX = 100, kY = 100;
constexpr int32_t kBall = 86, kPuppet = 223;

struct Ball : kwl::View {
  using View::View;
  Field<"visible"> visible{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
};

struct Remote : kwl::View {
  using View::View;
  Field<"character"> character{*this};
  Field<"palleteName"> palleteName{*this};
};

class StompBallsDrawTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
    m_room = g_CurrentRoomIndex;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    g_CurrentRoomIndex = m_room;
    kwl::Call(kwl::kFn<"audio_stop_all">);
    SceneTest::TearDown();
  }
  // A ball made at (kX, kY) on a survivor's client whose killer wears `palette`,
  // in the first map or not, then drawn as the layer pass draws an instance.
  CInstance* DrawBall(const char* palette, bool firstMap, bool hidden = false) {
    Spawn(kTails, 500, 300);
    CInstance* killer = Instance_CreateDepth(kPuppet, 0, nullptr, nullptr, 600, 300);
    {
      kwl::Frame frame("test", killer, killer);
      Remote(killer).character = 0;
      Remote(killer).palleteName = palette;
    }
    g_CurrentRoomIndex = firstMap ? 0 : m_room;
    CInstance* i = Instance_CreateDepth(kBall, -1, nullptr, nullptr, kX, kY);
    g_CurrentRoomIndex = m_room;
    kwl::Frame frame("test", i, i);
    Ball(i).image_index = 0;
    if (hidden) Ball(i).visible = false;
    CLayerInstanceElement element;
    element.instance = i;
    Layer_DrawInstance(&element);
    return i;
  }
  static void ExpectTinted(uint32_t got, uint32_t plain, double blend) {
    const auto bgr = uint32_t(blend);
    for (int c = 0; c < 3; ++c) {
      const double factor = double((bgr >> (8 * c)) & 0xFF) / 255;
      EXPECT_NEAR(ChannelOf(got, c), ChannelOf(plain, c) * factor, 1.5) << "channel " << c;
    }
  }
  int32_t m_room = -1;
};

TEST_F(StompBallsDrawTest, TheExplosionIsTintedForMenaceAndDarkGreyInTheFirstMap) {
  // Points of the explosion in its own colours: bright enough in every channel
  // for a tint to show.
  DrawBall("blue", false);
  struct Point {
    int x, y;
    uint32_t plain;
  };
  std::vector<Point> points;
  for (int dy = -12; dy <= 12; dy += 3) {
    for (int dx = -12; dx <= 12; dx += 3) {
      const uint32_t p = DevicePixel(kX + dx, kY + dy);
      const bool bright = ChannelOf(p, 0) >= 60 && ChannelOf(p, 1) >= 60 && ChannelOf(p, 2) >= 60;
      if (bright) points.push_back({kX + dx, kY + dy, p});
    }
  }
  ASSERT_FALSE(points.empty()) << "the explosion is drawn";
  // Outside its box the screen stays black.
  EXPECT_EQ(DevicePixel(kX + 20, kY + 20) & 0xFFFFFFu, 0u);
  ClearScene();
  struct Case {
    const char* what;
    const char* palette;
    bool firstMap, hidden;
    double blend;  // -1: nothing drawn
  };
  const Case cases[] = {
      {"the killer in menace", "menace", false, false, 16734126},
      {"the first map", "blue", true, false, 4210752},
      {"the first map, menace", "menace", true, false, 4210752},
      {"hidden after its last frame", "blue", false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGameDevice();
    DrawBall(c.palette, c.firstMap, c.hidden);
    for (const Point& p : points) {
      const uint32_t got = DevicePixel(p.x, p.y);
      if (c.blend < 0) {
        EXPECT_EQ(got & 0xFFFFFFu, 0u);
      } else {
        ExpectTinted(got, p.plain, c.blend);
      }
    }
    ClearScene();
  }
}

}  // namespace
