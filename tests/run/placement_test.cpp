// Placement tests (place_meeting, place_free, place_empty, instance_place) and the
// move helpers (contact, outside, bounce, snap, towards a point).
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "collision_fixture.h"
#include "runtime/run/collision_queries.h"
#include "runtime/script/exception.h"
#include "runtime/value/rvalue.h"
#include "support/raised_error.h"

namespace {

// Objects: 0 the mover, 1 a solid wall, 2 a non-solid marker; 10x10 boxes.
class Placement : public CollisionFixture {
 protected:
  // Instances get ids counting up from 100001 in the order a test makes them. The tests use such
  // ids literally, so 100002 is the second instance made, and adding or reordering Make calls
  // changes what those ids refer to.
  void SetUp() override {
    CollisionFixture::SetUp();
    AddSprite(0, 10, 10);
    AddObject(0)->m_spriteIndex = 0;
    AddObject(1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_SOLID)->m_spriteIndex = 0;
    AddObject(2)->m_spriteIndex = 0;
  }
};

// Stands in for a script's list: it keeps plain pointers to the instances found and owns none of
// them. They come in the order the search meets them, so tests sort before comparing.
class ListOf : public CollisionList {
 public:
  void Add(RValue* value) override { hits.push_back(static_cast<CInstance*>(value->ptr)); }
  std::vector<CInstance*> hits;
};

TEST_F(Placement, PlaceFreeIgnoresNonSolidInstancesButPlaceEmptyDoesNot) {
  CInstance* self = Make(0, 0, 0);
  Make(2, 50, 0);  // non-solid marker
  Make(1, 100, 0);  // solid wall
  // At x 50 the mover lies exactly on the marker. PlaceFree looks for solid instances alone and
  // answers true, while PlaceEmpty counts any instance of its target.
  EXPECT_TRUE(CInstance::PlaceFree(self, 50, 0));
  EXPECT_FALSE(CInstance::PlaceEmpty(self, kTargetAll, 50, 0));
  // At x 95 the box covers 95 to 105 and overlaps the wall, which starts at 100.
  EXPECT_FALSE(CInstance::PlaceFree(self, 95, 0));
  EXPECT_FALSE(CInstance::PlaceEmpty(self, kTargetAll, 95, 0));
  EXPECT_TRUE(CInstance::PlaceFree(self, 200, 0));
  EXPECT_TRUE(CInstance::PlaceEmpty(self, kTargetAll, 200, 0));
  // Object and instance targets, indexed and direct.
  EXPECT_FALSE(CInstance::PlaceEmpty(self, 2, 45, 0));
  EXPECT_TRUE(CInstance::PlaceEmpty(self, 1, 45, 0));
  // An id names a single instance: 100002 is the marker, which the box from 45 to 55 overlaps, and
  // 100003 is the wall at 100, out of reach.
  EXPECT_FALSE(CInstance::PlaceEmpty(self, 100002, 45, 0));
  EXPECT_TRUE(CInstance::PlaceEmpty(self, 100003, 45, 0));
  EXPECT_TRUE(CInstance::PlaceEmpty(self, 9, 45, 0));  // unknown object
}

TEST_F(Placement, PlaceMeetingNeverReportsSelf) {
  CInstance* self = Make(0, 0, 0);
  // The mover would overlap itself at its own place, so it has to be left out whether the target
  // is its object, all instances or its own id.
  EXPECT_FALSE(CInstance::PlaceMeeting(self, 0, 0, 0));
  EXPECT_FALSE(CInstance::PlaceMeeting(self, kTargetAll, 0, 0));
  EXPECT_FALSE(CInstance::PlaceMeeting(self, self->i_id, 0, 0));
  CInstance* other = Make(0, 5, 0);
  EXPECT_TRUE(CInstance::PlaceMeeting(self, 0, 0, 0));
  // Without a list the function returns the hit itself, here found once through the object and
  // once through the id.
  EXPECT_EQ(CInstance::InstancePlace(self, 0, nullptr, 0, 0), other);
  EXPECT_EQ(CInstance::InstancePlace(self, other->i_id, nullptr, 0, 0), other);
  EXPECT_FALSE(CInstance::PlaceMeeting(self, 0, -20, 0));
}

TEST_F(Placement, InstancePlaceWithAListCollectsEveryHit) {
  CInstance* self = Make(0, 0, 0);
  CInstance* a = Make(2, 100, 0);
  CInstance* b = Make(2, 105, 0);
  Make(2, 300, 0);
  ListOf tree;
  // With a list the hits go into it and the return value is null even though there are some. From
  // x 102 the box reaches to 112, so it overlaps the markers at 100 and 105 but not the one at
  // 300.
  EXPECT_EQ(CInstance::InstancePlace(self, 2, &tree, 102, 0), nullptr);
  std::sort(tree.hits.begin(), tree.hits.end());
  std::vector<CInstance*> expected{a, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree.hits, expected);
}

TEST_F(Placement, EveryTestLeavesPositionAndBoxAsTheyWere) {
  CInstance* self = Make(0, 3, 4);
  Make(1, 50, 0);
  Make(2, 0, 50);
  // Handles the queued index updates first, so the tests below search an index that already holds
  // all three instances.
  SpatialIndex_ProcessQueued();
  const float box[4] = {self->i_bbox[0], self->i_bbox[1], self->i_bbox[2], self->i_bbox[3]};
  // The places near 48 hit the wall or the marker and the one at (500, 500) is free, so putting
  // the instance back is checked after a hit as well as after a miss. Targets by id and by object
  // go through different searches.
  const std::function<void()> tests[] = {
      [&] { CInstance::PlaceMeeting(self, kTargetAll, 48, 2); },
      [&] { CInstance::PlaceMeeting(self, 100002, 48, 2); },
      [&] { CInstance::PlaceEmpty(self, kTargetAll, 2, 48); },
      [&] { CInstance::PlaceEmpty(self, 2, 2, 48); },
      [&] { CInstance::PlaceFree(self, 48, 2); },
      [&] { CInstance::PlaceFree(self, 500, 500); },
  };
  for (size_t i = 0; i < std::size(tests); ++i) {
    tests[i]();
    EXPECT_EQ(self->i_x, 3.0f) << i;
    EXPECT_EQ(self->i_y, 4.0f) << i;
    // The box is recomputed from the current position before it is compared, so the check does not
    // depend on whether the test left it up to date.
    self->UpdateBoundingBox(true);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(self->i_bbox[k], box[k]) << i << " corner " << k;
  }
  // The index still finds self where it stands.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 5, 5, 6, 6), self);
  // This rectangle lies inside the box self had while it was tested at (48, 2), so a hit would
  // mean the index still has it there. The wall at 50 is merely touched, which is no hit.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 49, 3, 50, 4), nullptr);
}

// A place out of range raises from the box computation; the instance asked
// about is back where it was all the same, in every test and move helper that
// asks it.
TEST_F(Placement, ATestThatRaisesLeavesTheInstanceWhereItWas) {
  CInstance* self = Make(0, 3, 4);
  Make(1, 50, 0);
  Make(2, 0, 50);
  SpatialIndex_ProcessQueued();
  const float far = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"place_meeting, indexed", [&] { CInstance::PlaceMeeting(self, kTargetAll, far, 2); }},
      {"place_meeting, direct", [&] { CInstance::PlaceMeeting(self, 100002, far, 2); }},
      {"instance_place", [&] { CInstance::InstancePlace(self, 1, nullptr, 2, far); }},
      {"place_empty, indexed", [&] { CInstance::PlaceEmpty(self, kTargetAll, far, 48); }},
      {"place_empty, direct", [&] { CInstance::PlaceEmpty(self, 2, 2, far); }},
      {"place_free", [&] { CInstance::PlaceFree(self, far, 2); }},
      {"move_bounce", [&] {
         // Written straight into the field: the bounce adds the speed to the position, so it asks
         // about an infinitely distant place.
         self->i_hspeed = far;
         CInstance::MoveBounce(self, false, true);
       }},
  };
  for (const auto& c : cases) {
    // Any message will do. What matters is that an error was raised at all, since otherwise the
    // position checks below would prove nothing.
    EXPECT_NE(RaisedErrorOf(c.call), "") << c.what;
    // Clears the infinite speed that the bounce case sets, so that it does not outlast its case.
    self->i_hspeed = 0;
    EXPECT_EQ(self->i_x, 3.0f) << c.what;
    EXPECT_EQ(self->i_y, 4.0f) << c.what;
  }
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 5, 5, 6, 6), self);
}

