// The puppet's GUI layer: the health marker by health, side and red ring, the
// nickname measured once and coloured by side, the ring count, all placed
// from the puppet less the camera; nothing while hiding or across an area edge.
#include <string>
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"

// Runs the puppet's Draw_64 handler and checks what it puts on screen relative to the camera. Two
// script doubles take the place of the text and number scripts and store their arguments in
// file-level lists, while a DrawRecorder collects sprites. The fixture's Draw empties those lists
// and the measure count before running the handler, so the checks after it see one frame. Sprites
// are not emptied there: they gather for as long as the test's recorder is in use.
void kwl_Object_obj_player_puppet_Draw_64(CInstance* self, CInstance* other);

namespace {

using namespace gametest;

// kNamePlate is here to prove that it is not drawn.
constexpr int kHealth = 481, kHealthRedRing = 480, kNamePlate = 130;
constexpr double kGreen = 32768, kRed = 255, kViolet = 11355033;

struct Text {
  double x, y;
  std::string text;
  double colour;
};
// Filled by the script double and emptied by Draw; a reference kept across a Draw would see its
// entries vanish.
std::vector<Text>& Texts() {
  static std::vector<Text> texts;
  return texts;
}
std::vector<Text>& Numbers() {
  static std::vector<Text> numbers;
  return numbers;
}
int Measures = 0;

// Arguments that are absent keep the defaults, and a text that is not a string is read as empty.
// The check for "12" therefore also requires the ring count to arrive as a string.
Text Read(int argc, RValue** args) {
  Text t{0, 0, "", 16777215};
  if (argc > 0) t.x = RValue_ToReal(args[0]);
  if (argc > 1) t.y = RValue_ToReal(args[1]);
  if (argc > 2 && RValue_Kind(args[2]) == VALUE_STRING) t.text = kwl::Value::Of(*args[2]).str->text;
  if (argc > 3 && RValue_Kind(args[3]) != VALUE_UNDEFINED) t.colour = RValue_ToReal(args[3]);
  return t;
}
// The nickname is 31 pixels wide whatever it says; the empty text 0.
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  const Text t = Read(argc, args);
  // A call at (0, 0) is taken as a measurement and any other as a drawn label. A label placed
  // exactly at the origin would be miscounted, so the scene keeps labels away from it.
  if (t.x == 0 && t.y == 0) {
    ++Measures;
  } else {
    Texts().push_back(t);
  }
  // The width of 0 for an empty text is what makes the handler measure an empty nickname again.
  RValue_SetReal(result, t.text.empty() ? 0 : 31);
  return result;
}
RValue* RecordNumber(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  Numbers().push_back(Read(argc, args));
  return result;
}

// The few fields the tests write on the camera and on the interior area.
struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"coll"> coll{*this};
};

class PuppetGuiTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Installed after the base scene is up and removed before it goes down, so the doubles live
    // strictly inside the scene.
    m_text = std::make_unique<ScriptDouble>("kwl_Script_scr_text_spr", RecordText);
    m_number = std::make_unique<ScriptDouble>("kwl_Script_scr_number_spr", RecordNumber);
  }
  void TearDown() override {
    m_text.reset();
    m_number.reset();
    SceneTest::TearDown();
  }
  CInstance* Make(double character) {
    kwl::Frame frame("test", nullptr, nullptr);
    // A camera is made only if the scene has none, so a second puppet in the same scene would
    // share it. ClearScene takes it away, and the next Make creates it anew.
    if (!kwl::instance_exists(kwl::ObjectRef(game::puppet::obj_camera))) {
      CInstance* camera = Instance_CreateDepth(game::puppet::obj_camera, 0, nullptr, nullptr, 0, 0);
      Placed(camera).x = 100;
      Placed(camera).y = 50;
    }
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    const game::Puppet p(i);
    p.character = character;
    p.nickname = "Rin";
    // Less the camera at (100, 50) this is (200.5, 150.75); the labels are expected from the whole
    // pixels (200, 150).
    p.x = 300.5;
    p.y = 200.75;
    p.rings = 12;
    return i;
  }
  static void Draw(CInstance* i) {
    Texts().clear();
    Numbers().clear();
    Measures = 0;
    // A script error becomes a test failure carrying its message, or "?" when the thrown value has
    // no message string, and the test goes on to its checks.
    try {
      kwl_Object_obj_player_puppet_Draw_64(i, i);
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
    }
  }
  std::unique_ptr<ScriptDouble> m_text, m_number;
};

