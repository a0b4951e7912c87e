// The chaos killer's water drop: its speed and palette chosen at creation
// (the killer puppet's on a survivor's machine), black on the dark map; its
// fall, its stop on the terrain (a thin floor between two positions is
// passed), its splash and its end; its drawing in the chosen palette, also
// when that puppet has gone.
#include <cmath>
#include <set>

#include "killer_fixture.h"
#include "runtime/script/exception.h"
#include "runtime/value/function_registry.h"

// Creates real drop and puppet instances in the fixture's scene and reads their variables back
// through views, each read inside an open frame. A drop makes its choices in its creation, so a
// test sets the room, the local character and the puppets before it calls DropAt. Falling and
// splashing are driven by whole game steps, while drawing calls the Draw event directly with
// recorders in place of the functions it uses. Tests that loop over cases with puppets clear the
// scene after each one, so that no puppet is left for the next drop to find.
void kwl_Object_obj_chaos_kapla_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace killertest;
using kwl::Value;

constexpr int32_t kDrop = 36, kPuppet = 223, kSprite = 135;
// Differs from room 0, the one where a drop turns black, so a drop made here keeps its normal
// blend.
constexpr int32_t kScratchRoom = 7;

struct Drop : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"spd"> spd{*this};
  Field<"target"> target{*this};
};

struct KaplaPuppet : kwl::View {
  using View::View;
  Field<"character"> character{*this};
  Field<"fromPallete"> fromPallete{*this};
  Field<"toPallete"> toPallete{*this};
};

// A string comes back as its bare characters and other kinds go through the fixture's Text, so the
// expected lines can be written as plain words.
std::string KaplaText(const RValue* v) {
  return RValue_Kind(v) == VALUE_STRING ? std::string(v->str->text) : killertest::Text(v);
}
// Logs the first two arguments and leaves the result untouched. The argc checks turn a missing
// argument into empty text, so a short call shows up as a differing line and not as a read past
// the arguments.
RValue* RecordPalette(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  Recorded().calls.push_back("palette " + (argc > 0 ? KaplaText(args[0]) : "") + " " + (argc > 1 ? KaplaText(args[1]) : ""));
  return r;
}
// The object index in the line proves whose instance was current when the sprite was drawn; a null
// self is logged as -1.
void RecordDrawSelf(RValue&, CInstance* self, CInstance*, int, RValue*) {
  Recorded().calls.push_back("draw_self " + std::to_string(self != nullptr ? self->i_objindex : -1));
}
void RecordShaderReset(RValue&, CInstance*, CInstance*, int, RValue*) { Recorded().calls.push_back("shader_reset"); }

class ChaosKaplaTest : public SceneTest {
 protected:
  void TearDown() override {
    // Put back before the base class tears the scene down, whatever room a case has left.
    g_CurrentRoomIndex = kScratchRoom;
    SceneTest::TearDown();
  }
  // A puppet of a remote player with that character and its own palette.
  static CInstance* PuppetOf(int character, const char* palette) {
    // The puppet's fields are filled in after its creation, so a drop that should see them has to
    // be made after this returns.
    CInstance* p = Instance_CreateDepth(kPuppet, 0, nullptr, nullptr, 100, 100);
    kwl::Frame frame("test", p, p);
    const KaplaPuppet v(p);
    v.character = character;
    v.fromPallete = (std::string(palette) + "From").c_str();
    v.toPallete = (std::string(palette) + "To").c_str();
    return p;
  }
  static CInstance* DropAt(double x, double y) { return Instance_CreateDepth(kDrop, 10, nullptr, nullptr, x, y); }
  // The steps of the drop's animation from its first frame to its last, at
  // the data's playback (its frames advance by image_speed frames a second).
  static int StepsToLastFrame(CInstance* drop) {
    kwl::Frame frame("test", drop, drop);
    // With n images the last one is n - 1 steps from the first: 8 images would give 7 steps. The
    // count is read from the sprite, so the tests follow its data.
    const double frames = Call(kwl::kFn<"sprite_get_number">, kwl::SpriteRef(kSprite)).num().real();
    EXPECT_GE(frames, 2);
    // One image a step.
    return int(std::lround(frames - 1));
  }
  static double TargetOf(CInstance* drop) {
    kwl::Frame frame("test", drop, drop);
    return Drop(drop).target.value().num().real();
  }
};

