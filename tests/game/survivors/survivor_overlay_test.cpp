// The survivors' overlay over the head (gauge frame by health and revivals,
// red-ring form, slow marker, the local ring count and where each sits), the
// animation end (idle's last frames, emotes replayed while their key is held)
// and the end of a slow restoring each character's own speeds.
#include <string>
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "../script_double.h"
#include "game/net/net.h"
#include "game/survivors/survivor.h"
#include "runtime/input/input_state.h"
#include "runtime/run/instance_create.h"

namespace gametest {
namespace {

// Adds the sprite's frame count to the survivor view, which the animation-end test needs to
// express frames counted back from the end.
struct Shown : game::Survivor {
  using Survivor::Survivor;
  Field<"image_number"> image_number{*this};
};

struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

using OverlayEvent = void (*)(CInstance*, CInstance*);
struct Events {
  Character character;
  OverlayEvent gui, end, alarm;
  // Pixels between the survivor's y and the gauge drawn over it. With amy standing at screen y
  // 120, 25 puts the gauge at 95.
  double head;
};
const Events kEvents[] = {
    {kAmy, kwl_Object_obj_amy_Draw_64, kwl_Object_obj_amy_Other_7, kwl_Object_obj_amy_Alarm_4, 25},
    {kCream, kwl_Object_obj_cream_Draw_64, kwl_Object_obj_cream_Other_7, kwl_Object_obj_cream_Alarm_4, 20},
    {kEgg, kwl_Object_obj_egg_Draw_64, kwl_Object_obj_egg_Other_7, kwl_Object_obj_egg_Alarm_4, 36},
    {kKnux, kwl_Object_obj_knux_Draw_64, kwl_Object_obj_knux_Other_7, kwl_Object_obj_knux_Alarm_4, 25},
    {kSally, kwl_Object_obj_sally_Draw_64, kwl_Object_obj_sally_Other_7, kwl_Object_obj_sally_Alarm_4, 25},
    {kTails, kwl_Object_obj_tails_Draw_64, kwl_Object_obj_tails_Other_7, kwl_Object_obj_tails_Alarm_4, 20},
};
// Linear search by character. One without a row gets amy's, so a new character needs its own row
// or it would be tested through amy's events.
const Events& Of(Character c) {
  for (const Events& e : kEvents)
    if (e.character == c) return e;
  return kEvents[0];
}

struct Number {
  double x, y;
  std::string text;
};
// A function-local static shared by the script double and the test. It lives as long as the
// program, so whoever reads it has to empty it first.
std::vector<Number>& Numbers() {
  static std::vector<Number> numbers;
  return numbers;
}
// Takes the place of the number-drawing script and keeps the position and text of each call. It
// expects at least two arguments. A third that is no string leaves the text empty, so a count
// passed as a real would fail the comparison with "15".
RValue* RecordNumber(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  Number n{RValue_ToReal(args[0]), RValue_ToReal(args[1]), ""};
  if (argc > 2 && RValue_Kind(args[2]) == VALUE_STRING) n.text = kwl::Value::Of(*args[2]).str->text;
  Numbers().push_back(n);
  return result;
}

// Calls the event function directly with the instance as both self and other. No Step runs around
// it, so what changes comes from that one event.
void RunEvent(OverlayEvent event, CInstance* i) {
  kwl::Frame frame("test", i, i);
  event(i, i);
}

// Runs the overlay's draw event once per row and compares the recorded sprites and numbers with
// it. The sprites and the ring count are captured by separate recorders, so their order relative
// to each other is not checked.
TEST_F(SceneTest, TheOverlayShowsHealthSlowAndRingsOverEachHead) {
  ScriptDouble number("kwl_Script_scr_number_spr", RecordNumber);
  struct Case {
    const char* what;
    Character character;
    double hp, revivalTimes, redRingTimer;
    bool slow, killerClient;
    int sprite;
    double frame;
    bool marker, rings;
  };
  // The living rows fit a frame of floor(hp / 25) + 1: 24 gives 1, 50 gives 3, 99 gives 4 and 100
  // gives 5. Two revivals force frame 0 even at 100 hit points, three bring back the health frame,
  // and both drop the ring count. One revival changes neither.
  const Case cases[] = {
      {"amy, 60", kAmy, 60, 0, 0, false, false, 481, 3, false, true},
      {"egg full", kEgg, 100, 0, 0, false, false, 481, 5, false, true},
      {"cream 99", kCream, 99, 0, 0, false, false, 481, 4, false, true},
      {"knux 24", kKnux, 24, 0, 0, false, false, 481, 1, false, true},
      {"revived twice", kSally, 100, 2, 0, false, false, 481, 0, false, false},
      {"revived three times", kSally, 100, 3, 0, false, false, 481, 5, false, false},
      {"red ring and slowed", kTails, 50, 1, 1, true, false, 480, 3, true, true},
      {"on the killer's client", kAmy, 50, 0, 0, false, true, 481, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* camera = Instance_CreateDepth(34, 0, nullptr, nullptr, 0, 0);
    CInstance* s = StandOnFloor(c.character, 612.4);
    Placed(camera).x = 400;
    // Set after the survivor has landed, because its final y is needed: it then stands at screen y
    // 120 whatever the floor's height. In x it stands at 612.4 - 400 = 212.4, for which the gauge
    // is expected at the whole pixel 213.
    Placed(camera).y = Num(Placed(s).y) - 120;
    const Shown self(s);
    self.hp = c.hp;
    self.revivalTimes = c.revivalTimes;
    self.redRingTimer = c.redRingTimer;
    self.isSlow = c.slow;
    self.rings = 15;
    // Equal ids make this the killer's own client, where the gauge is still expected but the ring
    // count is not.
    game::obj_netclient.exeId = c.killerClient ? Num(game::obj_netclient.nid) : -1;
    DrawRecorder recorder;
    // Without this the numbers of earlier rows would still be in the list and the count below
    // would be wrong.
    Numbers().clear();
    RunEvent(Of(c.character).gui, s);
    const double head = Of(c.character).head;
    const std::vector<DrawnSprite>& drawn = DrawRecorder::Drawn();
    // An assertion rather than an expectation, so that the test stops before indexing a sprite
    // that was not drawn.
    ASSERT_EQ(drawn.size(), c.marker ? 2u : 1u);
    EXPECT_EQ(drawn[0].sprite, c.sprite);
    EXPECT_EQ(drawn[0].frame, c.frame);
    EXPECT_EQ(drawn[0].x, 213);
    EXPECT_EQ(drawn[0].y, 120 - head);
    if (c.marker) { EXPECT_EQ(drawn[1].sprite, 426); }
    ASSERT_EQ(Numbers().size(), c.rings ? 1u : 0u);
    if (c.rings) {
      EXPECT_EQ(Numbers()[0].x, 211);
      // The count sits twelve pixels higher than the gauge: for amy 120 - 25 - 12 = 83.
      EXPECT_EQ(Numbers()[0].y, 120 - head - 12);
      EXPECT_EQ(Numbers()[0].text, "15");
    }
    ClearScene();
  }
  // Not alive: nothing, slowed or not.
  CInstance* camera = Instance_CreateDepth(34, 0, nullptr, nullptr, 0, 0);
  (void)camera;
  CInstance* deadInstance = StandOnFloor(kAmy, 500);
  const Shown dead(deadInstance);
  dead.hp = 0;
  dead.isSlow = true;
  DrawRecorder recorder;
  RunEvent(kwl_Object_obj_amy_Draw_64, deadInstance);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
}

// Puts a survivor straight into a state, fires its animation end once and looks at the frame and
// state left behind. A repeat moves the frame and keeps the state. An emote whose key is up falls
// back to state 0 at frame 0.
TEST_F(SceneTest, AnAnimationEndRepeatsIdleAndEmotesWhileTheirKeyIsHeld) {
  struct Case {
    const char* what;
    Character character;
    double state;
    // A key code. Each emote answers to its own key: state 9 stays with 65 held but ends with 83
    // held.
    int key;  // held, or 0
    double frame;  // counted back from the frame count when negative
    double stateAfter;
  };
  // The emote keys: A, S and D.
  const Case cases[] = {
      {"amy idle", kAmy, 0, 0, -4, 0},
      {"cream idle", kCream, 0, 0, -24, 0},
      {"tails idle", kTails, 0, 0, 70, 0},
      {"knux on an edge", kKnux, 13, 0, -4, 13},
      {"amy emote 3 held", kAmy, 11, 68, -10, 11},
      {"cream emote 1 held", kCream, 9, 65, 1, 9},
      {"knux emote 3 held", kKnux, 11, 68, 2, 11},
      {"emote 1 with only the emote 2 key", kSally, 9, 83, 0, 0},
      {"emote 2 released", kEgg, 10, 0, 0, 0},
      {"walking", kTails, 1, 0, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = StandOnFloor(c.character, 500);
    const Shown s(i);
    s.state = c.state;
    s.emotion = c.state >= 9 && c.state <= 11;
    // A fraction that no repeat or reset produces, so the walking row can show that its frame was
    // left alone.
    s.image_index = 0.5;
    if (c.key != 0) IO_KeyDownCode(c.key);
    // The key change is followed by an input step before the event runs, so that the event sees
    // the key as held.
    IO_StepInput();
    const double count = Num(s.image_number);
    RunEvent(Of(c.character).end, i);
    if (c.key != 0) IO_KeyUpCode(c.key);
    IO_StepInput();
    // A negative entry is added to the frame count, so -4 means four before the count, whatever
    // the sprite's length. Zero and positive entries are absolute frames.
    EXPECT_EQ(Num(s.image_index), c.frame < 0 ? count + c.frame : c.frame);
    EXPECT_EQ(Num(s.state), c.stateAfter);
    if (c.state >= 9 && c.state <= 11) { EXPECT_EQ(bool(s.emotion), c.stateAfter == c.state); }
    ClearScene();
  }
}

TEST_F(SceneTest, TheEndOfASlowRestoresEachCharactersOwnSpeeds) {
  struct Case {
    Character character;
    double maxHSpeed, acc;
  };
  const Case cases[] = {{kAmy, 11, 0.046875},  {kCream, 11, 0.046875}, {kEgg, 9, 0.045835},
                        {kKnux, 11, 0.046835}, {kSally, 11, 0.046875}, {kTails, 11, 0.046875}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character));
    CInstance* i = StandOnFloor(c.character, 500);
    const Shown s(i);
    // Both speeds start at 1, which is in no row, so a value the alarm failed to restore cannot
    // pass by chance.
    s.maxHSpeed = 1;
    s.acc = 1;
    s.isSlow = true;
    RunEvent(Of(c.character).alarm, i);
    // Compared exactly: the alarm has to put back the very constants, not the slowed speeds scaled
    // up again with a rounding error.
    EXPECT_EQ(Num(s.maxHSpeed), c.maxHSpeed);
    EXPECT_EQ(Num(s.acc), c.acc);
    EXPECT_FALSE(bool(s.isSlow));
    ClearScene();
  }
}

}  // namespace
}  // namespace gametest
