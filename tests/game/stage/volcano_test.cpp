// VolcanoValley's stage objects on the real data file: the lava columns (their
// sound, bubbling, hurt and the server's unreliable message 65), the vases
// (what contact breaks one, message 98, the server's break and reward in
// message 66, the wait for the break sound), the pieces a break throws, and
// the barrels' layer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "game/stage/volcano.h"
#include "runtime/value/array_access.h"
#include "stage_fixture.h"

// Drives the columns, vases, pieces and barrels by calling their Step events directly or by
// feeding raw message bytes to the client's readers, then reads the instances back through views.
// The fixture swaps the hurt, shake and effect scripts for recorders, so a test sees what was
// asked for without its consequences. A vase passes through two messages: contact asks with 98,
// and 66 is what breaks it, throws the pieces and pays the breaker. Objects are made first and
// given their fields afterwards, so a value set by a helper replaces whatever Create chose.
void kwl_Object_obj_vv_lavacolumn_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_vv_vase_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_vv_vasepiece_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::LavaColumn;
using game::stage::Vase;
using game::stage::VasePiece;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kLavaColumn = 65, kVaseBroken = 66, kVaseContact = 98, kHealed = 136;
constexpr int32_t kLocalPlayer = 272;  // obj_tails
constexpr int32_t obj_vv_barrel = 218, obj_vv_barrel2 = 219;
// Named arrays rather than literals, because RecordCall takes the name as a template argument and
// C++ does not accept a string literal there. The tests then search the recorded calls by these
// same words.
inline constexpr char kPlay3d[] = "play3d", kVolcanoHurt[] = "hurt", kVolcanoShake[] = "shake", kSparkle[] = "sparkle";

double VolcanoNum(const kwl::Num& n) { return n.real(); }

// Fields are found by name on whatever instance the view is given, so this one view serves both
// the player and the barrels' layer.
struct Mover : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"isDead"> isDead{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"yspd"> yspd{*this};
  Field<"state"> state{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"layer"> layer{*this};
};

struct VolcanoClock : kwl::View {
  VolcanoClock() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

struct Records : kwl::View {
  Records() : View(kwl::Place::Target(obj::obj_achivements)) {}
  Field<"healthRestore"> healthRestore{*this};
  Field<"achivements"> achivements{*this};
};

// Shared set-up for the whole file. The doubles live in m_doubles and so outlast SetUp, while a
// test that needs a further script recorded keeps its own double on the stack.
class VolcanoTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kVolcanoHurt>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordCall<kVolcanoShake>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", &RecordCall<kSparkle>));
    // Start with no local player, so that a test which never calls Local also covers the steps'
    // behaviour without one.
    game::global.player = kwl::Noone();
  }
  // nid and isHigh are written after Make, so Create has already run with its defaults. Whatever
  // depends on isHigh can therefore show only after a step.
  static CInstance* Column(int nid, double x, double y, bool high = false) {
    CInstance* c = Make(obj::obj_vv_lavacolumn, x, y);
    kwl::Frame frame("test", c, c);
    LavaColumn(c).nid = nid;
    LavaColumn(c).isHigh = high;
    return c;
  }
  static CInstance* PlaceVase(int nid, double x, double y) {
    CInstance* v = Make(obj::obj_vv_vase, x, y);
    kwl::Frame frame("test", v, v);
    Vase(v).nid = nid;
    return v;
  }
  // The local player as the match makes it: the character object with its own
  // Create, played as character c.
  static CInstance* Local(double x, double y, int c) {
    CInstance* p = Make(kLocalPlayer, x, y);
    game::global.player = Value(double(p->i_id));
    game::global.character = c;
    return p;
  }
  // An unreliable message read by the client's unreliable reader.
  void DeliverUdp(const std::vector<uint8_t>& message) {
    // The reader works on the client's own buffer, so the message is written straight into its
    // memory. The caller must keep the message within kMessageSize, as the copy has no check of
    // its own.
    const Value buffer = Client().buffer.value();
    auto* bytes = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    // Cleared first, so that a short message is followed by zeros and not by the tail of an
    // earlier one.
    std::memset(bytes, 0, game::buf::kMessageSize);
    std::memcpy(bytes, message.data(), message.size());
    // Reading starts at the buffer's current position, which an earlier message may have moved.
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    CInstance* client = All(game::object::obj_netclient).at(0);
    kwl::Frame as("test", client, client);
    kwl::Script("kwl_Script_net_udpprocess")(buffer);
  }
  // Eight bytes: flag, 65, column number, state, then y as a 4-byte float in the machine's own
  // byte order. Flag 0 is a message from the server and 1 a relayed one.
  static std::vector<uint8_t> Lava(int flag, int nid, int state, float y) {
    std::vector<uint8_t> m = {uint8_t(flag), kLavaColumn, uint8_t(nid), uint8_t(state), 0, 0, 0, 0};
    std::memcpy(&m[4], &y, 4);
    return m;
  }
  // Message 66: vase, reward tier, breaker, heal.
  bool Break(int nid, int tier, int breaker, bool heal) {
    // The breaker's id is split into bytes by U16 and the heal flag comes last. The vase number
    // and tier take one byte each, so the tests keep them small.
    std::vector<int> m = {0, kVaseBroken, nid, tier};
    for (int b : U16(breaker)) m.push_back(b);
    m.push_back(heal ? 1 : 0);
    return Deliver(m);
  }
  // The emitter's gain is read back from the audio system, so this checks the volume really
  // applied and not a field of the object.
  static double Gain(CInstance* i, const Value& emitter) {
    kwl::Frame frame("test", i, i);
    return kwl::Call(kwl::kFn<"audio_emitter_get_gain">, emitter).num().real();
  }
  static void ColumnStep(CInstance* c) { kwl_Object_obj_vv_lavacolumn_Step_0(c, c); }
  static void VaseStep(CInstance* v) { kwl_Object_obj_vv_vase_Step_0(v, v); }
};