// 300 drops make it practically certain that each of six random speeds turns up. Comparing whole
// sets fails both on a missing speed and on one that does not belong.
TEST_F(ChaosKaplaTest, ADropFallsAtOneOfSixSpeeds) {
  game::global.character = 0;
  std::set<double> speeds;
  for (int n = 0; n < 300; ++n) {
    CInstance* d = DropAt(100, 100);
    kwl::Frame frame("test", d, d);
    speeds.insert(Num(Drop(d).spd));
  }
  EXPECT_EQ(speeds, (std::set<double>{4, 4.5, 5, 5.5, 6, 6.5}));
}

TEST_F(ChaosKaplaTest, OnASurvivorsMachineADropTakesTheLastKillerPuppet) {
  struct Case {
    const char* what;
    int local;                    // global.character
    std::vector<int> puppets;     // their characters, in creation order
    int chosen;                   // index of the puppet taken, -1 none, kLastVisited
  };
  // Kept apart from -1 (no target) and from the indices, because the expected puppet is only known
  // once the walk has run.
  constexpr int kLastVisited = -2;
  const Case cases[] = {
      {"the killer's own machine", 0, {0, 2}, -1},
      {"no puppet", 3, {}, -1},
      {"no killer puppet", 3, {1, 4}, -1},
      {"the killer puppet", 3, {2, 0, 5}, 1},
      {"two: the last that a with walk visits", 3, {0, 4, 0}, kLastVisited},
      {"before any choice", -1, {0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<CInstance*> made;
    for (int c : k.puppets) made.push_back(PuppetOf(c, "p"));
    game::global.character = k.local;
    // -4 is the runtime's value for no instance, which the drop keeps as its target when it takes
    // no puppet.
    double expected = k.chosen >= 0 ? double(made[k.chosen]->i_id) : -4;
    if (k.chosen == kLastVisited) {
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::With(kwl::ObjectRef(kPuppet), [&](CInstance* p) {
        // Each match overwrites the one before, so the last killer visited remains. With {0, 4, 0}
        // two puppets match, and the test does not assume which of them the walk reaches last.
        if (KaplaPuppet(p).character == 0) expected = double(p->i_id);
        return true;
      });
    }
    CInstance* d = DropAt(100, 100);
    EXPECT_EQ(TargetOf(d), expected);
    ClearScene();
  }
}

TEST_F(ChaosKaplaTest, OnTheDarkMapADropIsBlack) {
  for (int32_t room : {0, kScratchRoom}) {
    SCOPED_TRACE(room);
    g_CurrentRoomIndex = room;
    CInstance* d = DropAt(100, 100);
    kwl::Frame frame("test", d, d);
    // 16777215 is 0xFFFFFF, white, which leaves the sprite's colours as they are; 0 multiplies
    // them to black.
    EXPECT_EQ(Num(Drop(d).image_blend), room == 0 ? 0 : 16777215);
  }
}

TEST_F(ChaosKaplaTest, ADropFallsOnItsFirstFrameThenSplashesOnTheTerrainAndGoes) {
  Block(0, 400, 2048, 64);
  CInstance* d = DropAt(300, 380);
  const Drop v(d);
  {
    kwl::Frame frame("test", d, d);
    // Replaces the speed picked at creation, so that the positions below are exact.
    v.spd = 5;
  }
  std::vector<double> ys, frames;
  for (int n = 0; n < 5; ++n) {
    Step(1);
    kwl::Frame frame("test", d, d);
    ys.push_back(Num(v.y));
    frames.push_back(Num(v.image_index));
  }
  // Falling it shows its first frame; on the terrain its animation runs.
  EXPECT_EQ(ys, (std::vector<double>{385, 390, 395, 400, 400}));
  // The step that arrives at 400 still shows the first frame. Only the fifth step, which starts on
  // the terrain, advances the animation.
  EXPECT_EQ(std::vector<double>(frames.begin(), frames.begin() + 4), std::vector<double>(4, 0));
  EXPECT_GT(frames.back(), 0);
  // It stays there until its last frame is reached, then goes.
  const int left = StepsToLastFrame(d) - 1;
  // The fifth step has already moved one image on. With 8 images, 6 steps would be left: 5 that
  // the drop survives here and the one after the loop that ends it.
  for (int n = 0; n < left - 1; ++n) {
    Step(1);
    ASSERT_EQ(CountOf(kDrop), 1) << "step " << n;
    kwl::Frame frame("test", d, d);
    ASSERT_EQ(Num(v.y), 400);
  }
  Step(1);
  EXPECT_EQ(CountOf(kDrop), 0);
}

TEST_F(ChaosKaplaTest, ADropMadeInTheTerrainNeverMovesAndSplashesWhereItIs) {
  Block(0, 400, 2048, 64);
  CInstance* d = DropAt(300, 420);
  // Taken before the loop, while the drop still exists. No falling step comes first here, so its
  // life is exactly the length of the animation.
  const int expected = StepsToLastFrame(d);
  int steps = 0;
  // The limit of 1000 turns a drop that never ends into a failed count instead of an endless loop.
  while (CountOf(kDrop) == 1 && steps < 1000) {
    kwl::Frame frame("test", d, d);
    ASSERT_EQ(Num(Drop(d).y), 420);
    Step(1);
    ++steps;
  }
  EXPECT_EQ(steps, expected);
}

TEST_F(ChaosKaplaTest, ADropPassesAFloorThinnerThanItsStep) {
  // Positions 404 and 410 both miss a floor one pixel thick at 406.
  Block(0, 406, 2048, 1);
  CInstance* d = DropAt(300, 380);
  const Drop v(d);
  {
    kwl::Frame frame("test", d, d);
    v.spd = 6;
  }
  Step(10);
  // Stops the test if the drop has gone, since its fields are read next. Ten steps of 6 from 380
  // give 440.
  ASSERT_EQ(CountOf(kDrop), 1);
  kwl::Frame frame("test", d, d);
  EXPECT_EQ(Num(v.y), 440);
}

TEST_F(ChaosKaplaTest, ADropDrawsItselfInItsPalette) {
  const ScriptDouble palette("kwl_Script_scr_palette_swap", &RecordPalette);
  struct Case {
    const char* what;
    bool puppet;
    bool puppetGone;
    const char* expected;
  };
  const Case cases[] = {
      {"the local palette", false, false, "palette localFrom localTo"},
      {"the killer puppet's", true, false, "palette killerFrom killerTo"},
      {"its puppet gone: the local one", true, true, "palette localFrom localTo"},
  };
  // The real functions are looked up first because the replacements below affect every later use
  // of those names, and they must be put back at the end.
  BuiltinFn drawSelf = nullptr, shaderReset = nullptr;
  {
    const char* name = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_self"), &name, &drawSelf, &argc);
    Function_GetBuiltin(Function_FindBuiltin("shader_reset"), &name, &shaderReset, &argc);
  }
  Function_Replace("draw_self", &RecordDrawSelf);
  Function_Replace("shader_reset", &RecordShaderReset);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::global.palleteFrom = "localFrom";
    game::global.palleteTo = "localTo";
    game::global.character = k.puppet ? 4 : 0;
    CInstance* p = k.puppet ? PuppetOf(0, "killer") : nullptr;
    CInstance* d = DropAt(300, 100);
    // The puppet goes after the drop has taken it as target, so the drop is left with the id of an
    // instance that no longer exists.
    if (k.puppetGone) {
      Instance_Destroy(p);
      g_RunRoom->RemoveDestroyedInstances(true);
    }
    Recorded().calls.clear();
    // A script error is caught and reported here, so the loop goes on and the built-in functions
    // are still restored. For the same reason the loop uses no ASSERT, which would return early.
    try {
      kwl_Object_obj_chaos_kapla_Draw_0(d, d);
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in the drop's drawing";
    }
    // The order counts too: the palette is set before the sprite is drawn, and the shader is reset
    // after it.
    EXPECT_EQ(Recorded().calls, (std::vector<std::string>{k.expected, "draw_self 36", "shader_reset"}));
    ClearScene();
  }
  Function_Replace("draw_self", drawSelf);
  Function_Replace("shader_reset", shaderReset);
}

}  // namespace
