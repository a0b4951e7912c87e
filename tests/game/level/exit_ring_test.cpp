// The exit ring: only a living, undemonized survivor clear of the red ring
// asks to leave, and only while the ring is open, on every step it is
// touched; the ring fades in behind the local player. The escape flash ends
// with its last frame. The death zone moves a dead body to the nearest
// fall-recovery point and leaves the living alone.
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_bigring_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_bigring_teleport_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_deathtp_Step_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

constexpr int32_t kBigRing = 25, kTeleport = 16, kDeathZone = 53, kRecovery = 57;
constexpr int kOpen = 128, kClosed = 129;

struct Thing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"state"> state{*this};
  Field<"hp"> hp{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
};

using Messages = std::vector<std::vector<int>>;

void StepOf(void (*event)(CInstance*, CInstance*), CInstance* i) {
  kwl::Frame frame("test", i, i);
  event(i, i);
}

TEST_F(SceneTest, OnlyASurvivorFreeToLeaveAsksThroughTheOpenRing) {
  struct Case {
    const char* what;
    Character character;
    bool dead;
    double revivalTimes, redRingTimer;
    int sprite;
    bool asks;
  };
  const Case cases[] = {
      {"a survivor", kCream, false, 0, 0, kOpen, true},
      {"revived once", kCream, false, 1, 0, kOpen, true},
      {"a closed ring", kCream, false, 0, 0, kClosed, false},
      {"the killer", kExetior, false, 0, 0, kOpen, false},
      {"a dead survivor", kCream, true, 0, 0, kOpen, false},
      {"a demonized survivor", kCream, false, 2, 0, kOpen, false},
      {"under the red ring", kCream, false, 0, 30, kOpen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Thing local(StandOnFloor(c.character, 500));
    local.isDead = c.dead;
    local.revivalTimes = c.revivalTimes;
    local.redRingTimer = c.redRingTimer;
    CInstance* ring = Instance_CreateDepth(kBigRing, 0, nullptr, nullptr, 500, kStanding);
    const Thing r(ring);
    EXPECT_EQ(Num(r.depth), Num(local.depth) + 5);
    EXPECT_EQ(Num(r.image_alpha), 0);
    r.sprite_index = kwl::SpriteRef(c.sprite);
    Recorded().messages.clear();
    StepOf(kwl_Object_obj_bigring_Step_0, ring);
    StepOf(kwl_Object_obj_bigring_Step_0, ring);
    const Messages expected = c.asks ? Messages{{0, 121}, {0, 121}} : Messages{};
    EXPECT_EQ(Recorded().messages, expected);
    // A step that ends early skips the fade.
    const bool ended = c.sprite == kOpen && !c.asks;
    EXPECT_NEAR(Num(r.image_alpha), ended ? 0 : 0.02, 1e-9);
    ClearScene();
  }
}

TEST_F(SceneTest, TheRingFadesInWithoutALocalPlayerAndTheFlashEnds) {
  game::global.player = kwl::Noone();
  CInstance* ring = Instance_CreateDepth(kBigRing, 0, nullptr, nullptr, 500, 300);
  EXPECT_EQ(Num(Thing(ring).depth), 0);
  for (int s = 0; s < 150; ++s) StepOf(kwl_Object_obj_bigring_Step_0, ring);
  EXPECT_NEAR(Num(Thing(ring).image_alpha), 1, 0.011);
  CInstance* flash = Instance_CreateDepth(kTeleport, -100, nullptr, nullptr, 500, 300);
  const Thing f(flash);
  const double id = flash->i_id;
  f.image_index = Num(f.image_number) - 2;
  StepOf(kwl_Object_obj_bigring_teleport_Step_0, flash);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(kwl::instance_exists(kwl::Value(id)));
  f.image_index = Num(f.image_number) - 1;
  StepOf(kwl_Object_obj_bigring_teleport_Step_0, flash);
  Step(1);
  EXPECT_FALSE(kwl::instance_exists(kwl::Value(id)));
  // A fresh flash is seen: it plays its frames, two a step, and goes on
  // reaching the last (31 frames: about fifteen steps).
  CInstance* played = Instance_CreateDepth(kTeleport, -100, nullptr, nullptr, 500, 300);
  const double playedId = played->i_id;
  EXPECT_EQ(Num(Thing(played).image_number), 31);
  int steps = 0;
  while (kwl::instance_exists(kwl::Value(playedId)) && steps < 100) {
    Step(1);
    ++steps;
  }
  EXPECT_GE(steps, 14);
  EXPECT_LE(steps, 16);
}

TEST_F(SceneTest, TheDeathZoneMovesOnlyADeadBody) {
  struct Case {
    const char* what;
    double state, hp;
    bool recovery;
    double zoneX;  // the zone's left edge; the body stands at 500
    bool moved;
  };
  const Case cases[] = {
      {"a dead body", 6, 0, true, 436, true},
      {"a shocked survivor", 6, 40, true, 436, false},
      {"a living survivor", 0, 0, true, 436, false},
      {"no recovery point", 6, 0, false, 436, false},
      {"a dead body beside the zone", 6, 0, true, 600, false},
  };
  {
    // A zone of the data: an area of its own, never seen.
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_GE(kwl::Call(kwl::kFn<"object_get_sprite">, kwl::ObjectRef(kDeathZone)).num().real(), 0);
    EXPECT_FALSE(kwl::Call(kwl::kFn<"object_get_visible">, kwl::ObjectRef(kDeathZone)).truthy());
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Thing local(StandOnFloor(kKnux, 500));
    local.state = c.state;
    local.hp = c.hp;
    local.xspd = 3;
    local.gspd = 3;
    // The zone's area is the data's own sprite, widened as a map places it:
    // 128 px square from its corner.
    CInstance* zone = Instance_CreateDepth(kDeathZone, 0, nullptr, nullptr, c.zoneX, kStanding - 64);
    Thing(zone).image_xscale = 8;
    Thing(zone).image_yscale = 8;
    if (c.recovery) {
      Instance_CreateDepth(kRecovery, 0, nullptr, nullptr, 900, 200);
      Instance_CreateDepth(kRecovery, 0, nullptr, nullptr, 100, 100);
    }
    const double x = Num(local.x), y = Num(local.y);
    StepOf(kwl_Object_obj_deathtp_Step_0, zone);
    EXPECT_EQ(Num(local.x), c.moved ? 900 : x);
    EXPECT_EQ(Num(local.y), c.moved ? 198 : y);
    EXPECT_EQ(Num(local.xspd), c.moved ? 0 : 3);
    EXPECT_EQ(Num(local.gspd), c.moved ? 0 : 3);
    ClearScene();
  }
}

}  // namespace
}  // namespace gametest
