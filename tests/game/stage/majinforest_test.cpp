// MajinForest on the real data file: the local player running off one end
// comes in at the other, a teleport trigger moves it to the nearest marker
// with a four-frame flash, and the other players standing in an end strip get
// their tags drawn at the matching place of the other end.
#include "game/stage/majinforest.h"
#include "../draw_recorder.h"
#include "stage_fixture.h"

// The tests place instances by hand, call the controller's or the trigger's handler directly and
// read back positions, sprites and text calls. DrawRecorder catches the sprites, while doubles
// installed in SetUp replace the text scripts and write one line a call into Recorded().calls.
// Trigger and controller work as a pair: the trigger's step moves the player, and the controller's
// GUI draws then show the flash, one stage a call. The wrap test and the tag test share one
// geometry, the lines x 240 and x 1808 in a room 2048 wide, which lie 1568 px apart.
void kwl_Object_obj_majong_controller_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_majong_controller_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_majong_trigger_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::MajongController;
using game::stage::Wanderer;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kFlash = 890, kHealthRedRing = 480, kHealth = 481;
constexpr double kRoomWidth = 2048;  // the scene's map room

double MajinforestNum(const kwl::Num& n) { return n.real(); }

// The tags' text: "text|number X Y COLOUR TEXT".
template <const char* kName>
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call = kName;
  // Argument 2 is the text and is kept for the end, so the line's order differs from the call's;
  // an argument that was not passed shows as "-".
  for (int i : {0, 1, 3}) call += " " + (i < argc ? ArgText(args[i]) : std::string("-"));
  call += " ";
  // Anything but a string prints as "?". The ring count arrives as a string too, which is why the
  // tag test can expect a plain 12.
  call += argc > 2 && RValue_Kind(args[2]) == VALUE_STRING ? args[2]->str->text : "?";
  Recorded().calls.push_back(call);
  return result;
}
// Named arrays, because a string literal cannot be a template argument.
inline constexpr char kText[] = "text", kNumber[] = "number";

struct Tagged : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"hasRedRing"> hasRedRing{*this};
  Field<"isHiding"> isHiding{*this};
  Field<"nickname"> nickname{*this};
};

struct MajinForestCamera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class MajinForestTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // Held in m_doubles, so the replacements outlive SetUp and are in place while the test runs.
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_text_spr", &RecordText<kText>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_number_spr", &RecordText<kNumber>));
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
};

TEST_F(MajinForestTest, ALocalPlayerRunningOffAnEndComesInAtTheOther) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1000, kStanding);
  Step(1);
  CInstance* c = Make(obj::obj_majong_controller, 0, 0);
  struct Case {
    double x, xspd, x2;
  };
  // The lines count as part of the strips, and a player is moved only while running outward. At x
  // 100 with speed -3 it lands on 2048 - 240 = 1808; there a negative speed points inward, so the
  // next step leaves it alone. Without the test of direction it would be sent back and forth
  // between the two ends.
  const Case cases[] = {{240, -1, kRoomWidth - 240}, {240, 0, 240},        {240, 1, 240},
                        {100, -3, kRoomWidth - 240}, {kRoomWidth - 240, 1, 240}, {kRoomWidth - 240, -1, kRoomWidth - 240},
                        {kRoomWidth - 100, 4, 240},  {1000, -6, 1000}};
  kwl::Frame frame("test", p, p);
  const Wanderer w(p);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    w.x = k.x;
    w.xspd = k.xspd;
    w.y = 300;
    // The player's own step does not run, so xspd adds nothing to x and the result can be compared
    // exactly.
    kwl_Object_obj_majong_controller_Step_0(c, c);
    EXPECT_EQ(MajinforestNum(w.x), k.x2);
    EXPECT_EQ(MajinforestNum(w.xspd), k.xspd) << "the run goes on";
    EXPECT_EQ(MajinforestNum(w.y), 300);
  }
  game::global.player = kwl::Noone();
  kwl_Object_obj_majong_controller_Step_0(c, c);  // no local player: nothing
}

TEST_F(MajinForestTest, ATriggerMovesThePlayerToTheNearestMarkerStoppedWithAFourFrameFlash) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1000, kStanding);
  Step(1);
  CInstance* c = Make(obj::obj_majong_controller, 0, 0);
  CInstance* trigger = Make(obj::obj_majong_trigger, 1500, kStanding - 48);
  kwl_Object_obj_majong_trigger_Step_0(trigger, trigger);
  kwl::Frame frame("test", p, p);
  EXPECT_EQ(MajinforestNum(Wanderer(p).x), 1000) << "no marker: the trigger does nothing";
  Make(obj::obj_majong_marker, 300, 200);
  Make(obj::obj_majong_marker, 1900, 250);  // farther from where the player touches it
  kwl_Object_obj_majong_trigger_Step_0(trigger, trigger);
  EXPECT_EQ(MajinforestNum(Wanderer(p).x), 1000) << "not touched";
  const Wanderer w(p);
  w.x = 1510;
  w.xspd = 5;
  w.gspd = 5;
  w.yspd = -2;
  kwl_Object_obj_majong_trigger_Step_0(trigger, trigger);
  // From the touch at x 1510 the marker at 1900 is 390 px away along x and the one at 300 is 1210
  // px away. Measured from x 1000, where the player stood before, the order would be reversed (900
  // against 700), so this also shows where the distance is taken from.
  EXPECT_EQ(MajinforestNum(w.x), 1900);
  EXPECT_EQ(MajinforestNum(w.y), 250);
  EXPECT_EQ(MajinforestNum(w.xspd), 0);
  EXPECT_EQ(MajinforestNum(w.gspd), 0);
  EXPECT_EQ(MajinforestNum(w.yspd), 0);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(175)));
  const DrawRecorder drawn;
  std::vector<double> alphas;
  // The alpha falls by 0.32 a draw: 1, 0.68, 0.36, 0.04. A fifth stage would be below zero, so the
  // fifth draw must add no flash.
  for (int k = 0; k < 5; ++k) {
    // Sprites pile up within one recorder; without this an earlier flash would be counted again on
    // each later pass.
    DrawRecorder::Drawn().clear();
    kwl_Object_obj_majong_controller_Draw_64(c, c);
    for (const DrawnSprite& d : DrawRecorder::Of(kFlash)) alphas.push_back(d.alpha);
  }
  ASSERT_EQ(alphas.size(), 4u);
  const double expected[] = {1, 0.68, 0.36, 0.04};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(alphas[size_t(k)], expected[k], 1e-6);
}

