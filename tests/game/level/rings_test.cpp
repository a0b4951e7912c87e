// Rings in play: a ring fades in and is asked for once by the local survivor;
// the killer and demons attacking it break it into four pieces (and report it
// as taken); the red ring is taken only by a survivor not already under its
// effect; the pieces fall, stop on the ground and fade away.
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/level/rings.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_ring_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_redring_Step_0(CInstance* self, CInstance* other);

namespace gametest {
namespace {

using game::rings::Ring;
using game::rings::Taker;
namespace obj = game::rings::object;

CInstance* MakeRing(int32_t object, double x, double y, int iid, int nid) {
  CInstance* i = Instance_CreateDepth(object, 0, nullptr, nullptr, x, y);
  const Ring r(i);
  r.iid = iid;
  r.nid = nid;
  return i;
}

int InstanceCount(int32_t object) {
  return int(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real());
}

// The ring's step event by itself (the player's own step would change what the
// case sets).
void StepRing(CInstance* ring, int32_t object = obj::obj_ring) {
  kwl::Frame frame("test", ring, ring);
  if (object == obj::obj_ring) {
    kwl_Object_obj_ring_Step_0(ring, ring);
  } else {
    kwl_Object_obj_redring_Step_0(ring, ring);
  }
}

using Messages = std::vector<std::vector<int>>;

TEST_F(SceneTest, ARingFadesInThenIsAskedForOnce) {
  StandOnFloor(kTails, 500);
  CInstance* ring = MakeRing(obj::obj_ring, 500, kStanding, 3, 0x1234);
  const Ring r(ring);
  Recorded().messages.clear();
  for (int s = 0; s < 29; ++s) StepRing(ring);
  EXPECT_TRUE(Recorded().messages.empty());  // still fading in
  StepRing(ring);
  StepRing(ring);
  EXPECT_EQ(Recorded().messages, (Messages{{0, 92, 3, 0x34, 0x12}}));
  EXPECT_TRUE(bool(r.used));
  // Used: it still takes the shared frame, and asks nothing more.
  game::global.ringFrame = 3.5;
  StepRing(ring);
  EXPECT_EQ(Num(r.image_index.num()), 3.5);
  EXPECT_EQ(Recorded().messages.size(), 1u);
}

TEST_F(SceneTest, WhoTakesAndWhoBreaksARing) {
  struct Case {
    const char* what;
    Character character;
    double revivalTimes, hp;
    bool attacking;
    bool taken, broken;
  };
  const Case cases[] = {
      {"a survivor", kKnux, 0, 100, false, true, false},
      {"a survivor attacking", kKnux, 0, 100, true, true, false},
      {"a downed survivor", kKnux, 0, 0, false, false, false},
      {"the killer", kExe, 0, 100, false, false, false},
      {"the killer attacking", kExe, 0, 100, true, false, true},
      {"a demon knux attacking", kKnux, 2, 100, true, false, true},
      {"a demon knux", kKnux, 2, 100, false, false, false},
      {"a demon tails attacking", kTails, 2, 100, true, false, false},
      {"a demon cream attacking", kCream, 2, 100, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Taker p(StandOnFloor(c.character, 500));
    p.revivalTimes = c.revivalTimes;
    p.hp = c.hp;
    p.isAttacking = c.attacking;
    p.xspd = 3;
    CInstance* ring = MakeRing(obj::obj_ring, 500, kStanding, 1, 9);
    Ring(ring).image_alpha = 1;
    Recorded().messages.clear();
    StepRing(ring);
    Messages expected;
    // Broken: the break sound for the other players, the pieces, the request.
    if (c.broken) {
      ASSERT_FALSE(Recorded().messages.empty());
      EXPECT_EQ(std::vector<int>(Recorded().messages[0].begin(), Recorded().messages[0].begin() + 2),
                (std::vector<int>{1, 108}));
      Recorded().messages.erase(Recorded().messages.begin());
    }
    if (c.broken) expected.push_back({1, 93, 500 & 0xff, 500 >> 8, int(kStanding) & 0xff, int(kStanding) >> 8, 0, 0x42});
    if (c.taken || c.broken) expected.push_back({0, 92, 1, 9, 0});
    EXPECT_EQ(Recorded().messages, expected);
    EXPECT_EQ(InstanceCount(obj::obj_ringpart), c.broken ? 4 : 0);
    EXPECT_EQ(bool(Ring(ring).used), c.taken || c.broken);
    ClearScene();
  }
}

TEST_F(SceneTest, ABrokenRingsPiecesFlyApartFallAndFade) {
  const Taker p(StandOnFloor(kExe, 300));
  p.isAttacking = true;
  p.xspd = 2;
  CInstance* ring = MakeRing(obj::obj_ring, 600, kFloor - 40, 0, 1);
  Ring(ring).image_alpha = 1;
  Ring(ring).x = 300;
  Ring(ring).y = kStanding;
  StepRing(ring);
  struct Piece : kwl::View {
    using View::View;
    Field<"xspd"> xspd{*this};
    Field<"yspd"> yspd{*this};
    Field<"x"> x{*this};
    Field<"y"> y{*this};
    Field<"sprite_index"> sprite_index{*this};
    Field<"alarm"> alarm{*this};
    Field<"depth"> depth{*this};
  };
  std::vector<CInstance*> pieces;
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(obj::obj_ringpart), [&](CInstance* i) {
    pieces.push_back(i);
    return true;
  });
  ASSERT_EQ(pieces.size(), 4u);
  for (CInstance* i : pieces) {
    const Piece piece(i);
    const int sprite = int(kwl::Value(piece.sprite_index.value()).num().real()) - game::rings::sprite::spr_ring_piece_first;
    ASSERT_GE(sprite, 0);
    ASSERT_LE(sprite, 3);
    // Pieces 0 and 3 fly with the breaker's speed + 1, 1 and 2 with - 1; 0 and 2 up.
    EXPECT_EQ(kwl::Value(piece.xspd.value()).num().real(), sprite == 0 || sprite == 3 ? 3 : 1) << sprite;
    const double yspd = kwl::Value(piece.yspd.value()).num().real();
    if (sprite == 0 || sprite == 2) {
      EXPECT_TRUE(yspd >= -4 && yspd <= -2) << yspd;
    } else {
      EXPECT_TRUE(yspd >= 1 && yspd <= 2) << yspd;
    }
    const double life = kwl::Value(piece.alarm[0].value()).num().real();
    EXPECT_TRUE(life == 420 || life == 480 || life == 540) << life;
    EXPECT_EQ(kwl::Value(piece.depth.value()).num().real(), 1);  // the ring's depth 2, less 1
  }
  // After three seconds every piece rests on the floor, stopped by friction.
  Step(180);
  for (CInstance* i : pieces) {
    const Piece piece(i);
    EXPECT_EQ(kwl::Value(piece.xspd.value()).num().real(), 0);
    EXPECT_NEAR(kwl::Value(piece.y.value()).num().real(), kFloor - 4, 1);
  }
  // All gone once the longest life has run out.
  Step(540 - 180);
  EXPECT_EQ(InstanceCount(obj::obj_ringpart), 0);
}

TEST_F(SceneTest, TheRedRingIsTakenOnlyBySurvivorsNotUnderItsEffect) {
  struct Case {
    const char* what;
    Character character;
    double redRingTimer, revivalTimes, hp;
    bool taken;
  };
  const Case cases[] = {
      {"a survivor", kAmy, 0, 0, 100, true},
      {"already under the effect", kAmy, 1, 0, 100, false},
      {"a demon", kAmy, 0, 2, 100, false},
      {"downed", kAmy, 0, 0, 0, false},
      {"the killer", kExe, 0, 0, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Taker p(StandOnFloor(c.character, 500));
    p.redRingTimer = c.redRingTimer;
    p.revivalTimes = c.revivalTimes;
    p.hp = c.hp;
    CInstance* ring = MakeRing(obj::obj_redring, 500, kStanding, 2, 5);
    Recorded().messages.clear();
    for (int s = 0; s < 179; ++s) StepRing(ring, obj::obj_redring);
    EXPECT_TRUE(Recorded().messages.empty());  // three seconds to fade in
    StepRing(ring, obj::obj_redring);
    StepRing(ring, obj::obj_redring);
    const Messages expected = c.taken ? Messages{{0, 92, 2, 5, 0}} : Messages{};
    EXPECT_EQ(Recorded().messages, expected);
    EXPECT_EQ(InstanceCount(obj::obj_ringpart), 0);  // never broken
    ClearScene();
  }
}

}  // namespace
}  // namespace gametest