// Self (a 10x10 rectangle mask) against one target per mask kind: rectangle at
// (0, 0), precise at (100, 0) (solid until sprites land: tested at the box level)
// and a 45-degree rotated rectangle centred on (200, 0).
TEST_F(Placement, PlaceMeetingByMaskKindTable) {
  AddSprite(1, 10, 10, 0, 0, SPRITE_COLLISION_PRECISE);
  // The origin of (5, 5) is the middle of the sprite, so turning it keeps the square centred on
  // the instance's position.
  AddSprite(2, 10, 10, 5, 5, SPRITE_COLLISION_ROTATED);
  AddObject(3)->m_spriteIndex = 1;
  AddObject(4)->m_spriteIndex = 2;
  CInstance* self = Make(0, -100, -100);
  CInstance* rect = Make(2, 0, 0);
  CInstance* precise = Make(3, 100, 0);
  CInstance* rotated = Make(4, 200, 0);
  // Turned by 45 degrees, the square becomes a diamond whose tips lie about 7.07 from the centre.
  // Its bounding box has corners the diamond does not fill: self at (205, -13) has its nearest
  // corner at (205, -3), and 5 + 3 = 8 is more than 7.07, so there is no meeting.
  rotated->SetImageAngle(45);
  struct Case {
    const char* what;
    CInstance* target;
    float x, y;
    // Overlaps below half a pixel do not count: at x 9.6 the two rectangles share 0.4 and the
    // answer is false.
    bool meets;
  } cases[] = {
      {"rect overlapping", rect, 9, 9, true},
      {"rect beside", rect, 10, 0, false},
      {"rect overlap under half a pixel", rect, 9.6f, 0, false},
      {"precise overlapping", precise, 95, 0, true},
      {"precise beside", precise, 111, 0, false},
      {"rotated tip", rotated, 203, -5, true},
      {"rotated box corner only", rotated, 205, -13, false},
      {"rotated far", rotated, 230, 0, false},
  };
  for (const Case& c : cases) {
    // By object (tree search) and by id (direct test).
    EXPECT_EQ(CInstance::PlaceMeeting(self, c.target->i_objindex, c.x, c.y), c.meets) << c.what;
    EXPECT_EQ(CInstance::InstancePlace(self, c.target->i_id, nullptr, c.x, c.y) == c.target, c.meets) << c.what;
    // Asking about all instances gives the same answer as asking about one, because the targets
    // stand 100 apart and self can reach no more than one of them at a time.
    EXPECT_EQ(CInstance::PlaceEmpty(self, kTargetAll, c.x, c.y), !c.meets) << c.what;
  }
}

