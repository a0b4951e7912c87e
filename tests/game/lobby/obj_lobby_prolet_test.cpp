// The lobby's map backdrop: the pictures of a map in turn with their own axes,
// map 20 without its pictures, and setZone starting a map on one of its
// pictures.
#include <set>
#include <vector>

#include "../draw_recorder.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_lobby_prolet_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::DrawnSprite;
using gametest::DrawRecorder;

constexpr int32_t kProlet = 125;

struct Prolet : kwl::View {
  using View::View;
  Field<"index"> index{*this};
  Field<"scroll"> scroll{*this};
  Field<"map"> map{*this};
  Field<"side"> side{*this};
  Field<"setZone"> setZone{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"mapData"> mapData{*this};
};

struct ProletEntry : kwl::View {
  using View::View;
  Field<"tiles"> tiles{*this};
  Field<"side"> side{*this};
};

class ProletTest : public gametest::GameTest {
 protected:
  static void Draw(CInstance* i) { kwl_Object_obj_lobby_prolet_Draw_0(i, i); }
  static void SetZone(CInstance* i, int map) { kwl::CallMethodOn(i, Prolet(i).setZone.value(), map); }
  // The picture drawn last (the last draw of a frame), or -1 for none.
  static int Picture() {
    const std::vector<DrawnSprite>& d = DrawRecorder::Drawn();
    return d.empty() ? -1 : d.back().sprite;
  }
};

// Map 6's first picture (720 wide) pans left at 0.8 pixels a frame, fading in
// over its first 32 pixels and out over its last 48, then the second (400
// high) pans up; after the fourth the first comes again.
TEST_F(ProletTest, ANewBackdropPansMap6sPicturesInTurnWithTheirAxes) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* i = Instance_CreateDepth(kProlet, 0, nullptr, nullptr, 0, 0);
  const Prolet p(i);
  EXPECT_EQ(p.map.num().real(), 6);
  DrawRecorder recorder;
  struct Seen {
    int frame;
    double x, y, alpha;
  };
  std::vector<Seen> first;
  int frames = 0;
  while (p.index.num().real() == 0 && frames < 1000) {
    Draw(i);
    ++frames;
    const DrawnSprite& d = DrawRecorder::Drawn().back();
    if (d.sprite == 723) first.push_back({frames, d.x, d.y, d.alpha});
  }
  // 720 - 480 = 240 pixels at 0.8 a frame: the next picture in frame 301.
  EXPECT_EQ(frames, 301);
  ASSERT_GE(first.size(), 300u);
  EXPECT_NEAR(first[0].x, -0.8, 1e-9);
  EXPECT_EQ(first[0].y, 0);
  EXPECT_NEAR(first[0].alpha, 0.8 / 32, 1e-9);
  EXPECT_NEAR(first[149].x, -120, 1e-9);
  EXPECT_GE(first[149].alpha, 1);
  EXPECT_LT(first.back().alpha, 0.1);  // faded out at the far edge
  // The second picture pans along its height.
  Draw(i);
  const DrawnSprite& second = DrawRecorder::Drawn().back();
  EXPECT_EQ(second.sprite, 724);
  EXPECT_EQ(second.x, 0);
  EXPECT_NEAR(second.y, -0.8, 1e-9);
  std::vector<int> order;
  std::vector<bool> axes;
  for (int f = 0; f < 2000 && order.size() < 4; ++f) {
    const int index = int(p.index.num().real());
    if (order.empty() || order.back() != index) {
      order.push_back(index);
      axes.push_back(p.side.value().truthy());
    }
    Draw(i);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(axes, (std::vector<bool>{true, false, true, false}));
}

// The backdrop draws a picture at (-scroll, 0), or (0, -scroll) along its
// height, for every scroll from 0 to its length past the screen's: each of the
// 21 maps' pictures covers the whole 480 x 270 screen all along its pan, its
// origin at its corner.
TEST_F(ProletTest, EveryPictureCoversTheScreenAllAlongItsPan) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* i = Instance_CreateDepth(kProlet, 0, nullptr, nullptr, 0, 0);
  const kwl::Value table = Prolet(i).mapData.value();
  ASSERT_EQ(kwl::array_length(table).real(), 21);
  int pictures = 0;
  for (int32_t map = 0; map < 21; ++map) {
    const ProletEntry entry(kwl::Place::Of(kwl::array_get(table, map)));
    const kwl::Value tiles = entry.tiles.value(), sides = entry.side.value();
    for (int32_t k = 0; k < int32_t(kwl::array_length(tiles).real()); ++k) {
      const kwl::Value sprite = kwl::array_get(tiles, k);
      SCOPED_TRACE("map " + std::to_string(map) + ", picture " + std::to_string(sprite.integer()));
      const bool down = kwl::array_get(sides, k).truthy();
      const double w = kwl::Call(kwl::kFn<"sprite_get_width">, sprite).num().real();
      const double h = kwl::Call(kwl::kFn<"sprite_get_height">, sprite).num().real();
      const double ox = kwl::Call(kwl::kFn<"sprite_get_xoffset">, sprite).num().real();
      const double oy = kwl::Call(kwl::kFn<"sprite_get_yoffset">, sprite).num().real();
      const double pan = down ? h - 270 : w - 480;
      ASSERT_GT(pan, 0);
      for (double scroll : {0.0, pan}) {
        const double left = (down ? 0 : -scroll) - ox, top = (down ? -scroll : 0) - oy;
        EXPECT_LE(left, 0) << scroll;
        EXPECT_LE(top, 0) << scroll;
        EXPECT_GE(left + w, 480) << scroll;
        EXPECT_GE(top + h, 270) << scroll;
      }
      ++pictures;
    }
  }
  EXPECT_GE(pictures, 60);
}

TEST_F(ProletTest, SetZonePicksAMapAndMap20ShowsOnlyItsPattern) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* i = Instance_CreateDepth(kProlet, 0, nullptr, nullptr, 0, 0);
  const Prolet p(i);
  SetZone(i, 7);
  EXPECT_EQ(p.map.num().real(), 7);
  EXPECT_EQ(p.scroll.num().real(), 0);
  SetZone(i, 20);
  DrawRecorder recorder;
  for (int f = 0; f < 100; ++f) Draw(i);
  std::set<int> drawn;
  for (const DrawnSprite& d : DrawRecorder::Drawn()) drawn.insert(d.sprite);
  EXPECT_EQ(drawn, (std::set<int>{67}));
  // Each map starts on one of its own pictures.
  for (int k = 0; k < 20; ++k) {
    SetZone(i, 1);
    EXPECT_GE(p.index.num().real(), 0);
    EXPECT_LE(p.index.num().real(), 1);
  }
  // An id beyond the table keeps what is shown.
  SetZone(i, 40);
  EXPECT_EQ(p.map.num().real(), 1);
}

}  // namespace