// ---- Lava columns

TEST_F(VolcanoTest, AColumnLoopsItsLavaAndBubblesEveryNineteenStepsInStatesTwoAndThree) {
  // Installed before the column is made, because Create already starts the loop and that first
  // call is one of those checked.
  ScriptDouble play("kwl_Script_scr_audio_play_3d", &RecordCall<kPlay3d>);
  CInstance* c = Column(1, 3000, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const LavaColumn column(c);
  EXPECT_EQ(VolcanoNum(column.depth), 249);
  EXPECT_EQ(VolcanoNum(column.state), 0);
  char text[32];
  // The emitter's id is not known in advance, so it is printed here to build the expected call
  // text.
  std::snprintf(text, sizeof text, "%g", VolcanoNum(column.emitter));
  const std::string emitter = text;
  ASSERT_EQ(Calls("play3d"), 1);
  EXPECT_EQ(Recorded().calls.back(), "play3d " + emitter + " 158 true 0") << "the loop, from its Create";
  Recorded().calls.clear();
  column.state = 2;
  // The check passes on the 19th step and every 19 after; only states 2 and 3
  // bubble, and a change of state does not restart the count.
  std::vector<int> bubbledAt;
  // The checks fall on steps 19, 38, 57 and 76. State 0 from step 30 silences step 38, and state 3
  // from step 50 lets 57 and 76 through. Had the change restarted the count, the next bubble would
  // have come at 68 or later.
  for (int step = 1; step <= 76; ++step) {
    if (step == 30) column.state = 0;
    if (step == 50) column.state = 3;
    // Comparing the count before and after one step ties each sound to the step that made it.
    const int before = Calls("play3d");
    ColumnStep(c);
    if (Calls("play3d") > before) bubbledAt.push_back(step);
  }
  EXPECT_EQ(bubbledAt, (std::vector<int>{19, 57, 76}));
  EXPECT_EQ(Recorded().calls.back(), "play3d " + emitter + " 159 false 0");
}

TEST_F(VolcanoTest, TheColumnIsHeardFromTheCameraAndAHighOneShowsItsSprite) {
  // The camera's listening point is (213, 120); a column's box is 64 px wide
  // from 32 px left of its x, and reaches down from its y.
  struct Case {
    double x;
    double gain;
  };
  // The gain falls in a straight line to nothing at 700 px, measured to the box's nearest edge. At
  // x = 595 the left edge is 563, 350 px from 213, which gives 1 - 350/700 = 0.5. At 3000 the same
  // sum would be negative, so the case checks that the gain stops at 0.
  const Case cases[] = {{213, 1}, {213 + 32 + 350, 0.5}, {213 + 32 + 700, 0}, {3000, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    CInstance* c = Column(1, k.x, 0);
    ColumnStep(c);
    kwl::Frame frame("test", c, c);
    EXPECT_NEAR(Gain(c, LavaColumn(c).emitter.value()), k.gain, 1e-6);
    Instance_Destroy(c);
  }
  CInstance* low = Column(1, 1000, 0);
  CInstance* high = Column(2, 1200, 0, true);
  ColumnStep(low);
  ColumnStep(high);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(VolcanoNum(LavaColumn(high).sprite_index), 865);
  EXPECT_EQ(VolcanoNum(LavaColumn(low).sprite_index), 123);
}

// The sideways push has a fixed size of 4 and takes its sign from the player's side of the column:
// 10 px to the left gives -4, dead centre 0, 10 px to the right 4. Two steps give two hurts
// because the column keeps no pause of its own; any such pause would belong to the hurt script,
// which is a double here.
TEST_F(VolcanoTest, ContactHurtsTheLocalPlayerAwayFromTheColumnOnEveryStep) {
  const struct {
    double dx;
    const char* hurt;
  } cases[] = {{-10, "hurt 20 -4 -2 160 undefined undefined"},
               {0, "hurt 20 0 -2 160 undefined undefined"},
               {10, "hurt 20 4 -2 160 undefined undefined"}};
  CInstance* c = Column(1, 1000, 200);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dx);
    CInstance* p = Local(1000 + k.dx, 300, 1);
    Recorded().calls.clear();
    ColumnStep(c);
    ColumnStep(c);
    EXPECT_EQ(Calls("hurt"), 2);
    EXPECT_EQ(Recorded().calls.back(), k.hurt);
    // Removed before the next case, so that one player at a time stands by the column.
    Instance_Destroy(p);
  }
  // Away from it, or with no local player, nothing.
  CInstance* p = Local(1200, 300, 1);
  Recorded().calls.clear();
  ColumnStep(c);
  // The test does not reset the global here, so the last step also has to cope with a player who
  // has just been destroyed.
  Instance_Destroy(p);
  ColumnStep(c);
  EXPECT_EQ(Calls("hurt"), 0);
}

