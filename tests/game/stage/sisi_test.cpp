// Dark tower sisis on the real data file: placed, moved, shattered and cued by
// the server's message 72 (the first sisi with the number only), the fade-in,
// the drip, the loudness from the view's centre, the floor report with its
// camera shake, the contact damage once moving, the shatter's four fragments
// and the removal 60 steps later.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "stage_fixture.h"

void kwl_Object_obj_darktower_sisi_Step_2(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int32_t kSisi = 54, kPart = 51, kDrop = 50;
constexpr int kSisiMessage = 72;
inline constexpr char kSisiShake[] = "shake", kSisiHurt[] = "hurt";

double SisiNum(const kwl::Num& n) { return n.real(); }

struct Sisi : kwl::View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"damage"> damage{*this};
  Field<"dying"> dying{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"visible"> visible{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"alarm"> alarm{*this};
};

struct Part : kwl::View {
  using View::View;
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"dir"> dir{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

std::vector<int> Place(int nid, int x, int y) {
  return {0, kSisiMessage, 0, nid, x & 255, x >> 8, y & 255, y >> 8};
}

class SisiTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordCall<kSisiShake>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kSisiHurt>));
  }
  // The unreliable message 72 read by the client's poll.
  void Move(int nid, int x, int y, int flag = 0) {
    const Value buffer = Client().buffer.value();
    auto* b = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(b, 0, game::buf::kMessageSize);
    const uint8_t bytes[] = {uint8_t(flag), kSisiMessage,      uint8_t(nid),  uint8_t(x),
                             uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
    std::memcpy(b, bytes, sizeof bytes);
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    game::net_udpprocess(buffer);
  }
  // The first sisi with that number, in the order the messages visit them.
  static CInstance* FirstWith(double nid) {
    CInstance* found = nullptr;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kSisi), [&](CInstance* i) {
      if (SisiNum(Sisi(i).nid) != nid) return true;
      found = i;
      return false;
    });
    return found;
  }
  CInstance* Deliver72(int nid, int x, int y) {
    std::vector<CInstance*> before = All(kSisi);
    Deliver(Place(nid, x, y));
    for (CInstance* i : All(kSisi))
      if (std::find(before.begin(), before.end(), i) == before.end()) return i;
    return nullptr;
  }
  static bool Playing(int sound) {
    return kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(sound)).truthy();
  }
};

TEST_F(SisiTest, ThePlacingMessageMakesAHarmlessTransparentSisiThatFadesIn) {
  EXPECT_FALSE(Deliver({1, kSisiMessage, 0, 3, 44, 1, 100, 0}));  // a set flag: ignored
  EXPECT_TRUE(All(kSisi).empty());
  CInstance* made = Deliver72(3, 300, 100);
  ASSERT_NE(made, nullptr);
  const Sisi s(made);
  EXPECT_EQ(SisiNum(s.nid), 3);
  EXPECT_EQ(SisiNum(s.x), 300);
  EXPECT_EQ(SisiNum(s.y), 100);
  EXPECT_EQ(SisiNum(s.depth), 101) << "its Create overrides the depth it was made at";
  EXPECT_TRUE(s.visible.value().truthy());
  EXPECT_FALSE(s.damage.value().truthy());
  EXPECT_FALSE(s.dying.value().truthy());
  EXPECT_EQ(SisiNum(s.image_alpha), 0);
  Step(62);
  EXPECT_LT(SisiNum(s.image_alpha), 1);
  Step(1);
  EXPECT_NEAR(SisiNum(s.image_alpha), 1.008, 1e-5);
  Step(5);
  EXPECT_NEAR(SisiNum(s.image_alpha), 1.008, 1e-5) << "stays once opaque";
}

TEST_F(SisiTest, MessagesActOnTheFirstSisiWithTheirNumberOnly) {
  CInstance* a = Deliver72(4, 100, 50);
  CInstance* b = Deliver72(4, 300, 50);
  CInstance* c = Deliver72(9, 500, 50);
  ASSERT_TRUE(a && b && c);
  CInstance* first = FirstWith(4);
  ASSERT_TRUE(first == a || first == b);
  CInstance* second = first == a ? b : a;
  Move(4, 700, 60, 1);  // a set flag: ignored
  EXPECT_FALSE(Sisi(first).damage.value().truthy());
  Move(4, 700, 60);
  EXPECT_TRUE(Sisi(first).damage.value().truthy());
  EXPECT_EQ(SisiNum(Sisi(first).x), 700);
  EXPECT_EQ(SisiNum(Sisi(first).y), 60);
  EXPECT_FALSE(Sisi(second).damage.value().truthy());
  EXPECT_FALSE(Sisi(c).damage.value().truthy());
  Move(200, 10, 10);  // no such number
  EXPECT_EQ(SisiNum(Sisi(c).x), 500);
  // A cue plays the creak on the first one's emitter only.
  EXPECT_FALSE(Deliver({0, kSisiMessage, 2, 9}));
  EXPECT_TRUE(Playing(188));
  kwl::Call(kwl::kFn<"audio_stop_sound">, kwl::SoundRef(188));
  EXPECT_FALSE(Deliver({0, kSisiMessage, 7, 77}));  // no such number
  EXPECT_FALSE(Playing(188));
  // Shattering: the first with the number, once.
  EXPECT_FALSE(Deliver({0, kSisiMessage, 1, 4}));
  EXPECT_TRUE(Sisi(first).dying.value().truthy());
  EXPECT_FALSE(Sisi(second).dying.value().truthy());
  EXPECT_EQ(All(kPart).size(), 4u);
  EXPECT_FALSE(Deliver({0, kSisiMessage, 1, 4}));
  EXPECT_EQ(All(kPart).size(), 4u) << "the first one again: already shattered";
}

