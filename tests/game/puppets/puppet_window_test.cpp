// Each of the ten characters as another player's puppet, drawn on the live
// device by its own events and read back: the body where the puppet stands
// and its nickname above it in its side's colour.
#include <string>

#include "../game_device.h"
#include "../scene.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

void kwl_Object_obj_player_puppet_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_player_puppet_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_player_puppet_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;

constexpr int kX = 160, kY = 150;

struct PlacedAt : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class PuppetWindowTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
};

bool Lit(uint32_t p) { return (p & 0xFFFFFFu) != 0; }

// A lit pixel of the name's hue: the glyphs' shades tinted by the name's
// colour keep only that colour's channel.
bool InNameColour(uint32_t p, uint32_t colour) {
  for (int c = 0; c < 3; ++c) {
    const bool wanted = ChannelOf(colour, c) != 0;
    if ((ChannelOf(p, c) != 0) != wanted) return false;
  }
  return true;
}

TEST_F(PuppetWindowTest, EveryCharacterIsDrawnWithItsNameAboveIt) {
  struct Case {
    const char* name;
    double character, killer;
    uint32_t nameColour;  // red in the low byte
  };
  const Case cases[] = {
      {"exe", 0, 0, 0x0000FF},   {"chaos", 0, 1, 0x0000FF}, {"exetior", 0, 2, 0x0000FF},
      {"exeller", 0, 3, 0x0000FF}, {"tails", 1, 0, 0x008000}, {"knux", 2, 0, 0x008000},
      {"egg", 3, 0, 0x008000},   {"amy", 4, 0, 0x008000},   {"cream", 5, 0, 0x008000},
      {"sally", 6, 0, 0x008000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ResetGameDevice();
    CInstance* camera = Instance_CreateDepth(game::puppet::obj_camera, 0, nullptr, nullptr, 0, 0);
    PlacedAt(camera).x = 0;
    PlacedAt(camera).y = 0;
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    const game::Puppet p(i);
    p.character = k.character;
    p.exeCharacter = k.killer;
    p.nickname = "player";
    p.x = kX;
    p.y = kY;
    p.isDemonized = k.character == 0;
    kwl_Object_obj_player_puppet_Draw_72(i, i);
    kwl_Object_obj_player_puppet_Draw_0(i, i);
    kwl_Object_obj_player_puppet_Draw_64(i, i);
    EXPECT_TRUE(Lit(DevicePixel(kX, kY))) << "the body where the puppet stands";
    // The name's row: from 43 above the feet to the top of the body.
    kwl::Frame frame("test", i, i);
    const double top = kY - kwl::Call(kwl::kFn<"sprite_get_yoffset">, p.sprite_index).num().real();
    int named = 0;
    for (int y = kY - 43; y < std::min(top, double(kY - 30)); ++y)
      for (int x = kX - 40; x < kX + 40; ++x)
        if (InNameColour(DevicePixel(x, y), k.nameColour)) ++named;
    EXPECT_GT(named, 10) << "the nickname above the body";
    ClearScene();
  }
}

}  // namespace
