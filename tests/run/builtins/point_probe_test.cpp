// A target tested at many points in a row: the same answers as instance_position
// and position_meeting at every test, whatever changed between the tests; held
// still for a sweep, the same answers at every point of it, and what changed
// while it was released is seen when it is held again.
#include <functional>

#include "run/collision_fixture.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/builtins/collision_builtins.h"
#include "runtime/run/builtins/point_probe.h"
#include "runtime/value/array_ref.h"
#include "script/script_test_support.h"

namespace {

RValue InstanceRef(int32_t id) {
  RValue v{};
  v.i64 = int64_t((uint64_t(uint32_t(world_ref::kInstance)) << 32) | uint32_t(id));
  v.flags = 0;
  v.kind = VALUE_REF;
  return v;
}

int32_t Id(const RValue& v) { return int32_t(uint32_t(uint64_t(v.i64))); }

class PointProbeTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    AddSprite(0, 10, 10);
    AddSprite(1, 30, 30);
    for (int32_t object : {0, 1}) AddObject(object)->m_spriteIndex = 0;
    Object_ResolveAll();
    // Boxes 10 wide along y 0..9: a at x 0, b at 20; the caller far away.
    a = Make(0, 0, 0);
    b = Make(1, 20, 0);
    me = Make(0, 500, 500);
    array.arr = ArrayRef_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
  }
  void TearDown() override {
    RValue_Free(&array);
    CollisionFixture::TearDown();
  }
  void Set(int32_t index, RValue v) { RValue_SetIndexed(&array, &v, me, index); }
  // What the builtins answer at (x, y) for the array as it stands.
  int32_t Position(float x, float y) {
    RValue r{};
    Collision_InstancePositionAt(&r, me, x, y, &array);
    return Id(r);
  }
  bool Meeting(float x, float y) { return Collision_PositionMeetingAt(me, me, x, y, &array); }

  CInstance *a = nullptr, *b = nullptr, *me = nullptr;
  RValue array{};
};