TEST_F(SisiTest, AShatterThrowsFourFragmentsHidesTheSisiAndRemovesItSixtyStepsLater) {
  CInstance* made = Deliver72(1, 400, 100);
  ASSERT_NE(made, nullptr);
  const Sisi s(made);
  Deliver({0, kSisiMessage, 1, 1});
  EXPECT_TRUE(Playing(192));
  EXPECT_FALSE(s.visible.value().truthy());
  EXPECT_EQ(Value(s.alarm[0].value()).num().real(), 60);
  const auto parts = All(kPart);
  ASSERT_EQ(parts.size(), 4u);
  std::multiset<double> speeds;
  int left = 0, right = 0;
  for (CInstance* i : parts) {
    const Part p(i);
    EXPECT_LE(std::abs(SisiNum(p.x) - 440), 4);
    EXPECT_LE(std::abs(SisiNum(p.y) - 100), 10);
    const double up = -SisiNum(p.yspd);
    EXPECT_TRUE(up == 4 || up == 5 || up == 6 || up == 7) << up;
    EXPECT_GE(SisiNum(p.image_index), 0);
    EXPECT_LE(SisiNum(p.image_index), SisiNum(p.image_number));
    speeds.insert(SisiNum(p.xspd));
    (SisiNum(p.dir) < 0 ? left : right) += 1;
    EXPECT_EQ(i->i_depth, -20);
  }
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 2);
  EXPECT_EQ(speeds, (std::multiset<double>{0.9, 1, 1, 1.1}));
  // Flying apart: gravity 0.2, and a pull of 0.05 a step by its direction.
  const Part p(parts[0]);
  const double x0 = SisiNum(p.x), xs = SisiNum(p.xspd), ys = SisiNum(p.yspd), dir = SisiNum(p.dir);
  Step(1);
  EXPECT_NEAR(SisiNum(p.xspd), xs + dir * 0.05, 1e-9);
  EXPECT_NEAR(SisiNum(p.yspd), ys + 0.2, 1e-9);
  EXPECT_NEAR(SisiNum(p.x), x0 + xs + dir * 0.05, 1e-4);  // x is single precision
  // Without a floor to meet the fragments keep falling; the sisi goes at 60.
  Step(58);
  EXPECT_EQ(All(kSisi).size(), 1u);
  Step(1);
  EXPECT_TRUE(All(kSisi).empty());
}

TEST_F(SisiTest, FragmentsStopAtAVisibleFloorAndFallThroughAnInvisibleOne) {
  Block(0, 300, 400, 64);
  struct Shown : kwl::View {
    using View::View;
    Field<"visible"> visible{*this};
  };
  Shown(Block(600, 300, 400, 64)).visible = false;
  for (double x : {200.0, 800.0}) {
    CInstance* i = Make(kPart, x, 290);
    const Part p(i);
    p.xspd = 0;
    p.yspd = 0;
    p.dir = 0;
  }
  Step(10);  // 0.2 + 0.4 + ... + 2 = 11 px: down into the floor at 300
  const auto left = All(kPart);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(SisiNum(Part(left[0]).x), 800);
}