// Each message names one column by nid, and column one is there to show that its neighbour's
// message leaves it alone. The two messages that must be dropped go first, while the untouched
// values 0 and 100 can still be told from 3 and 40.
TEST_F(VolcanoTest, TheServerSetsTheNumberedColumnsStateAndHeight) {
  CInstance* one = Column(1, 500, 100);
  CInstance* two = Column(2, 900, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const LavaColumn a(one), b(two);
  DeliverUdp(Lava(1, 2, 3, 40));  // relayed: ignored
  DeliverUdp(Lava(0, 9, 3, 40));  // no column has that number
  EXPECT_EQ(VolcanoNum(b.state), 0);
  EXPECT_EQ(VolcanoNum(b.y), 100);
  // 40.5 has an exact float form, so y can be compared for equality after its trip through four
  // bytes.
  DeliverUdp(Lava(0, 2, 3, 40.5f));
  EXPECT_EQ(VolcanoNum(b.state), 3);
  // prevState is written together with state, so the two agree as soon as the message has been
  // read.
  EXPECT_EQ(VolcanoNum(b.prevState), 3);
  EXPECT_EQ(VolcanoNum(b.y), 40.5);
  EXPECT_EQ(VolcanoNum(a.state), 0);
  EXPECT_EQ(VolcanoNum(a.y), 100);
  // Between messages it stands still.
  Step(3);
  EXPECT_EQ(VolcanoNum(b.y), 40.5);
}

// ---- Vases

TEST_F(VolcanoTest, WhatContactBreaksAVase) {
  // One row for each way to break a vase, with near misses beside it. Attacking counts for
  // characters 2, 3, 4 and 6, state 15 for 4 and 6, and falling needs both no ground and a
  // positive yspd. Spinning works for character 1 but is refused with revivalTimes at 2 or for
  // character 0.
  struct Case {
    const char* what;
    int character;
    bool attacking, spinning, grounded;
    double yspd, state, revivals;
    bool breaks;
  };
  const Case cases[] = {
      {"standing by it", 1, false, false, true, 0, 0, 0, false},
      {"Knuckles attacking", 2, true, false, true, 0, 0, 0, true},
      {"Eggman attacking", 3, true, false, true, 0, 0, 0, true},
      {"Amy attacking", 4, true, false, true, 0, 0, 0, true},
      {"Sally attacking", 6, true, false, true, 0, 0, 0, true},
      {"Tails attacking", 1, true, false, true, 0, 0, 0, false},
      {"Cream attacking", 5, true, false, true, 0, 0, 0, false},
      {"Amy in state 15", 4, false, false, true, 0, 15, 0, true},
      {"Sally in state 15", 6, false, false, true, 0, 15, 0, true},
      {"Knuckles in state 15", 2, false, false, true, 0, 15, 0, false},
      {"spinning", 1, false, true, true, 0, 0, 0, true},
      {"falling onto it", 5, false, false, false, 1, 0, 0, true},
      {"rising past it", 5, false, false, false, -1, 0, 0, false},
      {"a demon spinning", 1, false, true, true, 0, 0, 2, false},
      {"the killer spinning", 0, false, true, true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty room, so a vase or player left by the last one cannot send
    // messages of its own. The camera is put back if clearing took it.
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    CInstance* vase = PlaceVase(6, 600, 300);
    CInstance* p = Local(600, 290, c.character);
    {
      // Written after Local, since the character's Create sets its own values. Afterwards just the
      // vase's Step is called, so no player step can change them before the contact test.
      kwl::Frame frame("test", p, p);
      const Mover m(p);
      m.isAttacking = c.attacking;
      m.isSpinning = c.spinning;
      m.isGrounded = c.grounded;
      m.yspd = c.yspd;
      m.state = c.state;
      m.revivalTimes = c.revivals;
    }
    Recorded().messages.clear();
    Recorded().calls.clear();
    // Every step of a breaking contact asks again.
    VaseStep(vase);
    VaseStep(vase);
    const auto sent = Sent(kVaseContact);
    // Two steps send two requests: the vase does not remember having asked, and it stays whole
    // until the server answers with 66.
    ASSERT_EQ(sent.size(), c.breaks ? 2u : 0u);
    for (const auto& m : sent) EXPECT_EQ(m, (std::vector<int>{0, kVaseContact, 6}));
    EXPECT_EQ(Calls("shake 25 1 0.2"), c.breaks ? 2 : 0);
  }
}

// Follows one vase from the message to its removal, with vase four beside it to show that the
// number decides which one breaks.
TEST_F(VolcanoTest, TheServersBreakShattersTheNumberedVaseWhichGoesWhenItsSoundEnds) {
  CInstance* three = PlaceVase(3, 600, 300);
  CInstance* four = PlaceVase(4, 700, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  const Vase a(three), b(four);
  Deliver({1, kVaseBroken, 3, 0, 0, 0, 0});  // relayed: ignored
  Break(9, 0, 0, false);                     // no vase has that number
  EXPECT_TRUE(All(obj::obj_vv_vasepiece).empty());
  EXPECT_TRUE(a.visible.value().truthy());

  Break(3, 0, 0, false);
  EXPECT_FALSE(a.visible.value().truthy());
  EXPECT_TRUE(b.visible.value().truthy());
  const auto pieces = All(obj::obj_vv_vasepiece);
  EXPECT_GE(pieces.size(), 6u);
  EXPECT_LE(pieces.size(), 8u);
  for (CInstance* i : pieces) {
    const VasePiece piece(i);
    // No step has run since the break, so the pieces still sit exactly where they were made and
    // keep their starting speeds.
    EXPECT_EQ(VolcanoNum(piece.x), 600);
    EXPECT_EQ(VolcanoNum(piece.y), 300);
    EXPECT_EQ(VolcanoNum(piece.depth), 249) << "made at the vase's depth, its Create moves it behind";
    const double xs = std::fabs(VolcanoNum(piece.xspd)), ys = VolcanoNum(piece.yspd);
    EXPECT_TRUE(xs == 2 || xs == 3 || xs == 4) << VolcanoNum(piece.xspd);
    EXPECT_TRUE(ys == -4 || ys == -3 || ys == -2) << ys;
    EXPECT_FALSE(piece.stopped.value().truthy());
  }
  // Broken, it waits for the break sound, and only while the local player exists.
  const Value sound = a.sndid.value();
  // Asserted, because the wait below means nothing unless the sound is really playing at this
  // point.
  ASSERT_TRUE(kwl::audio_is_playing(sound));
  CInstance* p = Local(100, 100, 1);
  VaseStep(three);
  EXPECT_EQ(All(obj::obj_vv_vase).size(), 2u);
  // The two conditions are now separated. The first step had a player but the sound was still
  // playing, the next has silence but no player, and the last has both, which is when the vase
  // goes.
  kwl::Call(kwl::kFn<"audio_stop_sound">, sound);
  Instance_Destroy(p);
  game::global.player = kwl::Noone();
  VaseStep(three);
  EXPECT_EQ(All(obj::obj_vv_vase).size(), 2u) << "no local player: it stays";
  Local(100, 100, 1);
  VaseStep(three);
  EXPECT_EQ(All(obj::obj_vv_vase).size(), 1u);
}

// The receiver accepts a break for a vase that is already broken, and no vase step runs here to
// remove it, so one vase can supply all 300 samples.
TEST_F(VolcanoTest, ABreakThrowsSixToEightPiecesMostlyToTheLeft) {
  CInstance* vase = PlaceVase(1, 600, 300);
  std::map<size_t, int> counts;
  int left = 0, total = 0;
  for (int k = 0; k < 300; ++k) {
    Break(1, 9, 0, false);  // broken again: new pieces, new sound
    const auto pieces = All(obj::obj_vv_vasepiece);
    ++counts[pieces.size()];
    kwl::Frame frame("test", nullptr, nullptr);
    // The comparison gives 0 or 1, so this counts the pieces that start with a leftward speed.
    for (CInstance* i : pieces) left += VolcanoNum(VasePiece(i).xspd) < 0;
    total += int(pieces.size());
    // Both are cleared after each round: the pieces so that the next count holds just its own, the
    // sound so that 300 of them do not pile up.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_vv_vasepiece));
    kwl::Call(kwl::kFn<"audio_stop_sound">, Vase(vase).sndid.value());
  }
  // Three different sizes with 6 as the smallest, together with the counts for 7 and 8 below,
  // leave no room for any other size. A map keeps its keys in order, which is what makes begin()
  // the smallest.
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.begin()->first, 6u);
  // 1/3, 4/9 and 2/9 of 300, within a wide margin.
  EXPECT_NEAR(counts[6], 100, 35);
  EXPECT_NEAR(counts[7], 133, 35);
  EXPECT_NEAR(counts[8], 67, 30);
  // About 2070 pieces are expected in all, 600 + 933 + 533, so chance alone moves this share by
  // about 0.01.
  EXPECT_NEAR(double(left) / total, 2.0 / 3, 0.05);
}

// Tier 0 pays 1 ring, tier 1 pays 2 and tier 3 pays 4. A trade then takes 10 rings for 20 health,
// and only when the heal flag is set and health is below 100. The first row runs 8 + 4 - 10 = 2
// rings and 90 + 20 = 110 health, so a trade may pass 100.
TEST_F(VolcanoTest, TheBreakerIsRewardedOnItsOwnClientOnly) {
  struct Case {
    const char* what;
    bool vase, dead;
    int nid, tier, breakerOffset;
    double rings, hp, redRing, minutes, seconds;
    bool heal;
    double ringsAfter, hpAfter, redRingAfter;
    int sparkles, healsSent;
  };
  // The red ring rows show a timer of 100 cut to 60 with 0:30 on the clock and to 70 with 1:30,
  // while 59 is left as it is. The row with number 9 is paid although no vase has it, whereas an
  // empty room pays nothing: the reward needs some vase to exist, not the one named.
  const Case cases[] = {
      {"tier 3 and a trade", true, false, 1, 3, 0, 8, 90, 0, 2, 0, true, 2, 110, 0, 1, 1},
      {"an unknown tier still trades", true, false, 1, 7, 0, 12, 50, 0, 2, 0, true, 2, 70, 0, 0, 1},
      {"no trade without heal", true, false, 1, 3, 0, 8, 90, 0, 2, 0, false, 12, 90, 0, 1, 0},
      {"no trade at full health", true, false, 1, 3, 0, 8, 100, 0, 2, 0, true, 12, 100, 0, 1, 0},
      {"red ring in the last minute", true, false, 1, 0, 0, 0, 100, 100, 0, 30, false, 1, 100, 60, 1, 0},
      {"red ring earlier", true, false, 1, 0, 0, 0, 100, 100, 1, 30, false, 1, 100, 70, 1, 0},
      {"red ring nearly over", true, false, 1, 0, 0, 0, 100, 59, 0, 30, false, 1, 100, 59, 1, 0},
      {"a vase nobody has", true, false, 9, 1, 0, 0, 100, 0, 2, 0, false, 2, 100, 0, 1, 0},
      {"another breaker", true, false, 1, 3, 1, 8, 90, 0, 2, 0, true, 8, 90, 0, 0, 0},
      {"a dead local player", true, true, 1, 3, 0, 8, 90, 0, 2, 0, true, 8, 90, 0, 0, 0},
      {"no vase in the room", false, false, 1, 3, 0, 8, 90, 0, 2, 0, true, 8, 90, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    if (c.vase) PlaceVase(1, 600, 300);
    CInstance* p = Local(100, 100, 1);
    kwl::Frame frame("test", nullptr, nullptr);
    const Mover m(p);
    m.rings = c.rings;
    m.hp = c.hp;
    m.redRingTimer = c.redRing;
    m.isDead = c.dead;
    const VolcanoClock clock;
    clock.timeMinutes = c.minutes;
    clock.timeSeconds = c.seconds;
    // Reset for each case, so that afterwards the counter equals the trades of this case alone.
    Records().healthRestore = 0;
    Recorded().messages.clear();
    Recorded().calls.clear();
    // The breaker is given relative to this client's own id. Offset 0 is the local player, and 1
    // is someone else, whose reward must not be paid here.
    Break(c.nid, c.tier, int(VolcanoNum(Client().nid)) + c.breakerOffset, c.heal);
    EXPECT_EQ(VolcanoNum(m.rings), c.ringsAfter);
    EXPECT_EQ(VolcanoNum(m.hp), c.hpAfter);
    EXPECT_EQ(VolcanoNum(m.redRingTimer), c.redRingAfter);
    EXPECT_EQ(Calls("sparkle 100 100 770"), c.sparkles);
    const auto heals = Sent(kHealed);
    ASSERT_EQ(int(heals.size()), c.healsSent);
    for (const auto& h : heals) EXPECT_EQ(h.back(), 0);
    EXPECT_EQ(VolcanoNum(Records().healthRestore), c.healsSent);
  }
}

// The counter starts at 1, so the loop's trades bring it to 2, 3 and 4. The achievement comes at
// 3, and the fourth trade must neither take it away nor show it again.
TEST_F(VolcanoTest, TheThirdTradeGrantsItsAchievementOnce) {
  PlaceVase(1, 600, 300);
  CInstance* p = Local(100, 100, 1);
  kwl::Frame frame("test", nullptr, nullptr);
  const Mover m(p);
  const Records records;
  records.healthRestore = 1;
  records.achivements[16] = false;
  for (int trade = 2; trade <= 4; ++trade) {
    SCOPED_TRACE(trade);
    // Refilled each time, because a trade takes 10 rings. Tier 9 pays nothing, so this also shows
    // that exactly 10 rings are enough.
    m.rings = 10;
    m.hp = 10;
    Recorded().calls.clear();
    Break(1, 9, int(VolcanoNum(Client().nid)), true);
    EXPECT_EQ(VolcanoNum(records.healthRestore), trade);
    EXPECT_EQ(bool(records.achivements[16]), trade >= 3);
    EXPECT_EQ(Calls("show"), trade == 3 ? 1 : 0);
  }
}

// ---- Pieces and barrels

TEST_F(VolcanoTest, APieceStopsAtWallsAndSlidesToRestOnTheGround) {
  Block(0, kFloor, 4096, 64);
  Block(700, kFloor - 200, 32, 200);  // a wall on the right
  // Sets the speeds after Create, which replaces its random ones and makes the figures below
  // exact.
  const auto piece = [&](double x, double y, double xspd, double yspd) {
    CInstance* i = Make(obj::obj_vv_vasepiece, x, y);
    kwl::Frame frame("test", i, i);
    VasePiece(i).xspd = xspd;
    VasePiece(i).yspd = yspd;
    return i;
  };
  CInstance* sliding = piece(300, kFloor - 4, 2, 0);
  CInstance* walled = piece(690, kFloor - 60, 4, -2);
  CInstance* flying = piece(1500, kFloor - 100, -3, -4);
  kwl::Frame frame("test", nullptr, nullptr);
  const VasePiece s(sliding), w(walled), f(flying);
  EXPECT_EQ(VolcanoNum(s.depth), 249);
  const double frame0 = VolcanoNum(s.image_index);
  EXPECT_TRUE(frame0 >= 0 && frame0 <= 4 && frame0 == std::floor(frame0));

  kwl_Object_obj_vv_vasepiece_Step_0(sliding, sliding);
  EXPECT_NEAR(VolcanoNum(s.xspd), 1.9, 1e-9) << "friction on the ground";
  EXPECT_EQ(VolcanoNum(s.yspd), 0);
  // Gravity adds 0.32 to yspd in a step: -4 becomes -3.68.
  kwl_Object_obj_vv_vasepiece_Step_0(flying, flying);
  EXPECT_NEAR(VolcanoNum(f.yspd), -3.68, 1e-9) << "gravity in the air";
  EXPECT_EQ(VolcanoNum(f.image_angle), -3) << "it turns by its speed";
  kwl_Object_obj_vv_vasepiece_Step_0(walled, walled);
  EXPECT_EQ(VolcanoNum(w.xspd), 0) << "the wall takes its speed at once";
  // It still covers its 4 px, from 690 to 694, before the wall at 700 stops it.
  EXPECT_EQ(VolcanoNum(w.x), 694);

  // At rest the pieces stop for good, where the sum of the tenths would
  // otherwise leave them creeping on by a hair.
  for (int k = 0; k < 300; ++k) {
    for (CInstance* i : {sliding, walled, flying}) kwl_Object_obj_vv_vasepiece_Step_0(i, i);
  }
  for (CInstance* i : {sliding, walled, flying}) {
    const VasePiece v(i);
    EXPECT_TRUE(v.stopped.value().truthy()) << VolcanoNum(v.x);
    EXPECT_EQ(VolcanoNum(v.xspd), 0);
  }
  const double restX = VolcanoNum(s.x), restY = VolcanoNum(s.y);
  // Speeds of 2, 1.9, 1.8 and so on down to 0.1 add up to 21 px, so it should rest near 321. The
  // margin leaves room for where exactly the step cuts the last tenths off.
  EXPECT_NEAR(restX, 300 + 2 + 1.9 * 20 / 2 + 0.0, 2.5);
  for (int k = 0; k < 10; ++k) kwl_Object_obj_vv_vasepiece_Step_0(sliding, sliding);
  EXPECT_EQ(VolcanoNum(s.x), restX);
  EXPECT_EQ(VolcanoNum(s.y), restY);
}

TEST_F(VolcanoTest, BarrelsStandOnTheirOwnLayer) {
  kwl::Frame frame("test", nullptr, nullptr);
  // A layer of that name, as the map has it.
  const Value layer = kwl::Call(kwl::kFn<"layer_create">, 40, "Bochki");
  for (int32_t object : {obj_vv_barrel, obj_vv_barrel2}) {
    CInstance* b = Make(object, 300, 300);
    EXPECT_EQ(VolcanoNum(Mover(b).layer), layer.num().real()) << object;
  }
}

}  // namespace
