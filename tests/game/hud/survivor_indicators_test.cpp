// The local player's arrows: the tracker arrow follows its target and hides
// with it or with a dead player; the demon's arrow finds the nearest killer
// puppet; the lantern arrow ends with a demon or dead player; the ring arrow
// waits for the map's shards; each is drawn at the player's place in the view,
// the demon's over the head by character.
#include <cmath>
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "runtime/run/instance_create.h"

// Declared outside the gametest namespace, since inside it these would name different functions
// and not link to the object events. The tests call them directly, so one chosen event runs at a
// time.
void kwl_Object_obj_surv_indicator_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_surv_indicator_Alarm_0(CInstance* self, CInstance* other);
void kwl_Object_obj_surv_indicator_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_demon_indicator_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_demon_indicator_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_surv_lampindicator_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_surv_ringindicator_Step_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

constexpr int32_t kTracker = 267, kLamp = 268, kRingArrow = 269, kDemonArrow = 55;
constexpr int32_t kPuppet = 223, kCamera = 34, kBigRing = 25, kShardController = 239, kLantern = 286;

// The fields the tests set or read on the arrows. target holds an instance id, or -4 for none,
// while targetX and targetY give the lantern arrow a fixed place to aim at.
struct Arrow : kwl::View {
  using View::View;
  Field<"target"> target{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"visible"> visible{*this};
  Field<"depth"> depth{*this};
};

// One view for several kinds of instance: the player's state, a puppet's character, the camera's
// corner and the shard controller's shardCount are all reached through it.
struct Thing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"character"> character{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hp"> hp{*this};
  Field<"shards"> shards{*this};
  Field<"shardCount"> shardCount{*this};
};

double ArrowNum(const kwl::Value& v) { return v.num().real(); }

CInstance* Make(int32_t object, double x, double y) { return Instance_CreateDepth(object, 0, nullptr, nullptr, x, y); }

// The character decides which side a puppet is on: the tests use 0 for a killer, 2 for a survivor.
CInstance* PuppetAt(double x, double y, int character) {
  CInstance* p = Make(kPuppet, x, y);
  Thing(p).character = character;
  return p;
}

// Runs one event with the instance as both self and other, inside a frame of its own. No game step
// passes, so what a test set up stays as it was until the event reads it.
void RunEvent(void (*event)(CInstance*, CInstance*), CInstance* self) {
  kwl::Frame frame("test", self, self);
  event(self, self);
}

// The id as a script number, the form in which target is set and compared.
kwl::Value Id(CInstance* i) { return kwl::Value(double(i->i_id)); }

TEST_F(SceneTest, TheTrackerArrowFollowsItsTargetWhileThePlayerLives) {
  const Thing p(StandOnFloor(kKnux, 500));
  CInstance* arrow = Make(kTracker, 500, 400);
  const Arrow a(arrow);
  EXPECT_EQ(ArrowNum(a.depth.value()), -200);
  RunEvent(kwl_Object_obj_surv_indicator_Step_0, arrow);
  EXPECT_FALSE(kwl::Value(a.visible.value()).truthy());  // no target
  // The puppet shares x 500 with the player and the arrow, so the direction is vertical; y grows
  // downward, so the smaller y lies up, at 90 degrees.
  CInstance* puppet = PuppetAt(500, kStanding - 100, 3);
  a.target = Id(puppet);
  RunEvent(kwl_Object_obj_surv_indicator_Step_0, arrow);
  EXPECT_NEAR(ArrowNum(a.image_angle.value()), 90, 1e-9);  // straight up
  EXPECT_TRUE(kwl::Value(a.visible.value()).truthy());
  // The target stays set, so it is the player's death that hides the arrow here.
  p.isDead = true;
  RunEvent(kwl_Object_obj_surv_indicator_Step_0, arrow);
  EXPECT_FALSE(kwl::Value(a.visible.value()).truthy());
  p.isDead = false;
  RunEvent(kwl_Object_obj_surv_indicator_Alarm_0, arrow);
  // -4 is the script language's noone: the alarm drops the target.
  EXPECT_EQ(ArrowNum(a.target.value()), -4);
  EXPECT_FALSE(kwl::Value(a.visible.value()).truthy());
}

// The nearest killer puppet, not the nearest puppet nor the first killer.
TEST_F(SceneTest, TheDemonsArrowPointsAtTheNearestKiller) {
  StandOnFloor(kAmy, 500);
  CInstance* arrow = Make(kDemonArrow, 500, kStanding);
  const Arrow a(arrow);
  // An angle that none of the puppets below would give, so it shows whether the step left the
  // arrow alone.
  a.image_angle = 33;
  RunEvent(kwl_Object_obj_demon_indicator_Step_0, arrow);
  EXPECT_EQ(ArrowNum(a.image_angle.value()), 33);  // nobody: kept
  PuppetAt(900, kStanding, 0);        // a killer far right
  PuppetAt(550, kStanding, 2);        // a survivor close by
  CInstance* near = PuppetAt(200, kStanding, 0);  // the nearer killer, left
  // From x 500 the killers are 400 and 300 pixels away and the survivor 50. Taking the first
  // killer or the nearest puppet would both give 0 degrees; the right choice gives 180.
  RunEvent(kwl_Object_obj_demon_indicator_Step_0, arrow);
  EXPECT_EQ(ArrowNum(a.target.value()), double(near->i_id));
  EXPECT_NEAR(ArrowNum(a.image_angle.value()), 180, 1e-9);
  EXPECT_TRUE(kwl::Value(a.visible.value()).truthy());
}

TEST_F(SceneTest, TheLanternArrowAimsAtItsLanternAndEndsWithADemonOrADeadPlayer) {
  struct Case {
    const char* what;
    bool lantern;
    double revivalTimes;
    bool dead;
    bool stays;
    // Compared just in the rows where the arrow stays; 12 is the angle it starts with, so it means
    // unchanged.
    double angle;
  };
  const Case cases[] = {
      {"aims", true, 0, false, true, 0},
      {"no lantern: kept", false, 0, false, true, 12},
      {"a demon", true, 2, false, false, 12},
      {"dead", true, 0, true, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Thing p(StandOnFloor(kTails, 500));
    // The lantern stands at the origin, to the left, while the target coordinates lie to the
    // right. An angle of 0 therefore shows that the arrow aims by targetX and targetY, not by the
    // lantern's own place.
    if (c.lantern) Make(kLantern, 0, 0);
    p.revivalTimes = c.revivalTimes;
    p.isDead = c.dead;
    CInstance* arrow = Make(kLamp, 500, kStanding);
    const Arrow a(arrow);
    a.targetX = 900;
    a.targetY = kStanding;
    a.image_angle = 12;
    // Taken before the step, which may end the arrow; afterwards the id answers whether it still
    // exists, and its fields are read if it does.
    const kwl::Value id = Id(arrow);
    RunEvent(kwl_Object_obj_surv_lampindicator_Step_0, arrow);
    EXPECT_EQ(kwl::instance_exists(id), c.stays);
    if (c.stays) { EXPECT_NEAR(ArrowNum(a.image_angle.value()), c.angle, 1e-9); }
    // The lantern and player of this case must not carry over: the next row expects no lantern at
    // all.
    ClearScene();
  }
}

TEST_F(SceneTest, TheRingArrowWaitsForTheMapsShards) {
  struct Case {
    const char* what;
    bool ring;
    double revivalTimes, hp, shards, count;
    bool shown;
  };
  // Each hidden row differs from the first in a single value, so every condition is shown to hide
  // the arrow alone. The last row has 5 where 6 are needed.
  const Case cases[] = {
      {"all in", true, 0, 100, 2, 6, true},   {"no big ring", false, 0, 100, 2, 6, false},
      {"a demon", true, 2, 100, 2, 6, false}, {"no health", true, 0, 0, 2, 6, false},
      {"no shards", true, 0, 100, 0, 6, false}, {"five of six", true, 0, 100, 2, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Thing p(StandOnFloor(kEgg, 500));
    p.revivalTimes = c.revivalTimes;
    p.hp = c.hp;
    p.shards = c.shards;
    CInstance* controller = Make(kShardController, 0, 0);
    // Two separate counts: shards belongs to the player, shardCount to the controller, and the
    // arrow needs both.
    Thing(controller).shardCount = c.count;
    if (c.ring) {
      // Made first and 300 pixels straight below, it would give 270 degrees; the nearer ring, 200
      // pixels to the left, gives 180.
      Make(kBigRing, 500, kStanding + 300);  // the farther one
      Make(kBigRing, 300, kStanding);
    }
    CInstance* arrow = Make(kRingArrow, 500, kStanding);
    RunEvent(kwl_Object_obj_surv_ringindicator_Step_0, arrow);
    const Arrow a(arrow);
    EXPECT_EQ(kwl::Value(a.visible.value()).truthy(), c.shown);
    if (c.shown) { EXPECT_NEAR(ArrowNum(a.image_angle.value()), 180, 1e-9); }
    ClearScene();
  }
}

TEST_F(SceneTest, ArrowsAreDrawnAtThePlayerInTheViewTheDemonsOverItsHead) {
  struct Case {
    Character character;
    double lift;
  };
  // The lift is how many pixels above the player's place the demon's arrow is drawn; it varies
  // with the character, though two of these share 29.
  for (const Case& c : {Case{kTails, 29}, Case{kCream, 29}, Case{kEgg, 45}, Case{kAmy, 34}}) {
    SCOPED_TRACE(c.character);
    const Thing p(StandOnFloor(c.character, 500));
    // A fraction that tells the rounding apart: 500.4 - 300 = 200.4, which rounds up to 201, where
    // rounding to nearest would give 200.
    p.x = 500.4;
    CInstance* camera = Make(kCamera, 0, 0);
    Thing(camera).x = 300;
    Thing(camera).y = 200;
    // Both arrows are made at the origin, so the places checked below must come from the player
    // and the camera, not from the arrows.
    CInstance* tracker = Make(kTracker, 0, 0);
    CInstance* demon = Make(kDemonArrow, 0, 0);
    Arrow(tracker).visible = true;
    Arrow(tracker).image_angle = 45;
    Arrow(demon).visible = true;
    DrawRecorder recorder;
    RunEvent(kwl_Object_obj_surv_indicator_Draw_64, tracker);
    RunEvent(kwl_Object_obj_demon_indicator_Draw_64, demon);
    // The height is taken from the player's actual y, less the camera's 200, and rounded up like
    // x.
    const double gy = std::ceil(ArrowNum(p.y.value()) - 200);
    ASSERT_EQ(DrawRecorder::Of(807).size(), 1u);
    EXPECT_EQ(DrawRecorder::Of(807)[0].x, 201);
    EXPECT_EQ(DrawRecorder::Of(807)[0].y, gy);
    EXPECT_EQ(DrawRecorder::Of(807)[0].angle, 45);
    ASSERT_EQ(DrawRecorder::Of(487).size(), 1u);
    // Smaller y is higher on the screen, so the lift is subtracted.
    EXPECT_EQ(DrawRecorder::Of(487)[0].y, gy - c.lift);
    // Hidden arrows draw nothing.
    Arrow(tracker).visible = false;
    // Drops the two draws recorded above; otherwise the list could not be empty after the hidden
    // arrow's event.
    DrawRecorder::Drawn().clear();
    RunEvent(kwl_Object_obj_surv_indicator_Draw_64, tracker);
    EXPECT_TRUE(DrawRecorder::Drawn().empty());
    ClearScene();
  }
}

}  // namespace
}  // namespace gametest
