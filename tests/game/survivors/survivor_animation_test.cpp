// A survivor's animation: the state its End Step condenses from the flags, the
// sprite and playback its pre-draw takes from the survivor table, and the table
// and object lookup themselves.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "support/raised_error.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;
using AnimationEvent = void (*)(CInstance*, CInstance*);

// Calls the End Step and pre-draw handlers directly on instances made in the fixture's scene, then
// reads the outcome back from the instance's variables. Most tests are tables: a row names a
// character, the variables to set and the expected result, and the loop clears up after itself so
// that rows stay independent. The End Step tests write flags and read the state; the pre-draw
// tests write the state by hand, so each half is checked without the other. The remaining tests
// cover the room-dependent sprite, the lookup from character number to object, the global script
// bindings and the flight sound.
struct AnimatedCharacter {
  const char* name;
  int32_t object;
  AnimationEvent endStep, preDraw;
};
// The number is the object index that creation takes, and some checks compare it to single out one
// character. It is not the character number: player_get turns number 1 into object 272, which is
// tails.
const AnimatedCharacter kAmyCharacter{"amy", 17, &kwl_Object_obj_amy_Step_2, &kwl_Object_obj_amy_Draw_76};
const AnimatedCharacter kCreamCharacter{"cream", 47, &kwl_Object_obj_cream_Step_2, &kwl_Object_obj_cream_Draw_76};
const AnimatedCharacter kEggCharacter{"egg", 72, &kwl_Object_obj_egg_Step_2, &kwl_Object_obj_egg_Draw_76};
const AnimatedCharacter kKnuxCharacter{"knux", 121, &kwl_Object_obj_knux_Step_2, &kwl_Object_obj_knux_Draw_76};
const AnimatedCharacter kSallyCharacter{"sally", 253, &kwl_Object_obj_sally_Step_2, &kwl_Object_obj_sally_Draw_76};
const AnimatedCharacter kTailsCharacter{"tails", 272, &kwl_Object_obj_tails_Step_2, &kwl_Object_obj_tails_Draw_76};

// A view of an instance's variables by name. Assigning to a field writes to the instance itself,
// which is why the const views in the tests can still set flags that the events then read.
struct Animated : game::Survivor {
  using Survivor::Survivor;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_number"> image_number{*this};
};

// Creation already runs the Create event, so a test must write its own values after this call. The
// height of 200 is a multiple of ten, which matters for egg's boost.
CInstance* MakeCharacter(const AnimatedCharacter& c) {
  return Instance_CreateDepth(c.object, 0, nullptr, nullptr, 300, 200);
}

using Arrange = std::function<void(const Animated&)>;

