// The tails of a character-1 puppet: where they sit and which way they face in
// each state, hidden off screen only in the rolling states, faded with a hurt
// or hiding puppet, and gone one end step after the puppet. Also the tether
// line that a cheat flag on the local player leaves.
#include <vector>

#include "../draw_recorder.h"
#include "../scene.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

// Runs the tail's end step and draw events, and the tether's draw event, directly on instances
// made by hand, then reads the results back through views. The tail takes its place, facing,
// sprite and visibility from the puppet whose id is in its target, so a test sets the puppet up
// first and runs the event after. Visibility can also depend on the camera, which ViewAt places.
// The tether's lines are caught by replacing the drawing builtin for the length of one test.
void kwl_Object_obj_puppet_tail_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_puppet_tail_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_player_POVODOK_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;

constexpr int32_t kTail = 234, kTether = 222;
// The Exe pair is expected for a puppet with revivalTimes 2, the plain pair for 0.
constexpr int kSpread = 850, kExeSpread = 344, kHanging = 851, kExeHanging = 345;

// Holds nothing specific to tails except target, so the tether test also uses it to read a depth.
struct Tail : kwl::View {
  using View::View;
  Field<"target"> target{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// c1 is the colour at the first point and c2 the colour at the second.
struct Line {
  double x1, y1, x2, y2, c1, c2;
};
std::vector<Line>& Lines() {
  static std::vector<Line> lines;
  return lines;
}
// Stands in for a builtin, whose arguments come as one array of values, not as the array of
// pointers a script gets. Arguments that are not passed stay 0.
void RecordLine(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  double v[6] = {};
  for (int k = 0; k < 6 && k < argc; ++k) v[k] = RValue_ToReal(&args[k]);
  Lines().push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
}

struct Views : kwl::View {
  Views() : View(kwl::Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};

class PuppetTailTest : public SceneTest {
 protected:
  // The view of 480 x 270 from (x, y).
  static void ViewAt(double x, double y) {
    kwl::Frame frame("test", nullptr, nullptr);
    // Makes a new camera and assigns it to view 0; ViewAt(400, 200) shows x 400 to 880 and y 200
    // to 470, which takes in the puppet at (500, 300).
    Views().view_camera[0] = kwl::Call(kwl::kFn<"camera_create_view">, x, y, 480, 270);
  }
  // A tails puppet at (500, 300) and its tail, as the network client makes them.
  void Make() {
    m_puppet = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    const game::Puppet p(m_puppet);
    p.character = 1;
    p.x = 500;
    p.y = 300;
    p.depth = 40;
    m_tail = Instance_CreateDepth(kTail, 0, nullptr, nullptr, 0, 0);
    // The link is the instance's id, not a pointer, so the tail holds no dangling address once the
    // puppet is destroyed.
    Tail(m_tail).target = double(m_puppet->i_id);
  }
  void EndStep() { kwl_Object_obj_puppet_tail_Step_2(m_tail, m_tail); }
  CInstance* m_puppet = nullptr;
  CInstance* m_tail = nullptr;
};

TEST_F(PuppetTailTest, TheTailSitsByStateAndFacing) {
  struct Case {
    const char* what;
    double state, facing, revivalTimes, hp;
    bool visible;
    double x, y, xscale;
    int sprite;
  };
  // Places are offsets from the puppet at (500, 300). A spread tail moves 4 along the facing, so
  // facing left gives 500 - 4 = 496; a hanging one moves 2, giving 502 or 498. The rolling rows
  // ignore the facing and stay at x 500.
  const Case cases[] = {
      {"spread facing left", 13, -1, 0, 100, true, 496, 308, -1, kSpread},
      {"standing facing right", 7, 1, 0, 100, true, 502, 304, 1, kHanging},
      {"idle, revived twice", 0, -1, 2, 100, true, 498, 304, -1, kExeHanging},
      {"rolling faces right whatever the puppet", 3, -1, 0, 100, true, 500, 306, 1, kSpread},
      {"rolling, revived twice", 12, 1, 2, 100, true, 500, 306, 1, kExeSpread},
      {"running: no tail", 2, 1, 0, 100, false, 500, 300, 1, -1},
      {"dead: no tail, but it follows", 7, 1, 0, 0, false, 500, 300, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Make();
    const game::Puppet p(m_puppet);
    p.state = k.state;
    p.image_xscale = k.facing;
    p.revivalTimes = k.revivalTimes;
    p.hp = k.hp;
    const Tail t(m_tail);
    // The view's corner at the puppet's position keeps the rolling tail on screen.
    ViewAt(400, 200);
    EndStep();
    EXPECT_EQ(bool(t.visible), k.visible);
    EXPECT_EQ(Num(t.x), k.x);
    EXPECT_EQ(Num(t.y), k.y);
    // One more than the puppet's 40, which draws the tail behind it, as larger depths are drawn
    // first.
    EXPECT_EQ(Num(t.depth), 41);
    // Hidden rows still check the position above, but their facing and sprite are not compared.
    if (k.visible) {
      EXPECT_EQ(Num(t.image_xscale), k.xscale);
      EXPECT_EQ(Num(t.sprite_index), k.sprite);
    }
    ClearScene();
  }
}

TEST_F(PuppetTailTest, OffScreenOnlyTheRollingTailIsHidden) {
  Make();
  const game::Puppet p(m_puppet);
  const Tail t(m_tail);
  // This view starts at (2000, 2000), far from the puppet at (500, 300).
  ViewAt(2000, 2000);
  p.state = 3;
  EndStep();
  EXPECT_FALSE(bool(t.visible));
  // The same tail was hidden a moment ago, so this also shows that the end step turns visibility
  // back on.
  p.state = 13;
  EndStep();
  EXPECT_TRUE(bool(t.visible));
}

TEST_F(PuppetTailTest, TheTailFadesWithItsPuppetAndGoesAfterIt) {
  Make();
  const game::Puppet p(m_puppet);
  const Tail t(m_tail);
  kwl::Frame frame("test", m_tail, m_tail);
  kwl_Object_obj_puppet_tail_Draw_72(m_tail, m_tail);
  EXPECT_EQ(Num(t.image_alpha), 1);
  p.isHiding = true;
  kwl_Object_obj_puppet_tail_Draw_72(m_tail, m_tail);
  EXPECT_EQ(Num(t.image_alpha), 0.5);
  // Cleared before isHurt is set, so that each flag is shown to halve the alpha by itself.
  p.isHiding = false;
  p.isHurt = true;
  kwl_Object_obj_puppet_tail_Draw_72(m_tail, m_tail);
  EXPECT_EQ(Num(t.image_alpha), 0.5);
  // The puppet gone: the tail draws nothing until its end step removes it.
  Instance_Destroy(m_puppet);
  {
    DrawRecorder recorder;
    kwl_Object_obj_puppet_tail_Draw_72(m_tail, m_tail);
    EXPECT_TRUE(DrawRecorder::Drawn().empty());
  }
  // Read now because the step removes the tail, after which m_tail must not be followed.
  const double id = m_tail->i_id;
  Step(1);
  // Runs with no instance as self, since the earlier frame names the tail that has just gone.
  kwl::Frame frame2("test", nullptr, nullptr);
  EXPECT_FALSE(kwl::instance_exists(kwl::Value(id)));
}

TEST_F(PuppetTailTest, ACheatFlagOnTheLocalPlayerTethersItToWhereItWasRaised) {
  const char* found = nullptr;
  BuiltinFn saved = nullptr;
  int32_t argc = 0;
  // Keeps the real function so that it can be put back; the replacement is not tied to this test's
  // scope.
  Function_GetBuiltin(Function_FindBuiltin("draw_line_color"), &found, &saved, &argc);
  Function_Replace("draw_line_color", RecordLine);
  CInstance* a = Instance_CreateDepth(kTether, 0, nullptr, nullptr, 10, 20);
  CInstance* b = Instance_CreateDepth(kTether, 0, nullptr, nullptr, 300, 40);
  Lines().clear();
  // No local player yet: no line.
  kwl_Object_obj_player_POVODOK_Draw_0(a, a);
  EXPECT_TRUE(Lines().empty());
  CInstance* local = StandOnFloor(kKnux, 200);
  const double px = Num(game::Player(local).x), py = Num(game::Player(local).y);
  kwl_Object_obj_player_POVODOK_Draw_0(a, a);
  kwl_Object_obj_player_POVODOK_Draw_0(b, b);
  // Restored before the assertion below, which would leave the test on failure with the recorder
  // still in place.
  Function_Replace("draw_line_color", saved);
  // Also guards the indexing of the two lines that follow.
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0].x1, 10);
  EXPECT_EQ(Lines()[0].y1, 20);
  EXPECT_EQ(Lines()[1].x1, 300);
  for (const Line& l : Lines()) {
    EXPECT_EQ(l.x2, px);
    EXPECT_EQ(l.y2, py);
    // Colours keep red in the low byte, so 255 is red at the tether's end and 16777215 is white at
    // the player's.
    EXPECT_EQ(l.c1, 255);
    EXPECT_EQ(l.c2, 16777215);
  }
  kwl::Frame frame("test", a, a);
  // A depth this far below zero draws the line over instances with larger depths.
  EXPECT_EQ(Num(Tail(a).depth), -90000);
}

}  // namespace