TEST_F(Placement, MoveContactCountsStepsAndRoundsTiesToEven) {
  struct Case {
    // A distance of zero or less stands for 1000. Others are rounded to a whole number of
    // one-pixel steps, with ties going to the even number: 4.5 gives 4 and 5.5 gives 6.
    float maxDistance;
    float expectedX;
  } cases[] = {{0, 1000}, {-3, 1000}, {4.5f, 4}, {5.5f, 6}, {3.2f, 3}};
  CInstance* self = Make(0, 0, 0);
  for (const Case& c : cases) {
    self->SetPosition(0, 0);
    CInstance::MoveContact(self, false, 0, c.maxDistance);
    EXPECT_NEAR(self->i_x, c.expectedX, 1e-3) << c.maxDistance;
    EXPECT_NEAR(self->i_y, 0, 1e-3) << c.maxDistance;
  }
}

TEST_F(Placement, MoveContactStopsAtTheFirstBlockedStep) {
  CInstance* self = Make(0, 0, 0);
  Make(1, 25, 0);  // wall from x 25
  CInstance::MoveContact(self, false, 0, 100);
  EXPECT_NEAR(self->i_x, 15, 1e-3);  // box 15..25 touches without overlap
  // Against non-solid instances only the "all" form stops.
  CInstance* other = Make(0, 0, 100);
  Make(2, 0, 130);
  // Direction 270 is down. Counting solid instances alone, the mover passes through the marker and
  // travels the full 50 to y 150.
  CInstance::MoveContact(other, false, 270, 50);
  EXPECT_NEAR(other->i_y, 150, 1e-3);
  other->SetPosition(0, 100);
  CInstance::MoveContact(other, true, 270, 50);
  // The marker starts at y 130, so a box 10 high comes to rest touching it at 120.
  EXPECT_NEAR(other->i_y, 120, 1e-3);
}