TEST_F(MajinForestTest, AnotherPlayerInAnEndStripHasItsTagsDrawnAtTheOtherEnd) {
  CInstance* c = Make(obj::obj_majong_controller, 0, 0);
  {
    CInstance* camera = All(obj::obj_camera).at(0);
    kwl::Frame frame("test", camera, camera);
    // A GUI place is the room place less the camera's, so x carries over unchanged and a puppet at
    // y 400 has its tags placed from 300.
    MajinForestCamera(camera).x = 0;
    MajinForestCamera(camera).y = 100;
  }
  struct Case {
    const char* what;
    double x;
    int character;
    bool demonized, redRing;
    double hp;
    double gx;            // the tags' GUI x; -1: none drawn
    int sprite, frame;    // -1: no health icon
    const char* name;     // its colour, as the record prints it
    bool rings;
  };
  // A tag moves by 2048 - 480 = 1568 px, the distance between the two wrap lines. From the left
  // strip x 100 becomes 1668, and from the right strip x 1948 becomes 380.
  const double mirrored = 100 + kRoomWidth - 480;
  // The health frame goes with hp, 60 giving 3 and 100 giving 5, and a red ring changes the sprite
  // but not the frame. A demonized player shows frame 0 at full hp and no ring count; character 0
  // shows its rings but no health icon.
  const Case cases[] = {
      {"left strip, hurt", 100, 1, false, false, 60, mirrored, kHealth, 3, "32768", true},
      {"right strip, whole, red ring", kRoomWidth - 100, 1, false, true, 100, 380, kHealthRedRing, 5,
       "1.1355e+07", true},
      {"demonized", 100, 1, true, false, 100, mirrored, kHealth, 0, "255", false},
      {"the killer", 100, 0, false, false, 100, mirrored, -1, 0, "255", true},
      {"the middle of the room", 1000, 1, false, false, 100, -1, -1, 0, "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Removes the previous case's puppet, whose tags would otherwise be drawn and counted with
    // this one's.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_player_puppet));
    CInstance* puppet = MakePuppet(9, k.character, "", k.demonized);
    kwl::Frame frame("test", puppet, puppet);
    const Tagged t(puppet);
    t.x = k.x;
    t.y = 400;
    t.hp = k.hp;
    t.rings = 12;
    t.hasRedRing = k.redRing;
    t.isHiding = false;
    t.nickname = "abcd";
    Recorded().calls.clear();
    const DrawRecorder drawn;
    kwl_Object_obj_majong_controller_Draw_64(c, c);
    // A case without an icon has no sprite to look up; kHealth merely fills the place, and the
    // branch for such a case does not read icons.
    const auto icons = DrawRecorder::Of(k.sprite < 0 ? kHealth : k.sprite);
    if (k.gx < 0) {
      EXPECT_TRUE(DrawRecorder::Drawn().empty());
      EXPECT_TRUE(Recorded().calls.empty());
      continue;
    }
    if (k.sprite < 0) {
      EXPECT_TRUE(DrawRecorder::Of(kHealth).empty() && DrawRecorder::Of(kHealthRedRing).empty());
    } else {
      ASSERT_EQ(icons.size(), 1u);
      EXPECT_EQ(icons[0].frame, k.frame);
      EXPECT_EQ(icons[0].x, k.gx);
      EXPECT_EQ(icons[0].y, 300 - 50);
    }
    // The name, 8 px a character, centred.
    const std::string name = "text " + std::to_string(int(k.gx) - 16) + " 260 " + k.name + " abcd";
    // The four letters of "abcd" take 32 px, so the name starts 16 px left of its centre: at 1652
    // for the left strip and 364 for the right.
    EXPECT_EQ(Calls(name), 1) << name;
    // White, as the record prints it.
    EXPECT_EQ(Calls("number " + std::to_string(int(k.gx) - 2) + " 238 1.67772e+07 12"), k.rings ? 1 : 0);
  }
  // Hidden: no tags.
  const auto puppets = All(obj::obj_player_puppet);
  kwl::Frame frame("test", puppets.at(0), puppets.at(0));
  // This puppet is left from the last case; moving it from the middle into the left strip makes
  // isHiding the reason that no tags appear.
  Tagged(puppets.at(0)).x = 100;
  Tagged(puppets.at(0)).isHiding = true;
  Recorded().calls.clear();
  kwl_Object_obj_majong_controller_Draw_64(c, c);
  EXPECT_TRUE(Recorded().calls.empty());
}

}  // namespace