// Each case asks once, changes something, and asks again at the point: the
// second answers must be the builtins' for the world as it is then.
TEST_F(PointProbeTest, AnswersAsTheBuiltinsAfterEveryChange) {
  struct Case {
    const char* name;
    std::function<void()> change;
    float x, y;
    int32_t hit;  // 0 a, 1 b, 2 the caller, -1 none
  };
  const Case cases[] = {
      {"unchanged, first met in array order", [] {}, 25, 5, 1},
      {"a point between the boxes", [] {}, 15, 5, -1},
      {"moved onto the point", [&] { Move(a, 40, 0); }, 45, 5, 0},
      {"moved off the point", [&] { Move(b, 100, 0); }, 25, 5, -1},
      {"scaled over the point", [&] { a->SetImageXScale(2); }, 15, 5, 0},
      {"given a larger mask", [&] { a->SetMaskIndex(1); }, 15, 5, 0},
      {"deactivated", [&] { b->i_flags |= INSTANCE_FLAG_DEACTIVATED; }, 25, 5, -1},
      {"destroyed", [&] { b->i_flags |= INSTANCE_FLAG_MARKED; }, 25, 5, -1},
      {"an element replaced", [&] { Set(1, InstanceRef(b->i_id)); }, 5, 5, -1},
      {"an element that is an object", [&] { Set(1, script_test::Real(1)); }, 5, 5, -1},
      {"an element added", [&] { Set(2, InstanceRef(me->i_id)); }, 505, 505, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    a->SetPosition(0, 0);
    b->SetPosition(20, 0);
    a->SetImageXScale(1);
    a->SetMaskIndex(-1);
    b->i_flags &= ~(INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_MARKED);
    RValue_Free(&array);
    array.arr = ArrayRef_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    // b first: where both stand, b is met.
    Set(0, InstanceRef(b->i_id));
    Set(1, InstanceRef(a->i_id));
    PointProbeTarget probe(&array);
    RValue r{};
    probe.InstancePosition(&r, me, k.x, k.y);
    probe.PositionMeeting(me, me, k.x, k.y);
    k.change();
    CInstance* const named[] = {a, b, me};
    const int32_t expected = k.hit < 0 ? kInstanceNoone : named[k.hit]->i_id;
    ASSERT_EQ(Position(k.x, k.y), expected);
    probe.InstancePosition(&r, me, k.x, k.y);
    EXPECT_EQ(Id(r), expected);
    EXPECT_EQ(probe.PositionMeeting(me, me, k.x, k.y), k.hit >= 0);
    EXPECT_EQ(Meeting(k.x, k.y), k.hit >= 0);
  }
}

// An id that names no instance when first asked is met once an instance with
// it joins the room, and an instance that left the room is met no more.
TEST_F(PointProbeTest, InstancesJoiningAndLeavingTheRoomAreSeen) {
  const int32_t next = b->i_id + 2;  // the id the fixture gives the next instance
  Set(0, InstanceRef(next));
  PointProbeTarget probe(&array);
  EXPECT_FALSE(probe.PositionMeeting(me, me, 45, 5));
  CInstance* c = Make(0, 40, 0);
  ASSERT_EQ(c->i_id, next);
  EXPECT_TRUE(probe.PositionMeeting(me, me, 45, 5));
  RValue r{};
  probe.InstancePosition(&r, me, 45, 5);
  EXPECT_EQ(Id(r), next);
  Delete(c);
  EXPECT_FALSE(probe.PositionMeeting(me, me, 45, 5));
  probe.InstancePosition(&r, me, 45, 5);
  EXPECT_EQ(Id(r), kInstanceNoone);
}

// Sweeps along rows and columns across the boxes, held still: every point
// answers as the builtins do, for candidates the quick miss decides, ones it
// cannot (a box to recompute, a mask of another sprite) and ones never met
// (deactivated, or drawn in another space).
TEST_F(PointProbeTest, AHeldSweepAnswersAsTheBuiltinsAtEveryPoint) {
  CInstance* masked = Make(0, 60, 0);
  masked->SetMaskIndex(1);  // 30 x 30 from (60, 0)
  CInstance* off = Make(1, 100, 0);
  off->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  CInstance* gui = Make(1, 120, 0);
  gui->i_flags |= INSTANCE_FLAG_GUI_SPACE;
  Set(0, InstanceRef(b->i_id));
  Set(1, InstanceRef(a->i_id));
  Set(2, InstanceRef(masked->i_id));
  Set(3, InstanceRef(off->i_id));
  Set(4, InstanceRef(gui->i_id));
  const struct {
    float x, y;
    int dx, dy;
  } sweeps[] = {{-3, 5, 1, 0}, {130, 25, -1, 0}, {5, -4, 0, 1}, {65, 40, 0, -1}, {125, 12, 0, -1}};
  int met = 0;
  for (const auto& sweep : sweeps) {
    for (bool moved : {false, true}) {
      // Moved by its setter, a's box waits to be recomputed: the quick miss
      // cannot decide it from the box it has.
      if (moved) {
        a->SetPosition(30, 0);
      } else {
        Move(a, 0, 0);
      }
      PointProbeTarget instances(&array), meeting(&array);
      instances.Hold();
      meeting.Hold();
      for (int k = 0; k < 140; ++k) {
        const float x = sweep.x + float(k * sweep.dx), y = sweep.y + float(k * sweep.dy);
        // The held answers first: the builtins bring a's box up to date.
        const CInstance* hit = instances.InstancePositionMet(me, x, y);
        const bool meets = meeting.PositionMeeting(me, me, x, y);
        const int32_t expected = Position(x, y);
        ASSERT_EQ(hit != nullptr ? hit->i_id : kInstanceNoone, expected) << x << ", " << y << (moved ? " moved" : "");
        ASSERT_EQ(meets, Meeting(x, y)) << x << ", " << y;
        met += expected != kInstanceNoone;
      }
    }
  }
  EXPECT_GT(met, 100);
}

// Released, a target answers for the world as it is; held again, it reads it
// anew.
TEST_F(PointProbeTest, AChangeMadeWhileReleasedIsSeenWhenHeldAgain) {
  Set(0, InstanceRef(a->i_id));
  PointProbeTarget probe(&array);
  probe.Hold();
  EXPECT_EQ(probe.InstancePositionMet(me, 5, 5), a);
  EXPECT_TRUE(probe.PositionMeeting(me, me, 5, 5));
  probe.Release();
  Move(a, 40, 0);
  EXPECT_EQ(probe.InstancePositionMet(me, 5, 5), nullptr);
  EXPECT_EQ(probe.InstancePositionMet(me, 45, 5), a);
  probe.Hold();
  EXPECT_EQ(probe.InstancePositionMet(me, 5, 5), nullptr);
  EXPECT_FALSE(probe.PositionMeeting(me, me, 5, 5));
  EXPECT_EQ(probe.InstancePositionMet(me, 45, 5), a);
  EXPECT_TRUE(probe.PositionMeeting(me, me, 45, 5));
}

}  // namespace