TEST_F(SisiTest, TouchingTheFloorReportsShakesANearPlayerAndShattersOnce) {
  struct Case {
    const char* what;
    double playerX;
    int shakes;
    const char* shake;
  };
  const Case cases[] = {
      {"the player under it: full shake", 620, 1, "shake 25 1 0.2"},
      {"the player far away: no shake", 1400, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(kTails, c.playerX);
    CInstance* made = Deliver72(6, 600, 200);
    ASSERT_NE(made, nullptr);
    Recorded().calls.clear();
    Recorded().messages.clear();
    Step(1);
    EXPECT_TRUE(Sent(101).empty()) << "clear of the floor";
    // The strip 18 to 20 px below reaches the floor's top.
    Sisi(made).y = kFloor - 19;
    Step(1);
    ASSERT_EQ(Sent(101).size(), 1u);
    EXPECT_EQ(Sent(101)[0], (std::vector<int>{0, 101, 6}));
    EXPECT_EQ(Calls("shake"), c.shakes);
    if (c.shakes > 0) { EXPECT_EQ(Recorded().calls.front(), c.shake); }
    EXPECT_TRUE(Sisi(made).dying.value().truthy());
    EXPECT_EQ(All(kPart).size(), 4u);
    // Still on the floor: reported again every end step, shattered once.
    Step(3);
    EXPECT_EQ(Sent(101).size(), 4u);
    EXPECT_LE(All(kPart).size(), 4u) << "no second shatter";
    EXPECT_EQ(Calls("hurt"), 0) << "never moved by the server: harmless";
  }
}

TEST_F(SisiTest, OnlyAMovedVisibleSisiHurtsThePlayerItTouches) {
  StandOnFloor(kTails, 600);
  CInstance* made = Deliver72(2, 580, int(kStanding) - 60);
  ASSERT_NE(made, nullptr);
  const Sisi s(made);
  s.y = kStanding - 10;  // over the player, strip above the floor
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Calls("hurt"), 0) << "placed only: harmless";
  Move(2, 580, int(kStanding) - 10);
  Step(1);
  ASSERT_EQ(Calls("hurt"), 1);
  // 20 damage, knocked back 4 against its facing (right: -4).
  EXPECT_EQ(Recorded().calls.back(), "hurt 20 -4 undefined undefined undefined undefined");
  Deliver({0, kSisiMessage, 1, 2});
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Calls("hurt"), 0) << "shattered: invisible, harmless";
}

TEST_F(SisiTest, ItDripsDropsAtItsDepthEvenOnceShattered) {
  CInstance* made = Deliver72(8, 300, 100);
  ASSERT_NE(made, nullptr);
  Deliver({0, kSisiMessage, 1, 8});
  // A drop falls on the milliseconds that are a multiple of 8: the end step
  // run until one comes (each call reads the clock afresh).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (All(kDrop).empty() && std::chrono::steady_clock::now() < until) {
    kwl::Frame frame("test", made, made);
    kwl_Object_obj_darktower_sisi_Step_2(made, made);
  }
  const auto drops = All(kDrop);
  ASSERT_FALSE(drops.empty());
  struct At : kwl::View {
    using View::View;
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  };
  for (CInstance* d : drops) {
    EXPECT_LE(std::abs(SisiNum(At(d).x) - 340), 14);
    EXPECT_LE(std::abs(SisiNum(At(d).y) - 140), 10);
    EXPECT_EQ(d->i_depth, 101);
  }
}

// With a fixed seed a drop stands where the script's draws put it: its x
// offset first, then its y offset.
TEST_F(SisiTest, ADropDrawsItsOffsetsInTheScriptsOrder) {
  CInstance* made = Deliver72(8, 300, 100);
  ASSERT_NE(made, nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  kwl::Frame frame("test", made, made);
  kwl::Call(kwl::kFn<"random_set_seed">, 7);
  while (All(kDrop).empty() && std::chrono::steady_clock::now() < until) {
    kwl_Object_obj_darktower_sisi_Step_2(made, made);
  }
  const auto drops = All(kDrop);
  ASSERT_EQ(drops.size(), 1u);
  kwl::Call(kwl::kFn<"random_set_seed">, 7);
  const double dx = kwl::Call(kwl::kFn<"irandom_range">, -14, 14).num().real();
  const double dy = kwl::Call(kwl::kFn<"irandom_range">, -10, 10).num().real();
  ASSERT_NE(dx - dy, 0) << "another seed, so that the order shows";
  EXPECT_EQ(SisiNum(Sisi(drops[0]).x), 340 + dx);
  EXPECT_EQ(SisiNum(Sisi(drops[0]).y), 140 + dy);
}

TEST_F(SisiTest, ItIsHeardFromTheViewCentre) {
  struct Case {
    double x;
    double gain;
  };
  // d: from the view centre (240, 135) to the box's left edge.
  const Case cases[] = {{200, 1}, {240 + 350, 0.5}, {240 + 700, 0}, {240 + 2000, 0}};
  CInstance* camera = Make(obj::obj_camera, 0, 0);
  CInstance* made = Deliver72(1, 0, 100);
  ASSERT_NE(made, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    struct Pos : kwl::View {
      using View::View;
      Field<"x"> x{*this};
      Field<"y"> y{*this};
    };
    Pos(camera).x = 0;
    Pos(camera).y = 0;
    struct Box : kwl::View {
      using View::View;
      Field<"bbox_left"> bbox_left{*this};
    };
    Sisi(made).x = 0;
    const double inset = SisiNum(Box(made).bbox_left);  // where the mask starts in the sprite
    Sisi(made).x = c.x - inset;
    Sisi(made).y = 130;
    kwl::Frame frame("test", made, made);
    kwl_Object_obj_darktower_sisi_Step_2(made, made);
    const Value emitter = Sisi(made).emitter.value();
    EXPECT_NEAR(kwl::Call(kwl::kFn<"audio_emitter_get_gain">, emitter).num().real(), c.gain, 1e-6);
    EXPECT_EQ(kwl::Call(kwl::kFn<"audio_emitter_get_x">, emitter).num().real(), c.x - inset);
  }
}

}  // namespace