// Several rows set two flags at once to fix which one wins. Death with hurt gives 6 and not the 5
// of a plain hurt, and speed counts by size alone, so amy at -8 runs (2) while 7.99 still walks
// (1).
TEST_F(SceneTest, TheEndStepCondensesTheFlagsIntoTheCharactersState) {
  struct Case {
    const char* what;
    const AnimatedCharacter& c;
    Arrange set;
    // From 14 up a number means something different for each character: 15 is amy's high jump,
    // egg's zipline and sally's slide.
    int state;
  };
  // Standing still needs this flag. With no flag set the state is 4, falling, as amy's row further
  // down shows.
  auto grounded = [](const Animated& s) { s.isGrounded = true; };
  // A variable that a row leaves out keeps its value from Create. The boost row moves egg to y 121
  // because at the default 200 the End Step would also leave its puff, and this test puts no
  // double in place of that effect.
  const Case cases[] = {
      {"standing still", kTailsCharacter, grounded, 0},
      {"an emote stays while nothing else applies",
       kTailsCharacter, [](auto& s) { s.isGrounded = true; s.emotion = true; s.state = 10; }, 10},
      {"moving replaces an emote", kTailsCharacter,
       [](auto& s) { s.isGrounded = true; s.emotion = true; s.state = 10; s.xspd = 3; }, 1},
      {"walking below the run threshold", kAmyCharacter, [](auto& s) { s.isGrounded = true; s.xspd = 7.99; }, 1},
      {"running at the threshold", kAmyCharacter, [](auto& s) { s.isGrounded = true; s.xspd = -8; }, 2},
      {"cream runs from 6", kCreamCharacter, [](auto& s) { s.isGrounded = true; s.xspd = 6; }, 2},
      {"egg walks below 6", kEggCharacter, [](auto& s) { s.isGrounded = true; s.xspd = 5.9; }, 1},
      {"dead and hurt", kKnuxCharacter, [](auto& s) { s.isDead = true; s.isHurt = true; }, 6},
      {"shocked", kSallyCharacter, [](auto& s) { s.isGrounded = true; s.shockedTimer = 3; }, 6},
      {"a shock within the epsilon of 0 is none", kSallyCharacter,
       [](auto& s) { s.isGrounded = true; s.shockedTimer = 0.000001; }, 0},
      {"amy's high jump outranks her attack", kAmyCharacter, [](auto& s) { s.isHJ = true; s.isAttacking = true; }, 15},
      {"knux attacking on the ground", kKnuxCharacter, [](auto& s) { s.isGrounded = true; s.isAttacking = true; }, 15},
      {"knux attacking in the air", kKnuxCharacter, [](auto& s) { s.isAttacking = true; }, 14},
      {"knux stuck", kKnuxCharacter, [](auto& s) { s.isStuck = true; s.isGliding = true; }, 18},
      {"knux gliding", kKnuxCharacter, [](auto& s) { s.isGliding = true; }, 16},
      {"amy hurt on a zipline in the air", kAmyCharacter, [](auto& s) { s.isHurt = true; s.isZipline = true; }, 17},
      {"cream hurt on a zipline in the air", kCreamCharacter, [](auto& s) { s.isHurt = true; s.isZipline = true; }, 5},
      {"egg on a zipline", kEggCharacter, [](auto& s) { s.isZipline = true; }, 15},
      {"tails on a zipline", kTailsCharacter, [](auto& s) { s.isZipline = true; }, 16},
      {"sally on a zipline", kSallyCharacter, [](auto& s) { s.isZipline = true; }, 17},
      {"a zipline that touches the ground ends, walking", kKnuxCharacter,
       [](auto& s) { s.isZipline = true; s.isGrounded = true; s.xspd = 2; }, 1},
      {"cream spawning rings", kCreamCharacter, [](auto& s) { s.ringsSpawn = 1; s.isFlying = true; }, 15},
      {"cream flying", kCreamCharacter, [](auto& s) { s.isFlying = true; }, 14},
      {"tails charging", kTailsCharacter, [](auto& s) { s.attackCharge = 1; s.isHurt = true; }, 15},
      {"tails after its attack", kTailsCharacter, [](auto& s) { s.attackAfter = 1; }, 15},
      {"tails flying", kTailsCharacter, [](auto& s) { s.isFlying = true; }, 14},
      {"sally hurt while sliding", kSallyCharacter, [](auto& s) { s.isHurt = true; s.isSliding = true; }, 5},
      {"sally sliding", kSallyCharacter, [](auto& s) { s.isSliding = true; s.isAttacking = true; }, 15},
      {"sally attacking", kSallyCharacter, [](auto& s) { s.isAttacking = true; }, 14},
      {"looking up", kEggCharacter, [](auto& s) { s.isGrounded = true; s.isLookingUp = true; s.isLookingDown = true; }, 7},
      {"crouching", kEggCharacter, [](auto& s) { s.isGrounded = true; s.isLookingDown = true; }, 8},
      {"spinning", kTailsCharacter, [](auto& s) { s.isGrounded = true; s.isSpinning = true; s.xspd = 9; }, 12},
      {"an edge outranks walking", kTailsCharacter, [](auto& s) { s.isGrounded = true; s.isOnEdge = true; s.xspd = 1; }, 13},
      {"jumping", kAmyCharacter, [](auto& s) { s.isJumping = true; }, 3},
      {"falling", kAmyCharacter, [](auto&) {}, 4},
      {"egg's double-jump boost", kEggCharacter, [](auto& s) { s.djumpRecharge = -1; s.y = 121; }, 14},
      {"egg falling once its boost has recharged", kEggCharacter, [](auto& s) { s.djumpRecharge = 0; }, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.c.name) + ": " + k.what);
    CInstance* i = MakeCharacter(k.c);
    const Animated s(i);
    // Applied after creation, so the row overrides the start values and not the other way round.
    k.set(s);
    k.c.endStep(i, i);
    EXPECT_EQ(Num(s.state), k.state);
    ClearScene();
  }
}

