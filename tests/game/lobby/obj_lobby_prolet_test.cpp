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

// The data's placeholder pictures are no longer than the screen: each is
// passed over in its first frame, so the pictures go by one a frame.
TEST_F(ProletTest, ANewBackdropGoesThroughMap6sPicturesWithTheirAxes) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* i = Instance_CreateDepth(kProlet, 0, nullptr, nullptr, 0, 0);
  const Prolet p(i);
  EXPECT_EQ(p.map.num().real(), 6);
  DrawRecorder recorder;
  Draw(i);
  EXPECT_EQ(Picture(), 723);
  EXPECT_LT(p.image_alpha.num().real(), 0);  // nothing of a passed picture shows
  std::vector<int> order;
  std::vector<bool> axes;
  for (int f = 0; f < 5; ++f) {
    order.push_back(int(p.index.num().real()));
    axes.push_back(p.side.value().truthy());
    Draw(i);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 0, 1}));
  EXPECT_EQ(axes, (std::vector<bool>{true, false, true, false, true}));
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
