// The killers' animation through their own events: the end step's choice of
// state from the step's flags, the pre-draw's sprite, playback rate and frame
// rules (chaos's too), and the animation end's idle loop and held emotes.
#include "killer_fixture.h"
#include "runtime/input/input_state.h"

namespace {

using namespace killertest;
using kwl::Value;

// A view of one killer with the extra animation fields these tests set or check. Writes go through
// to the instance itself, which is why the tests can hold it as a const local and still change the
// killer before an event runs.
struct Animated : game::Killer {
  using Killer::Killer;
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"isStomping"> isStomping{*this};
};

// Gives typed access to a table kept in a script global, so the expected sprites can be looked up
// by the tests themselves.
struct Tables : kwl::View {
  Tables() : View(kwl::Place::Global()) {}
  Field<"player_exesanims"> player_exesanims{*this};
};

// The killer table's sprite at `entry` for the killer with that table key.
double TableSprite(int key, int entry) {
  // The lookup reads global data alone, so the frame is opened with no self or other instance.
  kwl::Frame frame("test", nullptr, nullptr);
  const Value sprites = kwl::Call(kwl::kFn<"ds_map_find_value">, Tables().player_exesanims.value(), key);
  return kwl::array_get(sprites, entry).num().real();
}
// Translates the test's Character into the key used by player_exesanims. Anything not listed gets
// key 0, which is exe's; a new killer without its own line here would be compared with exe's
// sprites.
int TableKey(Character who) {
  switch (who) {
    case kChaos: return 1;
    case kExetior: return 2;
    case kExeller: return 3;
    default: return 0;
  }
}

using AnimationEvent = void (*)(CInstance*, CInstance*);
// The three event handlers under test for one killer, so that a table row can name a Character and
// the loop can call the matching handler.
struct AnimationEvents {
  AnimationEvent endStep, preDraw, animationEnd;
};
// Step_2 is the end step, Draw_76 the pre-draw and Other_7 the animation end. As in TableKey, a
// Character without its own line falls back to exe's handlers.
AnimationEvents EventsOf(Character who) {
  switch (who) {
    case kExeller: return {kwl_Object_obj_exeller_Step_2, kwl_Object_obj_exeller_Draw_76, kwl_Object_obj_exeller_Other_7};
    case kExetior: return {kwl_Object_obj_exetior_Step_2, kwl_Object_obj_exetior_Draw_76, kwl_Object_obj_exetior_Other_7};
    case kChaos: return {kwl_Object_obj_chaos_Step_2, kwl_Object_obj_chaos_Draw_76, kwl_Object_obj_chaos_Other_7};
    default: return {kwl_Object_obj_exe_Step_2, kwl_Object_obj_exe_Draw_76, kwl_Object_obj_exe_Other_7};
  }
}

// Tests here set a killer's fields by hand and call one event directly instead of running whole
// steps. No movement or collision code gets a chance to recompute isGrounded or the speeds between
// the setup and the checks.
class KillerAnimationTest : public SceneTest {
 protected:
  // A killer made by its Create event, every flag the end step reads cleared.
  CInstance* Make(Character who) {
    CInstance* i = Spawn(who, 500, 300);
    const Animated k(i);
    // Clearing these lets a row name just the flags it cares about. invisTimer and gspd keep what
    // the Create event gave them, so a test whose result depends on those has to set them itself.
    k.emotion = k.won = k.lost = k.isGrounded = k.prevGrounded = k.isHurt = k.isAttacking = k.isZipline = false;
    k.isLookingUp = k.isLookingDown = k.isSpinning = k.isOnEdge = k.isJumping = k.isStomping = false;
    k.shockedTimer = 0;
    k.xspd = 0;
    k.state = 0;
    return i;
  }
};

// Mostly a test of precedence: several flags may be set at once, and the end step must settle on a
// single state. It may also clear isZipline or isAttacking on the way, so both are checked along
// with the state.
TEST_F(KillerAnimationTest, TheEndStepTurnsTheFlagsIntoOneState) {
  struct Case {
    const char* what;
    Character who;
    // Matters for the emoting rows: an emote is itself a state, so the end step has to leave it
    // alone while the killer stands still.
    double startState = 0;
    bool emotion = false, won = false, lost = false, grounded = false, prevGrounded = false, hurt = false;
    double shocked = 0;
    bool attacking = false, zipline = false, stomping = false, up = false, down = false, spin = false, edge = false,
         jumping = false;
    // lostState is the pose to show after a loss on the ground. The row that sets 20 expects state
    // 20, which shows that the value is taken from the field and is not fixed at 18.
    double xspd = 0, lostState = 18;
    // After:
    double state = 0;
    // False by default, so a row that sets .zipline or .attacking and leaves these out expects the
    // event to clear the flag. "Zipline reaching the ground" does this: it ends in state 19 with
    // isZipline false.
    bool ziplineAfter = false, attackingAfter = false;
  };
  // Rows with several flags fix the order. Won on the ground beats hurt (17), hurt beats shocked
  // and attacking (5), up beats down (7), down beats spinning (8), spinning beats a running speed
  // of 9 (12), and a ledge beats walking (13). Running is judged on the size of xspd: -8 gives 2
  // while 7.9 still gives 1. For exetior, an attack ends when isGrounded differs from
  // prevGrounded, in either direction; with both equal it goes on as 14 on the ground or 15 in the
  // air.
  const Case cases[] = {
      {.what = "standing still", .who = kExe, .grounded = true, .state = 0},
      {.what = "emoting, standing still", .who = kExe, .startState = 9, .emotion = true, .grounded = true, .state = 9},
      {.what = "emoting, walking", .who = kExeller, .startState = 10, .emotion = true, .grounded = true, .xspd = 3,
       .state = 1},
      {.what = "running at 8", .who = kExe, .grounded = true, .xspd = -8, .state = 2},
      {.what = "walking just under 8", .who = kExetior, .grounded = true, .xspd = 7.9, .state = 1},
      {.what = "walking on a ledge", .who = kExe, .grounded = true, .edge = true, .xspd = 3, .state = 13},
      {.what = "jumping", .who = kExe, .jumping = true, .state = 3},
      {.what = "won but in the air", .who = kExe, .won = true, .state = 4},
      {.what = "won on the ground", .who = kExe, .won = true, .grounded = true, .hurt = true, .state = 17},
      {.what = "lost on the ground", .who = kExe, .lost = true, .grounded = true, .state = 18},
      {.what = "exetior lost", .who = kExetior, .lost = true, .grounded = true, .state = 18},
      {.what = "exeller lost, other pose", .who = kExeller, .lost = true, .grounded = true, .lostState = 20,
       .state = 20},
      {.what = "hurt while attacking", .who = kExe, .grounded = true, .hurt = true, .shocked = 10, .attacking = true,
       .state = 5, .attackingAfter = true},
      {.what = "shocked on the ground", .who = kExeller, .grounded = true, .shocked = 1, .state = 16},
      {.what = "shocked in the air", .who = kExe, .shocked = 1, .state = 5},
      {.what = "attacking on a zipline, ground", .who = kExe, .grounded = true, .attacking = true, .zipline = true,
       .state = 14, .ziplineAfter = true, .attackingAfter = true},
      {.what = "attacking on a zipline, air", .who = kExeller, .attacking = true, .zipline = true, .state = 15,
       .ziplineAfter = true, .attackingAfter = true},
      {.what = "exetior attacking on a zipline", .who = kExetior, .attacking = true, .zipline = true, .state = 19,
       .ziplineAfter = true, .attackingAfter = true},
      {.what = "zipline reaching the ground", .who = kExe, .grounded = true, .zipline = true, .state = 19},
      {.what = "exetior attack that lands", .who = kExetior, .grounded = true, .attacking = true, .state = 0},
      {.what = "exetior attack that leaves the ground", .who = kExetior, .prevGrounded = true, .attacking = true,
       .state = 0},
      {.what = "exetior attacking on the ground", .who = kExetior, .grounded = true, .prevGrounded = true,
       .attacking = true, .state = 14, .attackingAfter = true},
      {.what = "exetior attacking in the air", .who = kExetior, .attacking = true, .state = 15,
       .attackingAfter = true},
      {.what = "exetior stomping and hurt", .who = kExetior, .hurt = true, .stomping = true, .state = 5},
      {.what = "exetior stomping on a zipline", .who = kExetior, .zipline = true, .stomping = true, .state = 19,
       .ziplineAfter = true},
      {.what = "exetior stomp falling", .who = kExetior, .stomping = true, .state = 20},
      {.what = "exetior stomp landed", .who = kExetior, .grounded = true, .stomping = true, .state = 21},
      {.what = "exe does not stomp", .who = kExe, .grounded = true, .stomping = true, .state = 0},
      {.what = "looking up", .who = kExe, .grounded = true, .up = true, .down = true, .state = 7},
      {.what = "looking down", .who = kExeller, .grounded = true, .down = true, .spin = true, .state = 8},
      {.what = "spinning", .who = kExetior, .grounded = true, .spin = true, .xspd = 9, .state = 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = Make(c.who);
    const Animated k(i);
    // Written after Make, which has reset the state to 0.
    k.state = c.startState;
    k.emotion = c.emotion;
    k.won = c.won;
    k.lost = c.lost;
    k.isGrounded = c.grounded;
    k.prevGrounded = c.prevGrounded;
    k.isHurt = c.hurt;
    k.shockedTimer = c.shocked;
    k.isAttacking = c.attacking;
    k.isZipline = c.zipline;
    k.isStomping = c.stomping;
    k.isLookingUp = c.up;
    k.isLookingDown = c.down;
    k.isSpinning = c.spin;
    k.isOnEdge = c.edge;
    k.isJumping = c.jumping;
    k.xspd = c.xspd;
    k.lostState = c.lostState;
    EventsOf(c.who).endStep(i, i);
    EXPECT_EQ(Num(k.state), c.state);
    EXPECT_EQ(bool(k.isZipline), c.ziplineAfter);
    EXPECT_EQ(bool(k.isAttacking), c.attackingAfter);
    // Removes this row's killer so that the next row starts with an empty scene.
    ClearScene();
  }
}

// Covers what the pre-draw changes besides the picture: it can turn the killer, end an attack,
// jump or stomp, cut its speed and give movement back, depending on the state and the frame
// reached.
TEST_F(KillerAnimationTest, ThePreDrawPicksTheSpriteRateAndFrameOfTheState) {
  // Every killer placeholder sprite has 4 frames: the last frame is 3.
  struct Case {
    const char* what;
    Character who;
    double state;
    // image is the frame before the event. edgeDir is used by the ledge row, where the killer
    // turns from -1 to face 1.
    double invisTimer = 0, xspd = 0, yspd = 0, gspd = 0, maxHSpeed = 12, image = 0, edgeDir = 1;
    // After (the entry of the killer's table; image_speed; image_index):
    int entry = 0;
    // The defaults describe an event that leaves things alone: 0.33 is the rate set beforehand, -1
    // the facing set beforehand, and an imageAfter of -1 stands for "same as image".
    double speed = 0.33, imageAfter = -1, xscale = -1;
    bool attacking = true, jumping = true, stomping = true, canMove = false;
    // Expected speeds default to 0, so a row that starts with a speed must also state what remains
    // of it, even when it is unchanged.
    double xspdAfter = 0, gspdAfter = 0;
  };
  // Walking at 3 with a maxHSpeed of 12 plays at 3 / 12 = 0.25 and running at 6 plays at 0.5, but
  // 16 / 12 would be about 1.33 and is held to 0.8. An attack ends on reaching frame 3, the last
  // one: xspd 10 drops to 7 and -10 to -7, both toward zero, while a gspd of 0 stays 0. The ground
  // attack leaves isJumping set; the air attack clears it. State 20 depends on the killer: a lost
  // pose at 0.8 for exeller, a falling stomp at 1 for exetior.
  const Case cases[] = {
      {.what = "exe idle", .who = kExe, .state = 0, .entry = 0, .speed = 1},
      {.what = "exe idle, invisible", .who = kExe, .state = 0, .invisTimer = 30, .entry = 20, .speed = 1},
      {.what = "exeller idle, never invisible", .who = kExeller, .state = 0, .invisTimer = 30, .entry = 0,
       .speed = 1},
      {.what = "walking left", .who = kExe, .state = 1, .xspd = -3, .entry = 1, .speed = 0.25, .xspdAfter = -3},
      {.what = "running slowly", .who = kExetior, .state = 2, .xspd = 6, .entry = 2, .speed = 0.5, .xspdAfter = 6},
      {.what = "running fast", .who = kExeller, .state = 2, .xspd = 16, .entry = 2, .speed = 0.8, .xspdAfter = 16},
      {.what = "jumping", .who = kExe, .state = 3, .xspd = -12, .entry = 3, .speed = 0.6, .xspdAfter = -12},
      {.what = "exe falling, still", .who = kExe, .state = 4, .image = 3.5, .entry = 4, .speed = 0.1,
       .imageAfter = 3, .xscale = -1},
      {.what = "exe falling right", .who = kExe, .state = 4, .xspd = 0.5, .image = 1, .entry = 4, .speed = 0.1,
       .imageAfter = 1, .xscale = 1, .xspdAfter = 0.5},
      {.what = "exeller rising", .who = kExeller, .state = 4, .yspd = -2, .image = 2, .entry = 4, .speed = 1,
       .imageAfter = 0},
      {.what = "exeller falling", .who = kExeller, .state = 4, .yspd = 3, .entry = 4, .speed = 1, .imageAfter = 1},
      {.what = "exetior falling", .who = kExetior, .state = 4, .yspd = 3, .entry = 4, .speed = 0.1, .imageAfter = 1},
      {.what = "hurt", .who = kExe, .state = 5, .image = 2, .entry = 5, .speed = 0, .imageAfter = 0},
      {.what = "zipline", .who = kExetior, .state = 19, .image = 2, .entry = 19, .speed = 0, .imageAfter = 0},
      {.what = "looking down, held at 1", .who = kExe, .state = 8, .image = 1.2, .entry = 8, .speed = 0.2,
       .imageAfter = 1},
      {.what = "looking up, still rising", .who = kExeller, .state = 7, .image = 0.4, .entry = 7, .speed = 0.2,
       .imageAfter = 0.4},
      {.what = "emote", .who = kExetior, .state = 10, .entry = 10, .speed = 0.8},
      {.what = "spin, stopped", .who = kExe, .state = 12, .entry = 12, .speed = 0},
      {.what = "edge", .who = kExe, .state = 13, .edgeDir = 1, .entry = 13, .speed = 1, .xscale = 1},
      {.what = "ground attack ends", .who = kExe, .state = 14, .xspd = 10, .gspd = 10, .image = 3, .entry = 14,
       .speed = 2, .imageAfter = 3, .attacking = false, .xspdAfter = 7, .gspdAfter = 7},
      {.what = "ground attack goes on", .who = kExeller, .state = 14, .xspd = 10, .gspd = 10, .image = 1, .entry = 14,
       .speed = 2, .imageAfter = 1, .xspdAfter = 10, .gspdAfter = 10},
      {.what = "air attack ends the jump too", .who = kExetior, .state = 15, .xspd = -10, .gspd = 0, .image = 3.2,
       .entry = 15, .speed = 0.8, .imageAfter = 3.2, .attacking = false, .jumping = false, .xspdAfter = -7},
      {.what = "shocked", .who = kExe, .state = 16, .entry = 16, .speed = 0.5},
      {.what = "won", .who = kExeller, .state = 17, .entry = 17, .speed = 0.8},
      {.what = "exeller's other lost pose", .who = kExeller, .state = 20, .entry = 20, .speed = 0.8},
      {.what = "exetior stomp falling", .who = kExetior, .state = 20, .image = 3, .entry = 20, .speed = 1,
       .imageAfter = 3},
      {.what = "exetior stomp landed", .who = kExetior, .state = 21, .image = 3, .entry = 21, .speed = 1,
       .imageAfter = 3, .stomping = false, .canMove = true},
      {.what = "no row: sprite only", .who = kExe, .state = 6, .image = 2, .entry = 6, .imageAfter = 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = Make(c.who);
    const Animated k(i);
    k.state = c.state;
    k.invisTimer = c.invisTimer;
    k.xspd = c.xspd;
    k.yspd = c.yspd;
    k.gspd = c.gspd;
    k.maxHSpeed = c.maxHSpeed;
    k.edgeDir = c.edgeDir;
    k.image_xscale = -1;
    // No row that expects a new rate uses 0.33, so finding it afterwards means that the event did
    // not touch image_speed, as in the row for state 6.
    k.image_speed = 0.33;
    // All three start set, so a flag found false afterwards was cleared by the event.
    k.isAttacking = k.isJumping = k.isStomping = true;
    k.canMove = false;
    // The table's sprite first (a new sprite would reset a frame past its end).
    k.sprite_index = TableSprite(TableKey(c.who), c.entry);
    k.image_index = c.image;
    EventsOf(c.who).preDraw(i, i);
    EXPECT_EQ(Num(k.sprite_index), TableSprite(TableKey(c.who), c.entry));
    EXPECT_NEAR(Num(k.image_speed), c.speed, 1e-6);
    // A negative imageAfter is the "unchanged" marker, not a frame, so this table cannot express
    // an expected negative frame.
    EXPECT_NEAR(Num(k.image_index), c.imageAfter < 0 ? c.image : c.imageAfter, 1e-6);
    EXPECT_EQ(Num(k.image_xscale), c.xscale);
    EXPECT_EQ(bool(k.isAttacking), c.attacking);
    EXPECT_EQ(bool(k.isJumping), c.jumping);
    EXPECT_EQ(bool(k.isStomping), c.stomping);
    EXPECT_EQ(bool(k.canMove), c.canMove);
    EXPECT_NEAR(Num(k.xspd), c.xspdAfter, 1e-6);
    EXPECT_NEAR(Num(k.gspd), c.gspdAfter, 1e-6);
    ClearScene();
  }
}

// Chaos has a second set of sprites at entry 25 + state, seen here for states 0 to 3. A running
// slimeTimer is not enough to select it; slimeAnim must be set too, and state 23 sets it on
// reaching its last frame.
TEST_F(KillerAnimationTest, ChaosShowsItsSlimeRowsOnlyAfterTheTransformation) {
  struct Case {
    const char* what;
    double state, slimeTimer;
    bool slimeAnim;
    double xspd = 0, yspd = 0, image = 0, stuckTimer = 0;
    // These members have no default although earlier ones do, so the positional rows must spell
    // out each value up to slimeAnimAfter.
    int entry;
    double speed, imageAfter;
    bool slimeAnimAfter;
    bool attackingAfter = true;
  };
  // With slimeTimer at 100, idle shows entry 25 if slimeAnim is set and entry 0 if it is not. The
  // zipline row starts at frame 3 of a 4-frame placeholder; going back five from the frame count
  // gives 4 - 5 = -1, a result of the short sprite that a longer one would not show. The stuck row
  // keeps the rate of 0.33 and has its frame moved from 0 to 2.
  const Case cases[] = {
      {"idle", 0, -1, false, 0, 0, 0, 0, 0, 1, 0, false},
      {"slime idle, transformation played", 0, 100, true, 0, 0, 0, 0, 25, 1, 0, true},
      {"slime idle, transformation playing", 0, 100, false, 0, 0, 0, 0, 0, 1, 0, false},
      {"transformation at its last frame", 23, 100, false, 0, 0, 3, 0, 23, 1, 3, true},
      {"walking", 1, -1, false, 6, 0, 0, 0, 1, 0.9, 0, false},
      {"slime walking", 1, 100, true, 6, 0, 0, 0, 26, 1.25, 0, true},
      {"running", 2, -1, false, 25, 0, 0, 0, 2, 1.5, 0, false},
      {"slime running", 2, 100, true, 25, 0, 0, 0, 27, 2.6, 0, true},
      {"slime jump held at its end", 3, 100, true, 0, 0, 3.4, 0, 28, 1.3, 3, true},
      {"falling", 4, -1, false, 0, 2, 0, 0, 4, 1, 1, false},
      {"hurt", 5, -1, false, 0, 0, 2, 0, 5, 0, 0, false},
      {"ground attack ends", 14, -1, false, 10, 0, 3, 0, 14, 2, 3, false, false},
      {"won, held", 17, -1, false, 0, 0, 3.5, 0, 17, 1, 3, false},
      {"zipline loops its last five", 19, -1, false, 0, 0, 3, 0, 19, 1, -1, false},
      {"stuck late: frame 2", 21, -1, false, 0, 0, 0, 10, 21, 0.33, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = Make(kChaos);
    const Animated k(i);
    k.state = c.state;
    k.slimeTimer = c.slimeTimer;
    k.slimeAnim = c.slimeAnim;
    k.xspd = c.xspd;
    // Ground speed follows xspd here, and neither is checked afterwards; the table for the other
    // killers covers the speed lost at the end of an attack.
    k.gspd = c.xspd;
    k.yspd = c.yspd;
    k.maxHSpeed = 12;
    k.stuckTimer = c.stuckTimer;
    k.stuckDir = 1;
    k.image_speed = 0.33;
    k.isAttacking = true;
    k.sprite_index = TableSprite(1, c.entry);
    k.image_index = c.image;
    kwl_Object_obj_chaos_Draw_76(i, i);
    EXPECT_EQ(Num(k.sprite_index), TableSprite(1, c.entry));
    EXPECT_NEAR(Num(k.image_speed), c.speed, 1e-6);
    // Compared directly, unlike in the previous test, because -1 is a real expected frame in the
    // zipline row.
    EXPECT_NEAR(Num(k.image_index), c.imageAfter, 1e-6);
    EXPECT_EQ(bool(k.slimeAnim), c.slimeAnimAfter);
    EXPECT_EQ(bool(k.isAttacking), c.attackingAfter);
    ClearScene();
  }
}

TEST_F(KillerAnimationTest, TheIdleLoopsItsLastFramesAndAnEmoteRepeatsWhileItsKeyIsHeld) {
  // The idle loops step back by up to 48 frames from the end, so the sprite must be longer than
  // that for the resulting frame to be positive.
  constexpr int32_t kLongSprite = 512;  // 78 frames
  struct Case {
    const char* what;
    Character who;
    double state;
    int key;  // held, 0 for none
    double image, stateAfter;
    bool emotionAfter;
  };
  // Idle restarts a fixed distance from the end, different for each killer: 78 - 25 = 53 for exe,
  // 30 for exeller, 64 for exetior. A held emote restarts at 0, except exetior's first, which
  // restarts at 17. If its own key is up, even with another emote's key down, the emote ends:
  // state 0 and emotion cleared. Walking keeps frame 2.5, so the event does nothing there.
  const Case cases[] = {
      {"exe idle", kExe, 0, 0, 78 - 25, 0, true},
      {"exeller idle", kExeller, 0, 0, 78 - 48, 0, true},
      {"exetior idle", kExetior, 0, 0, 78 - 14, 0, true},
      {"exetior emote 1 held", kExetior, 9, 1, 17, 9, true},
      {"exe emote 1 held", kExe, 9, 1, 0, 9, true},
      {"exetior emote 2 held", kExetior, 10, 2, 0, 10, true},
      {"exeller emote 3 held", kExeller, 11, 3, 0, 11, true},
      {"emote 2 released", kExe, 10, 0, 0, 0, false},
      {"emote 3 with another emote's key", kExetior, 11, 1, 0, 0, false},
      {"walking: nothing", kExe, 1, 1, 2.5, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* i = Make(c.who);
    const Animated k(i);
    kwl::Frame frame("test", i, i);
    k.sprite_index = kLongSprite;
    k.state = c.state;
    k.emotion = true;
    // A frame that no restart produces, so a jump can be told from no change.
    k.image_index = 2.5;
    // The emote keys are read from the game's own bindings, and a row's key number is the index: 1
    // to 3 for the emotes. Slot 0 is a filler for rows that hold nothing.
    const int codes[] = {0, int(Num(game::global.KeyEm1)), int(Num(game::global.KeyEm2)),
                         int(Num(game::global.KeyEm3))};
    if (c.key != 0) Hold(codes[c.key]);
    // Must follow the key press and precede the event, so that the input state the event reads
    // already has the key down.
    IO_StepInput();
    EventsOf(c.who).animationEnd(i, i);
    // Let go before the next row, whose own input step then sees the key up; otherwise the
    // "released" row would still find an emote key held.
    if (c.key != 0) Release(codes[c.key]);
    EXPECT_EQ(Num(k.image_index), c.image);
    EXPECT_EQ(Num(k.state), c.stateAfter);
    EXPECT_EQ(bool(k.emotion), c.emotionAfter);
    ClearScene();
  }
}

}  // namespace