// The double is a plain function with no link to the test, so its calls are collected here. A test
// has to empty the list before the step it wants to observe.
std::vector<std::string> s_effects;
// Takes the place of the effect script and stores each call as one string, its arguments parted by
// spaces, so a single comparison checks the number of calls, their order and their arguments.
RValue* RecordEffect(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string e;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) e += " ";
    // The cast cuts towards zero, so a y of 120.5 is recorded as 120. The expected string uses the
    // same cast.
    e += RValue_Kind(args[i]) == VALUE_UNDEFINED ? "u" : std::to_string(int(RValue_ToReal(args[i])));
  }
  s_effects.push_back(e);
  return result;
}

// The height is floored before the test for tens: 120.5 becomes 120 and leaves a puff, 121 leaves
// a remainder of 1 and none, and -120 shows that heights above the room's origin follow the same
// rule.
TEST_F(SceneTest, EggsBoostLeavesAPuffAtEveryTenthPixelOfHeight) {
  ScriptDouble effect("kwl_Script_net_quick_effect", &RecordEffect);
  CInstance* egg = Spawn(gametest::kEgg, 300, 120.5);
  const Animated s(egg);
  // A negative recharge is what marks the boost; at 0 egg merely falls.
  s.djumpRecharge = -1;
  for (double y : {120.5, 121.0, -120.0}) {
    SCOPED_TRACE(y);
    s_effects.clear();
    s.y = y;
    kwl_Object_obj_egg_Step_2(egg, egg);
    EXPECT_EQ(Num(s.state), 14);
    // For -120 the remainder is negative zero, which still equals 0, so a puff is expected.
    const bool puff = std::fmod(std::floor(y), 10.0) == 0;
    EXPECT_EQ(s_effects, puff ? std::vector<std::string>{"300 " + std::to_string(int(y)) + " 291 0 1 0 -1 u"}
                              : std::vector<std::string>{});
  }
}

// The sprite of a state, from the survivor table.
int SpriteOf(const Animated& s) { return s.sprite_index.value().integer(); }

// The revival count chooses the form: tails in state 5 shows 843 after one revival and 337 after
// two. Different states may share a sprite, as tails's 12 and 3 do with 845.
TEST_F(SceneTest, ThePreDrawShowsTheStatesSpriteOfTheRightForm) {
  struct Case {
    const AnimatedCharacter& c;
    int state, revivalTimes, sprite;
  };
  const Case cases[] = {
      {kTailsCharacter, 5, 1, 843}, {kTailsCharacter, 5, 2, 337}, {kTailsCharacter, 12, 0, 845}, {kTailsCharacter, 3, 0, 845},
      {kKnuxCharacter, 18, 0, 509}, {kEggCharacter, 15, 2, 275}, {kAmyCharacter, 16, 0, 627}, {kCreamCharacter, 0, 0, 195},
      {kSallyCharacter, 17, 2, 329},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.c.name) + " state " + std::to_string(k.state));
    CInstance* i = MakeCharacter(k.c);
    const Animated s(i);
    // The End Step isn't run here, so nothing replaces this state before the pre-draw reads it.
    s.state = k.state;
    s.revivalTimes = k.revivalTimes;
    k.c.preDraw(i, i);
    EXPECT_EQ(SpriteOf(s), k.sprite);
    ClearScene();
  }
}