TEST_F(PuppetGuiTest, TheLabelsFollowHealthSideAndRedRing) {
  struct Case {
    const char* what;
    double character, hp, revivalTimes;
    bool redRing;
    int sprite;         // -1: no health marker
    double frame;
    double nameColour;
    bool ringCount;
  };
  const Case cases[] = {
      {"full health", 2, 100, 0, false, kHealth, 5, kGreen, true},
      {"99", 2, 99, 0, false, kHealth, 4, kGreen, true},
      {"75", 3, 75, 0, false, kHealth, 4, kGreen, true},
      {"74", 3, 74, 0, false, kHealth, 3, kGreen, true},
      {"25", 4, 25, 0, false, kHealth, 2, kGreen, true},
      {"24.9", 4, 24.9, 0, false, kHealth, 1, kGreen, true},
      {"dead", 5, 0, 0, false, -1, 0, kGreen, false},
      {"the red ring", 6, 50, 0, true, kHealthRedRing, 3, kViolet, true},
      {"demonized", 1, 60, 2, false, kHealth, 0, kRed, false},
      {"the killer", 0, 100, 0, false, -1, 0, kRed, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = Make(k.character);
    const game::Puppet p(i);
    p.hp = k.hp;
    p.revivalTimes = k.revivalTimes;
    p.hasRedRing = k.redRing;
    // Set for the killer too, so both share the red name and the missing ring count.
    p.isDemonized = k.revivalTimes >= 2 || k.character == 0;
    DrawRecorder recorder;
    Draw(i);
    // The name is its text alone (its font's outline keeps it readable): no
    // sprite but the health icon is drawn.
    const std::vector<DrawnSprite> drawn = DrawRecorder::Drawn();
    EXPECT_TRUE(DrawRecorder::Of(kNamePlate).empty());
    if (k.sprite < 0) {
      EXPECT_TRUE(drawn.empty());
    } else {
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].sprite, k.sprite);
      EXPECT_EQ(drawn[0].frame, k.frame);
      EXPECT_EQ(drawn[0].x, 200);
      EXPECT_EQ(drawn[0].y, 150 - 45);
    }
    // The nickname centred from the unrounded half width.
    ASSERT_EQ(Texts().size(), 1u);
    // Half of the 31 pixels from the double is 15.5, so the name starts at 184.5.
    EXPECT_EQ(Texts()[0].x, 200 - 15.5);
    EXPECT_EQ(Texts()[0].y, 150 - 43);
    EXPECT_EQ(Texts()[0].text, "Rin");
    EXPECT_EQ(Texts()[0].colour, k.nameColour);
    EXPECT_EQ(Numbers().size(), k.ringCount ? 1u : 0u);
    if (k.ringCount) {
      EXPECT_EQ(Numbers()[0].x, 198);
      EXPECT_EQ(Numbers()[0].y, 150 - 57);
      EXPECT_EQ(Numbers()[0].text, "12");
    }
    ClearScene();
  }
}

TEST_F(PuppetGuiTest, TheNicknameIsMeasuredOnceAndHiddenWithTheHud) {
  CInstance* i = Make(2);
  const game::Puppet p(i);
  Draw(i);
  EXPECT_EQ(Measures, 1);
  EXPECT_EQ(Num(p.nicknameWidth), 31);
  Draw(i);
  // The stored width of 31 is reused, so the second frame does not measure.
  EXPECT_EQ(Measures, 0);
  // Without the HUD the name goes; the health marker and ring count stay.
  game::global.showHud = false;
  DrawRecorder recorder;
  Draw(i);
  game::global.showHud = true;
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(DrawRecorder::Drawn().size(), 1u);
  EXPECT_EQ(Numbers().size(), 1u);
  // An empty nickname is measured again every frame.
  p.nickname = "";
  p.nicknameWidth = 0;
  Draw(i);
  Draw(i);
  // Draw resets the count, so the 1 belongs to the second frame alone: a stored width of 0 counts
  // as not yet measured.
  EXPECT_EQ(Measures, 1);
  EXPECT_EQ(Num(p.nicknameWidth), 0);
}

TEST_F(PuppetGuiTest, NothingWhileHidingOrAcrossAnAreaEdgeOrWithoutACamera) {
  CInstance* i = Make(2);
  const game::Puppet p(i);
  p.isHiding = true;
  DrawRecorder recorder;
  Draw(i);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
  EXPECT_TRUE(Texts().empty());
  // Hiding ends the handler before it even measures the name.
  EXPECT_EQ(Measures, 0);
  p.isHiding = false;
  // An interior area the puppet is outside of, while the local player is in.
  CInstance* interior = Instance_CreateDepth(62, 0, nullptr, nullptr, 0, 0);
  // The same puppet is drawn again once coll is false, which shows that the flag alone hid it.
  Placed(interior).coll = true;
  Draw(i);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
  Placed(interior).coll = false;
  Draw(i);
  EXPECT_EQ(DrawRecorder::Of(kHealth).size(), 1u);
  Instance_Destroy(interior);
  Instance_Destroy(Instance_Resolve(game::puppet::obj_camera));
  Step(1);
  // The list still holds the health icon from the earlier draw, which would fail the last check.
  DrawRecorder::Drawn().clear();
  Draw(i);
  EXPECT_TRUE(DrawRecorder::Drawn().empty());
}

}  // namespace
