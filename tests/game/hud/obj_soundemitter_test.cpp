// A room's sound source: group -1 until the room's code sets one, an emitter
// of its own from creation to destruction, which every end step stands 16 px
// above the instance at a gain falling linearly to nothing 700 px from the
// view's centre.
#include "sound_fixture.h"

namespace {

using gametest::SoundTest;
using game::sound::SoundEmitter;
using kwl::Value;

TEST_F(SoundTest, ASoundSourceHasNoGroupAndAnEmitterOfItsOwnUntilDestroyed) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* a = Instance_CreateDepth(game::sound::obj_soundemitter, 0, nullptr, nullptr, 100, 200);
  CInstance* b = Instance_CreateDepth(game::sound::obj_soundemitter, 0, nullptr, nullptr, 300, 200);
  const Value ea = SoundEmitter(a).emitter.value(), eb = SoundEmitter(b).emitter.value();
  EXPECT_EQ(SoundEmitter(a).stype.num().real(), -1);
  EXPECT_TRUE(Exists(ea));
  EXPECT_TRUE(Exists(eb));
  EXPECT_NE(ea.num().real(), eb.num().real());
  kwl::instance_destroy(Value(double(a->i_id)));
  EXPECT_FALSE(Exists(ea));
  EXPECT_TRUE(Exists(eb));
}

TEST_F(SoundTest, EachEndStepTheEmitterFollowsTheSourceAtTheGainOfItsDistanceFromTheViewsCentre) {
  struct Case {
    double distance, gain;
  };
  const Case cases[] = {{0, 1}, {140, 0.8}, {350, 0.5}, {700, 0}, {900, 0}};
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* source = Instance_CreateDepth(game::sound::obj_soundemitter, 0, nullptr, nullptr, 1000, 500);
  const SoundEmitter s(source);
  CInstance* camera = CameraAt(0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // The view's centre (240, 135 into it) `distance` left of the source's
    // left edge, level with its top.
    MoveTo(camera, 1000 - c.distance - 240, 500 - 135);
    kwl_Object_obj_soundemitter_Step_2(source, source);
    EXPECT_NEAR(Gain(s.emitter.value()), c.gain, 1e-6);
    EXPECT_EQ(X(s.emitter.value()), 1000);
    EXPECT_EQ(Y(s.emitter.value()), 500 - 16);
  }
  // It follows the instance.
  MoveTo(source, 1200, 640);
  kwl_Object_obj_soundemitter_Step_2(source, source);
  EXPECT_EQ(X(s.emitter.value()), 1200);
  EXPECT_EQ(Y(s.emitter.value()), 640 - 16);
}

}  // namespace
