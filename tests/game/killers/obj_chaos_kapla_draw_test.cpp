// The chaos killer's water drop drawn by its own Draw event on the live device
// and read back: in the chaos palette on the killer's machine, in the killer
// puppet's palette on a survivor's, and black on the dark map.
#include <algorithm>
#include <string>
#include <vector>

#include "../game_device.h"
#include "killer_fixture.h"

void kwl_Object_obj_chaos_kapla_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace killertest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

constexpr int kX = 100, kY = 100;
constexpr int32_t kDrawnDrop = 36, kDrawnPuppet = 223, kDrawScratchRoom = 7;
constexpr int kChaosOwner = 41;  // palette owner of the chaos killer's colours

struct Registry : kwl::View {
  Registry() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
};
struct Entry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};
struct KaplaDrawPuppet : kwl::View {
  using View::View;
  Field<"character"> character{*this};
  Field<"fromPallete"> fromPallete{*this};
  Field<"toPallete"> toPallete{*this};
};

class ChaosKaplaDrawTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    g_CurrentRoomIndex = kDrawScratchRoom;
    SceneTest::TearDown();
  }
  // The chaos palette (entry 0 of its owner), or none.
  static std::pair<Value, Value> Palette(bool chaos) {
    kwl::Frame frame("test", nullptr, nullptr);
    if (!chaos) return {Call(kFn<"@@NewKwLArray@@">), Call(kFn<"@@NewKwLArray@@">)};
    const Value entries = Call(kFn<"ds_map_find_value">, Registry().palettes.value(), kChaosOwner);
    const Entry e(kwl::Place::Of(kwl::array_get(entries, 0)));
    return {e.from.value(), e.to.value()};
  }
  static void UseLocal(bool chaos) {
    const auto [from, to] = Palette(chaos);
    kwl::Frame frame("test", nullptr, nullptr);
    game::global.palleteFrom = from;
    game::global.palleteTo = to;
  }
  // A drop at (kX, kY) made and drawn by its own events; the pixels of its
  // whole sprite read back.
  std::vector<uint32_t> DrawDrop() {
    ResetGameDevice();
    CInstance* d = Instance_CreateDepth(kDrawnDrop, 0, nullptr, nullptr, kX, kY);
    kwl::Frame frame("test", d, d);
    kwl_Object_obj_chaos_kapla_Draw_0(d, d);
    std::vector<uint32_t> pixels;
    for (int y = kY - 2; y < kY + 2; ++y) {
      for (int x = kX - 3; x < kX + 3; ++x) pixels.push_back(DevicePixel(x, y) & 0xFFFFFFu);
    }
    ClearScene();
    return pixels;
  }
};

TEST_F(ChaosKaplaDrawTest, ADropIsSeenInTheChaosPlayersPalette) {
  // Its own colours: all but the corners of its box drawn.
  game::global.character = 0;
  UseLocal(false);
  const std::vector<uint32_t> plain = DrawDrop();
  EXPECT_GE(std::count_if(plain.begin(), plain.end(), [](uint32_t p) { return p != 0; }), 16);
  // On the killer's machine: the local palette.
  UseLocal(true);
  const std::vector<uint32_t> local = DrawDrop();
  EXPECT_NE(local, plain) << "the chaos palette replaced none of the drop's colours";
  // On a survivor's machine: the killer puppet's palette, whatever the local one.
  UseLocal(false);
  game::global.character = 3;
  CInstance* p = Instance_CreateDepth(kDrawnPuppet, 0, nullptr, nullptr, 300, 300);
  {
    const auto [from, to] = Palette(true);
    kwl::Frame frame("test", p, p);
    const KaplaDrawPuppet v(p);
    v.character = 0;
    v.fromPallete = from;
    v.toPallete = to;
  }
  EXPECT_EQ(DrawDrop(), local);
}

TEST_F(ChaosKaplaDrawTest, OnTheDarkMapADropIsDrawnBlack) {
  game::global.character = 0;
  UseLocal(true);
  const std::vector<uint32_t> elsewhere = DrawDrop();
  EXPECT_GE(std::count_if(elsewhere.begin(), elsewhere.end(), [](uint32_t p) { return p != 0; }), 16);
  g_CurrentRoomIndex = 0;
  for (uint32_t p : DrawDrop()) EXPECT_EQ(p, 0u);
}

}  // namespace
