// The copy of a positional sound at the other end of the wrapping map: every
// begin step (once a camera exists) it stands opposite its source emitter at
// the gain of its distance from the listening point, and it ends, freeing its
// emitter, when its voice stops or its source emitter is freed.
#include "game/hud/sound_fixture.h"

void kwl_Object_obj_majong_sound_Step_1(CInstance* self, CInstance* other);

namespace {

using gametest::SoundTest;
using game::sound::MirrorSound;
using kwl::Value;

const kwl::Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");
constexpr int32_t kHum = 56;
constexpr int32_t kWrappingRoom = 14;
constexpr int32_t kWidth = 2000;
constexpr double kShift = kWidth - 512;

class MirrorTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    if (HasFatalFailure()) return;
    InRoom(kWrappingRoom, kWidth);
  }
  // The source emitter near the left end and the copy made for it.
  CInstance* Mirrored(const Value& source) {
    scr_audio_play_3d(source, kwl::SoundRef(kHum), true, 0);
    const std::vector<CInstance*> copies = All(game::sound::obj_majong_sound);
    return copies.size() == 1 ? copies[0] : nullptr;
  }
  static void BeginStep(CInstance* copy) { kwl_Object_obj_majong_sound_Step_1(copy, copy); }
};

TEST_F(MirrorTest, ItEndsWithItsVoiceOrItsSourceEmitterAndFreesItsOwnEmitter) {
  struct Case {
    const char* what;
    bool stopVoice, freeSource, camera;
    bool ends;
  };
  const Case cases[] = {
      {"both still there", false, false, true, false},
      {"its voice stopped", true, false, true, true},
      {"its source emitter freed", false, true, true, true},
      {"no camera: nothing is looked at", true, true, false, false},
  };
  kwl::Frame frame("test", nullptr, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.camera) CameraAt(0, 0);
    const Value source = Emitter(100, 300);
    CInstance* copy = Mirrored(source);
    ASSERT_NE(copy, nullptr);
    const int32_t id = copy->i_id;
    const Value own = MirrorSound(copy).emitter.value();
    if (c.stopVoice) kwl::audio_stop_sound(MirrorSound(copy).esndid.value());
    if (c.freeSource) kwl::Call(kwl::kFn<"audio_emitter_free">, source);
    BeginStep(copy);
    EXPECT_EQ(kwl::instance_exists(Value(double(id))), !c.ends);
    EXPECT_EQ(Exists(own), !c.ends);
    if (c.ends && !c.freeSource) { EXPECT_TRUE(Exists(source)); }
    kwl::Call(kwl::kFn<"audio_stop_all">);
    ClearScene();
  }
}

TEST_F(MirrorTest, ItFollowsItsSourceWhileNearAnEndAndStaysPutElsewhere) {
  kwl::Frame frame("test", nullptr, nullptr);
  CInstance* camera = CameraAt(0, 0);
  const Value source = Emitter(100, 300);
  CInstance* copy = Mirrored(source);
  ASSERT_NE(copy, nullptr);
  const Value own = MirrorSound(copy).emitter.value();
  struct Step {
    const char* what;
    double sourceX, sourceY;
    double copyX, copyY;
    double listenX;  // the listening point's x (its y is the source's)
    double gain;
  };
  const Step steps[] = {
      {"near the left end", 50, 320, 50 + kShift, 320, 50 + kShift - 350, 0.5},
      {"near the right end", kWidth - 10, 320, kWidth - 10 - kShift, 320, kWidth - 10 - kShift, 1},
      {"in the middle: where it was, at its last gain", 1000, 200, kWidth - 10 - kShift, 320, 0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    kwl::Call(kwl::kFn<"audio_emitter_position">, source, s.sourceX, s.sourceY, 0);
    MoveTo(camera, s.listenX - 213, s.sourceY - 120);
    BeginStep(copy);
    EXPECT_TRUE(Exists(own));
    EXPECT_EQ(X(own), s.copyX);
    EXPECT_EQ(Y(own), s.copyY);
    EXPECT_NEAR(Gain(own), s.gain, 1e-6);
  }
}

// The map holds one copy placed with the room, never given a voice or an
// emitter: it goes at its first step with a camera and leaves emitter 0,
// another object's, where it was.
TEST_F(MirrorTest, ACopyPlacedWithTheRoomLeavesOtherEmittersAlone) {
  kwl::Frame frame("test", nullptr, nullptr);
  CameraAt(0, 0);
  std::vector<Value> made;
  while (!Exists(Value(0))) made.push_back(Emitter(0, 0));
  kwl::Call(kwl::kFn<"audio_emitter_position">, Value(0), 700, 80, 0);
  const Value voice = kwl::Call(kwl::kFn<"audio_play_sound_on">, Value(0), kwl::SoundRef(kHum), true, 0);
  CInstance* placed = Instance_CreateDepth(game::sound::obj_majong_sound, 0, nullptr, nullptr, 0, 0);
  const int32_t id = placed->i_id;
  EXPECT_EQ(MirrorSound(placed).depth.num().real(), -901);
  BeginStep(placed);
  EXPECT_FALSE(kwl::instance_exists(Value(double(id))));
  EXPECT_TRUE(Exists(Value(0)));
  EXPECT_EQ(X(Value(0)), 700);
  EXPECT_EQ(Y(Value(0)), 80);
  EXPECT_TRUE(Playing(voice));
}

}  // namespace
