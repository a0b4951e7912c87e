// The exeller's clone drawn by its Draw event on the live device and read
// back: in the local player's palette when it has no target, in the palette of
// the killer's puppet when it has one, and in the local palette again once
// that puppet is gone (its player left).
#include <cmath>
#include <vector>

#include "../game_device.h"
#include "game/killers/exeller.h"
#include "game/puppets/puppet.h"
#include "killer_fixture.h"
#include "runtime/script/exception.h"

namespace {

using namespace killertest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

constexpr int kCloneX = 100, kCloneY = 100;
constexpr int32_t kDrawnClone = 79, kIdleSprite = 390, kPaletteOwner = 43;

struct ClonePaletteRegistry : kwl::View {
  ClonePaletteRegistry() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
};
struct ClonePaletteEntry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

class ExellerCloneDrawTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
    kwl::Frame frame("test", nullptr, nullptr);
    const Value entries = Call(kFn<"ds_map_find_value">, ClonePaletteRegistry().palettes.value(), kPaletteOwner);
    const ClonePaletteEntry e(kwl::Place::Of(kwl::array_get(entries, 0)));
    m_from = e.from.value();
    m_to = e.to.value();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    // The palettes go before the game that holds them.
    m_from = Value();
    m_to = Value();
    SceneTest::TearDown();
  }
  void LocalPalette(bool exeller) {
    game::global.palleteFrom = exeller ? m_from : Call(kFn<"@@NewKwLArray@@">);
    game::global.palleteTo = exeller ? m_to : Call(kFn<"@@NewKwLArray@@">);
  }
  // The clone idle at (kCloneX, kCloneY), frame 0, drawn by its own Draw event; the
  // pixels of a column through its body.
  std::vector<uint32_t> Draw(const Value& target) {
    ResetGameDevice();
    CInstance* i = Instance_CreateDepth(kDrawnClone, 0, nullptr, nullptr, kCloneX, kCloneY);
    const game::ExellerClone clone(i);
    clone.sprite_index = kwl::SpriteRef(kIdleSprite);
    clone.target = target;
    try {
      kwl::Frame frame("test", i, i);
      Call(kFn<"variable_instance_set">, Value(double(i->i_id)), "image_index", 0);
      kwl_Object_obj_exeller_clone_Draw_0(i, i);
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in the clone's Draw event";
    }
    std::vector<uint32_t> column;
    for (int dy = -20; dy <= 20; dy += 4) column.push_back(DevicePixel(kCloneX, kCloneY + dy) & 0xFFFFFFu);
    Instance_Destroy(i);
    return column;
  }
  // A colour as the exeller's palette shows it: its replacement, else itself.
  uint32_t Swapped(uint32_t rgb) const {
    kwl::Frame frame("test", nullptr, nullptr);
    const int n = int(kwl::array_length(m_from).real()) / 4;
    for (int k = 0; k < n; ++k) {
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        same = same && std::abs(kwl::array_get(m_from, 4 * k + c).num().real() * 255 - ChannelOf(rgb, c)) < 1;
      }
      if (!same) continue;
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) out |= uint32_t(std::lround(kwl::array_get(m_to, 4 * k + c).num().real() * 255)) << (8 * c);
      return out;
    }
    return rgb;
  }
  static void ExpectNear(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t r = 0; r < got.size(); ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(ChannelOf(got[r], c), ChannelOf(want[r], c), 1.5) << "row " << r;
  }

  Value m_from, m_to;
};

TEST_F(ExellerCloneDrawTest, ItWearsTheLocalPaletteOrTheKillerPuppetsWhileThatPuppetIsThere) {
  LocalPalette(false);
  const std::vector<uint32_t> plain = Draw(kwl::Noone());
  for (uint32_t p : plain) EXPECT_NE(p, 0u);
  std::vector<uint32_t> swapped;
  for (uint32_t p : plain) swapped.push_back(Swapped(p));
  ASSERT_NE(swapped, plain) << "the palette replaced none of the colours looked at";
  // The killer's side: no target, the local palette.
  LocalPalette(true);
  ExpectNear(Draw(kwl::Noone()), swapped);
  // The survivors' side: the killer's puppet's palette, not the local one.
  LocalPalette(false);
  CInstance* puppet = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
  {
    kwl::Frame frame("test", puppet, puppet);
    game::Puppet(puppet).fromPallete = m_from;
    game::Puppet(puppet).toPallete = m_to;
  }
  const Value target(double(puppet->i_id));
  ExpectNear(Draw(target), swapped);
  // The puppet gone: the local palette again, no script error.
  Instance_Destroy(puppet);
  ExpectNear(Draw(target), plain);
}

}  // namespace