TEST_F(Placement, MoveContactStartingInsideAnObstacleDoesNotMove) {
  CInstance* self = Make(0, 0, 0);
  Make(1, 5, 0);
  // One step to the left would still overlap the wall, as the box would cover -1 to 9 and the wall
  // starts at 5. Moving to contact therefore does not lead out of an obstacle. MoveOutside does
  // that.
  CInstance::MoveContact(self, false, 180, 20);
  EXPECT_EQ(self->i_x, 0.0f);
}

TEST_F(Placement, MoveOutsideMovesOnlyWhileInContact) {
  CInstance* self = Make(0, 0, 0);
  CInstance::MoveOutside(self, false, 0, 50);
  EXPECT_EQ(self->i_x, 0.0f);  // free: no move
  Make(1, 5, 0);              // wall 5..15
  CInstance::MoveOutside(self, false, 180, 50);
  // Five steps to the left bring the box's right edge to 5, where it touches the wall without
  // overlapping. The move ends there, not after the full 50.
  EXPECT_NEAR(self->i_x, -5, 1e-3);
  self->SetPosition(0, 0);
  CInstance::MoveOutside(self, false, 180, 2);  // not far enough to get out
  // The distance ran out while still in contact, and the instance keeps the 2 pixels it gained
  // instead of being put back.
  EXPECT_NEAR(self->i_x, -2, 1e-3);
}

TEST_F(Placement, SimpleBounceReversesTheBlockedAxis) {
  struct Case {
    const char* what;
    // The horizontal, the vertical and the combined motion are tried separately. A wall at (12,
    // 12) lets 4 pixels right or 4 down pass, but both together reach 14 on each axis and overlap,
    // so both speeds are reversed.
    std::vector<std::pair<float, float>> walls;
    float hspeed, vspeed;
    float expectedH, expectedV;
  } cases[] = {
      {"vertical wall", {{12, -20}, {12, 0}, {12, 20}}, 4, 3, -4, 3},
      {"floor", {{-20, 12}, {0, 12}, {20, 12}}, 4, 3, 4, -3},
      {"corner", {{12, -20}, {12, 0}, {12, 20}, {-20, 12}, {0, 12}}, 4, 3, -4, -3},
      {"diagonal only", {{12, 12}}, 4, 4, -4, -4},
      {"open space", {}, 4, 3, 4, 3},
  };
  for (const Case& c : cases) {
    CInstance* self = Make(0, 0, 0);
    std::vector<CInstance*> walls;
    for (const auto& [x, y] : c.walls) walls.push_back(Make(1, x, y));
    self->SetHSpeed(c.hspeed);
    self->SetVSpeed(c.vspeed);
    CInstance::MoveBounce(self, false, false);
    EXPECT_NEAR(self->i_hspeed, c.expectedH, 1e-4) << c.what;
    EXPECT_NEAR(self->i_vspeed, c.expectedV, 1e-4) << c.what;
    // Walls left standing would block the cases that follow, most plainly the open space one.
    for (CInstance* w : walls) Delete(w);
    Delete(self);
  }
}

TEST_F(Placement, SimpleBounceFirstStepsBackOutOfAnObstacle) {
  CInstance* self = Make(0, 0, 0);
  Make(1, 12, 0);
  self->SetHSpeed(4);
  Move(self, 4, 0);  // now overlapping the wall
  CInstance::MoveBounce(self, false, false);
  // The mover is back where it stood before the move of 4, and the speed is then reversed from
  // there.
  EXPECT_EQ(self->i_x, 0.0f);
  EXPECT_NEAR(self->i_hspeed, -4, 1e-4);
}

TEST_F(Placement, AdvancedBounceOffAFlatWallReflectsTheDirection) {
  CInstance* self = Make(0, 0, 0);
  // The wall runs from y -50 to 60, well past the mover above and below, so its ends have no part
  // in the bounce. There is a gap of 1 pixel, which a step of 4 closes.
  for (int i = -5; i <= 5; ++i) Make(1, 11, float(i) * 10);  // a long wall at x 11
  self->SetSpeed(4);
  self->SetDirection(0);
  CInstance::MoveBounce(self, true, false);
  EXPECT_NEAR(self->i_direction, 180, 1e-3);
  // Without contact the motion stays.
  CInstance* free = Make(0, -200, 0);
  free->SetSpeed(4);
  free->SetDirection(30);
  CInstance::MoveBounce(free, true, false);
  EXPECT_NEAR(free->i_direction, 30, 1e-3);
}