// Each row runs the pre-draw twice, once to settle the sprite and once on the row's own values.
// Rows that start with a speed of 0.7 and expect 0.7 back show that the state leaves the playback
// speed alone.
TEST_F(SceneTest, ThePreDrawSetsEachStatesPlaybackAndFrameRules) {
  struct Case {
    const char* what;
    const AnimatedCharacter& c;
    int state;
    Arrange set;
    double speed, index;  // nan: left as set up
    // Compared only for amy in states 3, 14 and 15 and for sally in 14. In other rows the default
    // false says nothing about the flags.
    bool flagAfter = false;  // the flag the state ends (isAttacking, isHJ, isJumping), where it applies
  };
  // NaN never equals anything, itself included, so the checks below have to ask isnan and can't
  // compare with this constant.
  const double keep = std::nan("");
  auto nothing = [](auto&) {};
  // Frames run from 0 to 3, so an image_index of 3.5 is already on the last frame and a state that
  // holds there brings it back to 3. Running at 8 plays at the floor rate of 0.5, and at 12 it
  // plays at 0.6.
  const Case cases[] = {
      {"tails walking", kTailsCharacter, 1, [](auto& s) { s.xspd = 1.1; }, 0.1, keep},
      {"amy walking", kAmyCharacter, 1, [](auto& s) { s.xspd = -1.1; }, 0.3, keep},
      {"running at the floor rate", kKnuxCharacter, 2, [](auto& s) { s.xspd = 8; }, 0.5, keep},
      {"running fast", kKnuxCharacter, 2, [](auto& s) { s.xspd = 12; }, 0.6, keep},
      {"spinning", kCreamCharacter, 12, [](auto& s) { s.xspd = 5; }, 1, keep},
      {"down on the ground holds its last frame", kEggCharacter, 6,
       [](auto& s) { s.isGrounded = true; s.image_index = 3.5; }, 1, 3},
      {"down in the air keeps its frame", kEggCharacter, 6, [](auto& s) { s.image_index = 1; }, 0, 1},
      {"down in the exe form loops", kEggCharacter, 6, [](auto& s) { s.revivalTimes = 2; s.image_index = 2; }, 0.5, 2},
      {"amy looking up stays on frame 1", kAmyCharacter, 7, [](auto& s) { s.image_index = 2.5; }, 1, 1},
      {"tails looking down plays slowly", kTailsCharacter, 8, [](auto& s) { s.image_index = 0.5; }, 0.2, 0.5},
      {"egg looking up holds its last frame", kEggCharacter, 7, [](auto& s) { s.image_index = 3.2; }, 1, 3},
      {"sally rising in her jump stands still", kSallyCharacter, 3, [](auto& s) { s.yspd = -2; s.image_index = 2; }, 0, 2},
      {"sally falling in her jump plays to the end", kSallyCharacter, 3,
       [](auto& s) { s.yspd = 2; s.image_index = 3.5; }, 1, 3},
      {"egg's jump shows rising", kEggCharacter, 3, [](auto& s) { s.yspd = -1; s.image_speed = 0.7; }, 0.7, 0},
      {"knux falling shows falling", kKnuxCharacter, 4, [](auto& s) { s.yspd = 1; s.image_speed = 0.7; }, 0.7, 1},
      {"amy hurt", kAmyCharacter, 5, [](auto& s) { s.image_index = 2; }, 0, 0},
      {"sally hurt", kSallyCharacter, 5, [](auto& s) { s.image_index = 2; }, 0.4, 2},
      {"egg's boost has no recipe", kEggCharacter, 14, [](auto& s) { s.image_speed = 0.7; s.image_index = 1; }, 0.7, 1},
      {"tails on a zipline", kTailsCharacter, 16, [](auto& s) { s.image_index = 2; }, 0, 0},
      {"knux gliding faces right", kKnuxCharacter, 16, [](auto& s) { s.image_xscale = -1; }, 0, keep},
      {"the edge faces the drop", kCreamCharacter, 13, [](auto& s) { s.edgeDir = -1; }, 1, keep},
      {"amy's attack ends at its last frame", kAmyCharacter, 14,
       [](auto& s) { s.isAttacking = true; s.image_index = 3; }, 0.3, 3, false},
      {"amy's attack before its last frame", kAmyCharacter, 14,
       [](auto& s) { s.isAttacking = true; s.image_index = 2; }, 0.3, 2, true},
      {"amy's high jump ends at its last frame", kAmyCharacter, 15,
       [](auto& s) { s.isHJ = true; s.image_index = 3; }, 0.3, 3, false},
      {"amy's jump ends at its last frame", kAmyCharacter, 3,
       [](auto& s) { s.isJumping = true; s.image_index = 3; }, 1.1, 3, false},
      {"sally's attack ends on its last frame", kSallyCharacter, 14,
       [](auto& s) { s.isAttacking = true; s.image_index = 3.5; }, 1, 3, false},
      {"idle", kTailsCharacter, 0, nothing, 1, keep},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.c.name) + ": " + k.what);
    CInstance* i = MakeCharacter(k.c);
    const Animated s(i);
    // Set before the first pre-draw so that this call gives the instance the state's sprite. The
    // row's frame and speed are then judged on the sprite they were written for.
    s.state = k.state;
    // Every placeholder character sprite has four frames.
    k.c.preDraw(i, i);
    // An assert, because the rows take 3 to be the last frame; with another count their expected
    // frames would mean nothing.
    ASSERT_EQ(Num(s.image_number), 4);
    // Has to follow the first pre-draw, which may itself change the frame, the speed and the flags
    // set here.
    k.set(s);
    k.c.preDraw(i, i);
    if (!std::isnan(k.speed)) {
      EXPECT_NEAR(Num(s.image_speed), k.speed, 1e-6);  // held as a float
    }
    if (!std::isnan(k.index)) {
      EXPECT_EQ(Num(s.image_index), k.index);
    }
    // The row sets edgeDir to -1, and the sprite must be mirrored to match.
    if (k.state == 13) {
      EXPECT_EQ(Num(s.image_xscale), -1);
    }
    // State 16 is tails's zipline as well, so the object is checked too. Knux starts mirrored at
    // -1 and must come out at 1.
    if (k.state == 16 && k.c.object == kKnuxCharacter.object) {
      EXPECT_EQ(Num(s.image_xscale), 1);
    }
    // Each of these states ends a flag of its own: 14 isAttacking, 15 isHJ and 3 isJumping. On
    // frame 3 the flag drops, while on frame 2 the attack is still on.
    if (k.c.object == kAmyCharacter.object && (k.state == 14 || k.state == 15 || k.state == 3)) {
      const bool flag = k.state == 14 ? bool(s.isAttacking) : k.state == 15 ? bool(s.isHJ) : bool(s.isJumping);
      EXPECT_EQ(flag, k.flagAfter);
    }
    // Only her attack is checked, since her rows for state 3 don't set isJumping.
    if (k.c.object == kSallyCharacter.object && k.state == 14) {
      EXPECT_EQ(bool(s.isAttacking), k.flagAfter);
    }
    ClearScene();
  }
}

