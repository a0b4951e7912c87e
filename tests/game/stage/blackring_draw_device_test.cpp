// A black ring on the live device: in the endless map (room 14) a ring near
// either end is drawn a second time at the matching spot of the other end; a
// ring in the middle, or in any other room, is drawn once.
#include <vector>

#include "game/game_device.h"
#include "game/stage/stage_fixture.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"

// The ring's Draw event, as the game's code defines it.
void kwl_Object_obj_blackring_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::StageTest;
using game::stage::BlackRing;
namespace obj = game::stage::object;

// A filled 32 by 32 sprite with its origin at the centre, so a spot's centre
// pixel tells whether it was drawn (the ring's own look is hollow and dark).
constexpr int32_t kSolidSprite = 0;
constexpr double kSpriteWidth = 32;
constexpr int kScreenX = 160, kScreenY = 120;

class BlackRingOnDevice : public StageTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    StageTest::SetUp();
    if (HasFatalFailure()) return;
    m_room = g_CurrentRoomIndex;
    m_width = g_RunRoom->width;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    g_CurrentRoomIndex = m_room;
    g_RunRoom->width = m_width;
    StageTest::TearDown();
  }
  // Whether the ring's Draw event leaves room x `spot` (on the ring's line)
  // lit: the world is moved so that the spot is at the screen's centre.
  static bool DrawnAt(CInstance* ring, double spot) {
    gametest::ResetGameDevice();
    const kwl::Value shift = kwl::Call(kwl::kFn<"matrix_build">, kScreenX - spot, kScreenY - BlackRing(ring).y.num().real(),
                                       0, 0, 0, 0, 1, 1, 1);
    kwl::Call(kwl::kFn<"matrix_set">, 2, shift);  // the world matrix
    kwl_Object_obj_blackring_Draw_0(ring, ring);
    return (gametest::DevicePixel(kScreenX, kScreenY) & 0xFFFFFFu) != 0;
  }

  int32_t m_room = -1;
  int32_t m_width = 0;
};

TEST_F(BlackRingOnDevice, NearAnEndOfTheEndlessMapItIsDrawnAgainAtTheOtherEnd) {
  struct Case {
    const char* what;
    int32_t room;
    int32_t width;
    double x;
    std::vector<double> drawn, dark;
  };
  // Mirror spots: x + (width - 512) + 32 near the left end, x - (width - 512) - 32
  // near the right end.
  const Case cases[] = {
      {"left end", 14, 2000, 100, {100, 100 + 1488 + kSpriteWidth}, {100 + 1488, 100 + 1488 + 2 * kSpriteWidth}},
      {"right end", 14, 2000, 1900, {1900, 1900 - 1488 - kSpriteWidth}, {1900 - 1488, 1900 - 1488 - 2 * kSpriteWidth}},
      {"just inside the left band", 14, 2000, 511, {511, 511 + 1488 + kSpriteWidth}, {}},
      {"just inside the right band", 14, 2000, 1488, {1488, 1488 - 1488 - kSpriteWidth}, {}},
      {"middle", 14, 2000, 1000, {1000}, {1000 + 1488 + kSpriteWidth, 1000 - 1488 - kSpriteWidth}},
      {"another room", 13, 2000, 100, {100}, {100 + 1488 + kSpriteWidth}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_CurrentRoomIndex = c.room;
    g_RunRoom->width = c.width;
    CInstance* ring = Make(obj::obj_blackring, c.x, 200);
    const BlackRing r(ring);
    r.sprite_index = kwl::SpriteRef(kSolidSprite);
    r.image_index = 0;
    r.image_alpha = 1;
    for (double spot : c.drawn) EXPECT_TRUE(DrawnAt(ring, spot)) << spot;
    for (double spot : c.dark) EXPECT_FALSE(DrawnAt(ring, spot)) << spot;
    Instance_Destroy(ring);
  }
}

}  // namespace