TEST_F(Placement, SnapAndTowardsPoint) {
  CInstance* self = Make(0, 13, 27);
  // A grid size of 0 leaves that axis alone, so y stays at 27 while x goes from 13 to 10.
  CInstance::MoveSnap(self, 10, 0);
  EXPECT_EQ(self->i_x, 10.0f);
  EXPECT_EQ(self->i_y, 27.0f);
  self->SetPosition(15, 25);
  CInstance::MoveSnap(self, 10, 10);  // 1.5 and 2.5 round to even
  EXPECT_EQ(self->i_x, 20.0f);
  EXPECT_EQ(self->i_y, 20.0f);
  CInstance::MoveTowardsPoint(self, 20, 50, 5);
  // The target is straight below (20, 20), so the whole speed of 5 goes into y, which is direction
  // 270.
  EXPECT_NEAR(self->i_hspeed, 0, 1e-4);
  EXPECT_NEAR(self->i_vspeed, 5, 1e-4);
  EXPECT_NEAR(self->i_direction, 270, 1e-3);
}

TEST_F(Placement, ANonInstanceSelfIsAnError) {
  // A plain struct shares its base type with instances, so it can be passed as self, and each
  // function has to check the kind before using instance fields.
  QkObjectBase* notInstance = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"place_free", [&] { CInstance::PlaceFree(notInstance, 0, 0); }},
      {"place_empty", [&] { CInstance::PlaceEmpty(notInstance, kTargetAll, 0, 0); }},
      {"place_meeting", [&] { CInstance::PlaceMeeting(notInstance, kTargetAll, 0, 0); }},
      {"move_contact", [&] { CInstance::MoveContact(notInstance, true, 0, 0); }},
      {"move_snap", [&] { CInstance::MoveSnap(notInstance, 1, 1); }},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedErrorOf(c.call), "current self is not an instance") << c.what;
  // With errors swallowed the answers are the harmless ones.
  g_CodeErrorSwallow = true;
  // With swallowing on, the error no longer leaves the function, so each one has to return an
  // answer of its own: nothing is in the way and nothing is met.
  EXPECT_TRUE(CInstance::PlaceFree(notInstance, 0, 0));
  EXPECT_TRUE(CInstance::PlaceEmpty(notInstance, kTargetAll, 0, 0));
  EXPECT_FALSE(CInstance::PlaceMeeting(notInstance, kTargetAll, 0, 0));
  EXPECT_EQ(CInstance::InstancePlace(notInstance, kTargetAll, nullptr, 0, 0), nullptr);
  // The switch is global. Left on, it would hide the errors that later tests expect.
  g_CodeErrorSwallow = false;
}

TEST_F(Placement, WithoutARunningRoomEverythingIsFree) {
  CInstance* self = Make(0, 0, 0);
  Make(1, 5, 0);
  // The wall does overlap self at (0, 0), so these answers come from the missing room and not from
  // an empty place.
  g_RunRoom = nullptr;
  EXPECT_TRUE(CInstance::PlaceEmpty(self, kTargetAll, 0, 0));
  EXPECT_TRUE(CInstance::PlaceFree(self, 0, 0));
  EXPECT_EQ(CInstance::InstancePlace(self, kTargetAll, nullptr, 0, 0), nullptr);
  // Put back by hand, so that the fixture's teardown finds its room as the running one again.
  g_RunRoom = m_room;
}

TEST_F(Placement, RollbackPlaceFreeWalksTheRoomDirectly) {
  CInstance* self = Make(0, 0, 0);
  Make(1, 30, 0);
  // Both this flag and the index's rollback start are set before the query, which must still find
  // the wall: at x 25 the box reaches to 35 and the wall starts at 30.
  g_RollbackManagedChecks = true;
  SpatialIndex_RollbackStart();
  EXPECT_FALSE(CInstance::PlaceFree(self, 25, 0));
  EXPECT_TRUE(CInstance::PlaceFree(self, 0, 0));
  EXPECT_EQ(self->i_x, 0.0f);
}

}  // namespace