// The sprite lookup is the array builtin's: a state past the character's array
// and a character the table lacks raise its own errors.
TEST_F(SceneTest, ThePreDrawsLookupFailsWithTheArrayBuiltinsErrors) {
  CInstance* i = MakeCharacter(kTailsCharacter);
  const Animated s(i);
  s.state = 40;
  // With 0 as its position rfind can match only at the start, so the result 0 means the message
  // begins with this text. It stops at the bracket to stay independent of the array's length.
  EXPECT_EQ(RaisedErrorOf([&] { kTailsCharacter.preDraw(i, i); }).rfind("array_get :: Index [40] out of range [", 0),
            0u);
  // Back to a valid state, so the next error can only come from the missing table entry.
  s.state = 0;
  kwl::Frame frame("test", nullptr, nullptr);
  // The table is a global that other tests read too, so whatever is taken out must be put back.
  const kwl::Value table = kwl::Call(kwl::kFn<"variable_global_get">, "player_anims");
  // Holds tails's entry while it is out of the map, for the restore at the end.
  const kwl::Value tails = kwl::Call(kwl::kFn<"ds_map_find_value">, table, 1);
  kwl::Call(kwl::kFn<"ds_map_delete">, table, 1);
  // An expectation and not an assert, so a mismatch still lets the test reach the restore below.
  EXPECT_EQ(RaisedErrorOf([&] { kTailsCharacter.preDraw(i, i); }).rfind("array_get :: argument 0 is not an array", 0),
            0u);
  kwl::Call(kwl::kFn<"ds_map_set">, table, 1, tails);
}

// The state is 0 in all rows, so the room alone accounts for 503 in room 7 against 507 in room 15.
// In room 15 two revivals lead to 303.
TEST_F(SceneTest, KnuxIdleInTheMarijunaRoomShowsItsOwnSprite) {
  struct Case {
    int room, revivalTimes, sprite;
  };
  const Case cases[] = {{7, 0, 503}, {15, 0, 507}, {15, 2, 303}};
  for (const Case& k : cases) {
    // Puts both numbers into one: room 15 with two revivals is traced as 152.
    SCOPED_TRACE(k.room * 10 + k.revivalTimes);
    // This only asks for the change; the next call carries it out, and the knux made afterwards
    // belongs to the new room.
    Room_Goto(k.room);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, k.room);
    CInstance* i = MakeCharacter(kKnuxCharacter);
    const Animated s(i);
    s.revivalTimes = k.revivalTimes;
    s.state = 0;
    kwl_Object_obj_knux_Draw_76(i, i);
    EXPECT_EQ(SpriteOf(s), k.sprite);
    Instance_Destroy(i);
  }
}

