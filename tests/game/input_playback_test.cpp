// A recorded run played back: the debug input recorder records a character's
// run (keys and the pointer) with the random generator's state, and the same
// scene played back from the file goes through the same states frame by frame.
#include <sstream>
#include <string>
#include <vector>

#include "runtime/input/input_recorder.h"
#include "runtime/input/input_recording_format.h"
#include "scene.h"

namespace {

using namespace gametest;

class PlaybackTest : public SceneTest {
 protected:
  void TearDown() override {
    g_InputRecorder.Reset();
    SceneTest::TearDown();
  }
  static std::string State(const game::Player& p) {
    std::ostringstream out;
    out.precision(17);
    out << Num(p.x) << "," << Num(p.y) << " g" << Num(p.gspd) << " x" << Num(p.xspd) << " y" << Num(p.yspd)
        << (bool(p.isGrounded) ? " ground" : " air") << (bool(p.isJumping) ? " jump" : "");
    return out.str();
  }
};

TEST_F(PlaybackTest, ARecordedRunGoesThroughTheSameStatesWhenPlayedBack) {
  // Run right, jump, run left, crouch: keys change in 60 frames.
  struct Change {
    int frame, key;
    bool down;
  };
  const Change changes[] = {{0, kKeyRight, true},  {12, kKeyJump, true},  {14, kKeyJump, false},
                            {30, kKeyRight, false}, {31, kKeyLeft, true}, {45, kKeyLeft, false},
                            {46, kKeyDown, true},   {55, kKeyDown, false}};
  constexpr int kFrames = 60;
  std::vector<std::string> recorded;
  {
    game::Player p(StandOnFloor(kTails, 300));
    ASSERT_TRUE(g_InputRecorder.Start(kRecordMouseDevice0 | kRecordKeyboard));
    for (int frame = 0; frame < kFrames; ++frame) {
      for (const Change& c : changes) {
        if (c.frame != frame) continue;
        if (c.down) {
          Hold(c.key);
        } else {
          Release(c.key);
        }
      }
      Step();
      recorded.push_back(State(p));
    }
    ASSERT_TRUE(g_InputRecorder.Save("run.rec"));
  }
  EXPECT_NE(recorded.front(), recorded.back()) << "the run went somewhere";
  ClearScene();

  game::Player p(StandOnFloor(kTails, 300));
  ASSERT_TRUE(g_InputRecorder.Load("run.rec"));
  ASSERT_TRUE(g_InputRecorder.StartPlayback());
  for (int frame = 0; frame < kFrames; ++frame) {
    Step();
    ASSERT_EQ(State(p), recorded[size_t(frame)]) << "frame " << frame;
  }
}

}  // namespace
