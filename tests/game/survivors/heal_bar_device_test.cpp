// The heal bar drawn on the live device and read back: its sprite at the frame
// of its progress, placed in the GUI at its room position less the camera's
// corner, and nothing without a camera.
#include <vector>

#include "../game_device.h"
#include "../scene.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_heal_progress_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;

constexpr int32_t kHealBarObject = 113, kCamera = 34, kBarSprite = 478;
// The bar's sprite: 32 x 6 with its origin at (16, 3).
constexpr int kLeft = 16, kTop = 3, kWidth = 32, kHeight = 6;

struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
};

class HealBarDeviceTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
  static void Clear() {
    ResetGameDevice();
    GR_D3D_SetView(0, 0, kDeviceWidth, kDeviceHeight, 0);
  }
  // The pixels of the sprite's rectangle drawn with its origin at (x, y).
  static std::vector<uint32_t> Area(int x, int y) {
    std::vector<uint32_t> out;
    for (int py = y - kTop; py < y - kTop + kHeight; ++py)
      for (int px = x - kLeft; px < x - kLeft + kWidth; ++px) out.push_back(DevicePixel(px, py));
    return out;
  }
  static std::vector<uint32_t> Reference(int frame, int x, int y) {
    Clear();
    kwl::Frame f("test", nullptr, nullptr);
    kwl::Call(kwl::kFn<"draw_sprite">, kwl::SpriteRef(kBarSprite), frame, x, y);
    return Area(x, y);
  }
};

TEST_F(HealBarDeviceTest, TheBarIsDrawnAtItsFrameRelativeToTheCamera) {
  CInstance* camera = Instance_CreateDepth(kCamera, 0, nullptr, nullptr, 0, 0);
  Placed(camera).x = 100;
  Placed(camera).y = 50;
  CInstance* bar = Instance_CreateDepth(kHealBarObject, 0, nullptr, nullptr, 0, 0);
  Placed(bar).x = 300.6;
  Placed(bar).y = 200.4;
  Placed(bar).image_index = 8.5;
  const std::vector<uint32_t> eighth = Reference(8, 200, 150);
  ASSERT_NE(eighth, Reference(0, 200, 150)) << "the frames must differ for the test to see one";
  Clear();
  kwl_Object_obj_heal_progress_Draw_64(bar, bar);
  EXPECT_EQ(Area(200, 150), eighth);
  // No camera, no view to place it in: nothing drawn.
  Instance_Destroy(camera);
  Clear();
  kwl_Object_obj_heal_progress_Draw_64(bar, bar);
  EXPECT_EQ(Area(200, 150), std::vector<uint32_t>(size_t(kWidth * kHeight), DevicePixel(5, 5)));
}

}  // namespace