// Numbers match within a small tolerance, so 6.000001 still finds 253 while 1.5 finds nothing. The
// string "6" counts as the number, and an undefined argument gives undefined.
TEST_F(SceneTest, PlayerGetNamesTheObjectOfACharacterNumber) {
  struct Case {
    Value argument;
    int object;  // -1: undefined
  };
  const Case cases[] = {{0, 78}, {1, 272}, {2, 121}, {3, 72}, {4, 17}, {5, 47}, {6, 253}, {6.000001, 253},
                        {7, -1}, {-1, -1}, {1.5, -1}, {Value(), -1}, {"6", 253}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.object);
    kwl::Frame frame("test", nullptr, nullptr);
    // A copy, because the script takes pointers to values it could change and the row is const.
    Value argument = k.argument, result;
    RValue* args[] = {&argument};
    kwl_Script_player_get(nullptr, nullptr, &result, 1, args);
    if (k.object < 0) {
      EXPECT_EQ(result.kindOf(), VALUE_UNDEFINED);
    } else {
      // The result must equal an object reference.
      EXPECT_TRUE(kwl::Equal(result, kwl::ObjectRef(k.object)));
    }
  }
  Value result;
  // With a count of 0 the argument list is null, so the script has to go by the count before it
  // reads an argument.
  kwl_Script_player_get(nullptr, nullptr, &result, 0, nullptr);
  EXPECT_EQ(result.kindOf(), VALUE_UNDEFINED);
}

TEST_F(SceneTest, TheScriptFilesBindTheirFunctionsAsGlobalMethods) {
  struct Globals : kwl::View {
    Globals() : View(kwl::Place::Global()) {}
    Field<"player_get"> player_get{*this};
    Field<"scr_player_hurt"> scr_player_hurt{*this};
    Field<"scr_player_instakill"> scr_player_instakill{*this};
    Field<"palette_list_push"> palette_list_push{*this};
    Field<"scr_palette"> scr_palette{*this};
    Field<"scr_palette_swap"> scr_palette_swap{*this};
  };
  const Globals g;
  kwl::Frame frame("test", nullptr, nullptr);
  for (const Value& method : {g.player_get.value(), g.scr_player_hurt.value(), g.scr_player_instakill.value(),
                              g.palette_list_push.value(), g.scr_palette.value(), g.scr_palette_swap.value()}) {
    EXPECT_EQ(method.kindOf(), VALUE_OBJECT);
  }
  // Calling through the global shows that it is bound to the right function, not just to some
  // method: 6 must give sally's object.
  EXPECT_TRUE(kwl::Equal(kwl::CallMethod(g.player_get.value(), 6), kwl::ObjectRef(253)));
  // The argument is a one-element array holding 255, and that single colour comes back as four
  // numbers.
  const Value palette = kwl::CallMethod(g.scr_palette.value(), kwl::Call(kwl::kFn<"array_create">, 1, 255));
  EXPECT_EQ(kwl::array_length(palette).real(), 4);
}

TEST_F(SceneTest, TailsStopsItsFlightSoundOnceItNoLongerFlies) {
  for (bool flying : {true, false}) {
    SCOPED_TRACE(flying);
    CInstance* i = MakeCharacter(kTailsCharacter);
    const Animated s(i);
    kwl::Frame frame("test", i, i);
    // Played as a loop, so the sound can't run out by itself and pass for having been stopped.
    kwl::audio_play_sound(kwl::SoundRef(201), 0, true);
    // Without a sound that is really playing, the pass that expects silence would prove nothing.
    ASSERT_TRUE(kwl::audio_is_playing(kwl::SoundRef(201)));
    s.isFlying = flying;
    s.isDead = true;  // the rule runs before death decides the state
    kwl_Object_obj_tails_Step_2(i, i);
    EXPECT_EQ(kwl::audio_is_playing(kwl::SoundRef(201)), flying);
    // Death decides the state in both passes, even while tails is flying.
    EXPECT_EQ(Num(s.state), 6);
    // The flying pass leaves the loop running, so it is stopped here before the next pass starts
    // its own.
    kwl::audio_stop_sound(kwl::SoundRef(201));
    ClearScene();
  }
}

}  // namespace
