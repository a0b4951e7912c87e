// The spatial index (lazy indexing, box refreshes, rebuilds, rollback games), the
// collision and position queries, and the collision-event pass.
#include <cmath>
#include <string>
#include <vector>

#include "collision_fixture.h"
#include "runtime/run/collision_queries.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/value/rvalue.h"
#include "support/raised_error.h"

// Tests how instances enter, move in and leave the spatial trees, what the shape and position
// queries return, and which collision events a pass raises. An object's instances are indexed when
// a query or a mark on the object asks for it; later moves are queued, and the queue is worked off
// by SpatialIndex_ProcessQueued or by the next tree query. The event pass gathers overlapping
// pairs first and then runs the events. Their handler writes to the global trace below, which the
// event tests read back and the fixture clears before each test.
std::vector<CollisionTraceEntry> g_CollisionTrace;
bool g_CollisionDestroySelf = false;

// Positions are copied at the time of the call, because the pass may move the instances again
// afterwards. The destroy flag works once: it clears itself, so just the first event after setting
// it marks its self, and that event is still in the trace.
void kwl_Object_test_Collision(CInstance* self, CInstance* other) {
  g_CollisionTrace.push_back({self->i_id, other->i_id, self->i_x, self->i_y, other->i_x, other->i_y});
  if (g_CollisionDestroySelf) {
    g_CollisionDestroySelf = false;
    self->i_flags |= INSTANCE_FLAG_MARKED;
  }
}

namespace {

using Spatial = CollisionFixture;
using Queries = CollisionFixture;
using CollisionEvents = CollisionFixture;

// Collects the hits of a list query in the order they are reported. The pointers are not owned, so
// they are good only until the instances are deleted.
class VectorList : public CollisionList {
 public:
  void Add(RValue* value) override {
    EXPECT_EQ(RValue_Kind(value), uint32_t(VALUE_PTR));
    hits.push_back(static_cast<CInstance*>(value->ptr));
  }
  std::vector<CInstance*> hits;
};

// ---- Spatial index ------------------------------------------------------------------------

TEST_F(Spatial, AQueryAboutAnObjectWithoutInstancesMakesNoEntries) {
  CObjectDef* object = AddObject(0);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, -100, -100, 100, 100), nullptr);
  // -1 says that nothing can match, so a caller can stop at once. The object must stay unmarked
  // here, or instances made later would be indexed for a query that had nothing to find.
  EXPECT_EQ(SpatialIndex_PrepareObject(0, nullptr), -1);
  EXPECT_EQ(object->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Entries(0), 0);
  // Unknown objects and targets that name nothing can match nothing.
  EXPECT_EQ(SpatialIndex_PrepareObject(42, nullptr), -1);
  EXPECT_EQ(SpatialIndex_PrepareObject(-7, nullptr), -1);
  // No instance has this id, yet the answer is 2 and not -1: an instance id is looked at directly,
  // without the trees.
  EXPECT_EQ(SpatialIndex_PrepareObject(100005, nullptr), 2);
}

TEST_F(Spatial, MovingAnInstanceOfAnUnqueriedObjectLeavesTheTreesAlone) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0);
  object->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  // The object carries no tracked mark because nothing has queried it, so this move must cost
  // neither a queue entry nor a tree entry.
  Move(a, 50, 50);
  SpatialIndex_ProcessQueued();
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_UpdateQueueHead()), 0);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_CollisionListHead()), 0);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  EXPECT_EQ(Entries(0), 0);
}

TEST_F(Spatial, TheFirstQueryIndexesTheObjectAndLaterMovesFollow) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0);
  object->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(0, 100, 0);
  // The box of b spans 100 to 109 and meets the searched 95 to 105. Both instances are entered by
  // this one call, not just the one that was hit.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 95, 0, 105, 5), b);
  EXPECT_NE(object->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Entries(0), 2);
  Move(a, 300, 300);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_UpdateQueueHead()), 1);
  // No explicit ProcessQueued comes before this: the query itself has to work off the queued move,
  // or it would still find the instance at its old place.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 0, 0, 5, 5), nullptr);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 302, 302, 303, 303), a);
  EXPECT_EQ(Entries(0), 2);
}

TEST_F(Spatial, AQueryForAllInstancesIndexesEveryObjectOnce) {
  AddSprite(0, 10, 10);
  CObjectDef* first = AddObject(0);
  CObjectDef* second = AddObject(1);
  first->m_spriteIndex = second->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  Make(1, 40, 0);
  EXPECT_FALSE(SpatialIndex_IndexAll());
  // The instance of object 1 covers 40 to 49 and is the only one at 45. The result is dereferenced
  // straight away, so a query that finds nothing would crash here instead of failing a check.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, kTargetAll, false, false, nullptr, 45, 5, 46, 6)->i_objindex, 1);
  EXPECT_TRUE(SpatialIndex_IndexAll());
  // Both flag words are combined with the mask, so the result is non-zero only if both objects
  // carry the mark.
  EXPECT_NE(first->m_flags & second->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Entries(0), 2);
  // Already indexed: a second query inserts nothing twice.
  EXPECT_EQ(SpatialIndex_PrepareObject(kTargetAll, nullptr), 1);
  EXPECT_EQ(Entries(0), 2);
  Move(a, 500, 0);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, kTargetAll, false, false, nullptr, 501, 1, 502, 2), a);
  EXPECT_EQ(Entries(0), 2);
}

TEST_F(Spatial, AnEntryWhosePreviousBoxWasLostIsStillRemoved) {
  AddSprite(0, 10, 10);
  // With the tracked mark set from the start, instances are queued for the tree as they are made,
  // and no query is needed first.
  CObjectDef* object = AddObject(0, OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_TRACKED);
  object->m_spriteIndex = 0;
  // Enough instances for an inner level, so that a wrong rectangle misses the leaf.
  for (int i = 0; i < 20; ++i) Make(0, float(i) * 20, 0);
  CInstance* a = m_instances[3];
  SpatialIndex_ProcessQueued();
  ASSERT_NE(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  // A level above 0 means that the root has nodes below it. With a single leaf, every removal
  // would look in the right node and the test would prove nothing.
  ASSERT_GT(SpatialIndex_GetTree(0)->m_root->level, 0);
  // A refresh while a search holds the tree is skipped: the tree keeps the old box.
  SpatialIndex_GetTree(0)->m_locked = true;
  Move(a, 1000, 1000);
  SpatialIndex_ProcessQueued();
  SpatialIndex_GetTree(0)->m_locked = false;
  // The previous position is now 1000, while the tree still holds the entry at 60, the place of
  // instance 3. Taking it out has to work without a correct old box.
  Move(a, 2000, 2000);
  SpatialIndex_ProcessQueued();
  // A count of 21 would mean that the stale entry stayed beside the new one, and 19 that the
  // instance was lost.
  EXPECT_EQ(Entries(0), 20);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 60, 0, 61, 1), nullptr);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 2001, 2001, 2002, 2002), a);
  Delete(a);
  EXPECT_EQ(Entries(0), 19);
}

// A search whose callback raises (a shape test meeting a box that is no number,
// caught by the script) leaves the tree unlocked: the boxes move on after it.
TEST_F(Spatial, ASearchThatRaisesLeavesTheTreeOpen) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0, OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_TRACKED);
  object->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  SpatialIndex_ProcessQueued();
  ASSERT_NE(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  // The fixture turns error swallowing off, so Code_Error leaves the search from inside the
  // callback; the return value only completes the signature.
  const auto raising = [](CInstance*, void*) -> bool {
    Code_Error("invalid bound");
    return true;
  };
  const InstanceRTree::Rect everywhere{{-1e9f, -1e9f}, {1e9f, 1e9f}};
  for (const bool segment : {false, true}) {
    SCOPED_TRACE(segment ? "segment" : "rectangle");
    const std::string raised = RaisedErrorOf([&] {
      if (segment) {
        // The segment runs at height 5 from -1000 to 1000 and crosses the box, which lies at 500
        // to 509 in this round, so the callback is sure to be reached.
        SpatialIndex_SearchSegment(0, -1000, 5, 1000, 5, raising, nullptr);
      } else {
        SpatialIndex_Search(0, everywhere, raising, nullptr);
      }
    });
    EXPECT_EQ(raised, "invalid bound");
    EXPECT_FALSE(SpatialIndex_GetTree(0)->m_locked);
    // The first round moves the instance from 0 to 500, the second from 500 to 900. A tree left
    // locked would skip the refresh, and the query for the new place would find nothing.
    Move(a, segment ? 900 : 500, 0);
    SpatialIndex_ProcessQueued();
    EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 1, 1, 2, 2), nullptr);
    EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, segment ? 901 : 501, 1, segment ? 902 : 502,
                                  2),
              a);
  }
}

// The tree number is worked out from flags that can change after indexing. Removal must therefore
// find the entry in tree 0, although the flags point to tree 1 by then.
TEST_F(Spatial, AnInstanceThatChangedLayerClassLeavesTheTreeItWasIndexedIn) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0, OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_TRACKED);
  object->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  SpatialIndex_ProcessQueued();
  ASSERT_EQ(Entries(0), 1);
  a->i_flags |= INSTANCE_FLAG_UI_SPACE;  // now belongs to tree 1
  Delete(a);
  EXPECT_EQ(Entries(0), 0);  // no entry left pointing at the freed instance
  EXPECT_EQ(Entries(1), 0);
}

TEST_F(Spatial, AnInstanceWithoutAFiniteBoxIsKeptOutOfTheTree) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0);
  object->m_spriteIndex = 0;
  for (int i = 0; i < 20; ++i) Make(0, float(i) * 20, 0);
  CInstance* a = m_instances[5];
  g_CodeErrorSwallow = true;  // the box error is reported, the game goes on
  a->SetPosition(std::nanf(""), 0);
  // The object is not tracked yet, so this query is what enters its instances, and the one at NaN
  // has to be left out. Swallowing stays on until the query returns, since a raised error would
  // end the test here.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, -1000, -1000, 1000, 1000), m_instances[0]);
  g_CodeErrorSwallow = false;
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  EXPECT_EQ(Entries(0), 19);
  Delete(a);
  // Every entry left is a live instance (a freed one would trip the sanitizer here).
  VectorList all;
  Collision_Rectangle(nullptr, 0, 0, false, false, &all, -1000, -1000, 1000, 1000);
  EXPECT_EQ(all.hits.size(), 19u);
}

TEST_F(Spatial, TreeIndexFollowsTheLayerClassFlags) {
  AddObject(0);
  CInstance* a = Make(0, 0, 0);
  EXPECT_EQ(SpatialIndex_TreeIndexFor(a), 0);
  a->i_flags |= INSTANCE_FLAG_UI_SPACE;
  EXPECT_EQ(SpatialIndex_TreeIndexFor(a), 1);
  // The earlier flag is still set, so this also fixes the precedence: with both flags on, the
  // instance belongs to tree 2 and not to tree 1.
  a->i_flags |= INSTANCE_FLAG_GUI_SPACE;
  EXPECT_EQ(SpatialIndex_TreeIndexFor(a), 2);
  EXPECT_EQ(SpatialIndex_TreeIndexFor(nullptr), 0);
  // The instance belongs to tree 2, yet 3 is accepted for it too, while 0 is not.
  EXPECT_TRUE(SpatialIndex_InTree(a, 3));
  EXPECT_TRUE(SpatialIndex_InTree(a, 2));
  EXPECT_FALSE(SpatialIndex_InTree(a, 0));
}

TEST_F(Spatial, RebuildRefillsFromTheRoomAndCanClearObjectMarks) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0);
  object->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(0, 30, 0);
  b->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  ASSERT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 1, 1, 2, 2), a);
  // With false the object marks stay, so the active instance goes straight back into the tree.
  SpatialIndex_Rebuild(false);
  EXPECT_EQ(Entries(0), 1);  // the deactivated instance stays out
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  EXPECT_EQ(b->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  // With true the mark of this object, which is not solid, is cleared as well, so nothing is
  // entered again until another query asks. The flag on the instance must go too, or it would
  // claim an entry that no longer exists.
  SpatialIndex_Rebuild(true);
  EXPECT_EQ(object->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Entries(0), 0);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
}

TEST_F(Spatial, ResetEmptiesBothLists) {
  AddSprite(0, 10, 10);
  CObjectDef* object = AddObject(0, OBJECT_DEF_FLAG_BOX_TRACKED);
  object->m_spriteIndex = 0;
  AddObject(1);
  // This has to come before Make: building the pair tables marks the objects, and that mark is
  // what puts the new instance on the collision list.
  AddCollisionEvent(0, 1);
  CInstance* a = Make(0, 0, 0);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_CollisionListHead()), 1);
  Move(a, 5, 5);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_UpdateQueueHead()), 1);
  SpatialIndex_Reset();
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_UpdateQueueHead()), 0);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_CollisionListHead()), 0);
  // The list nodes are members of the instance, so emptying the heads is not enough: a node that
  // still named its list would pass for queued.
  EXPECT_EQ(a->i_spatialnode.list, nullptr);
  EXPECT_EQ(a->i_collisionnode.list, nullptr);
}

TEST_F(Spatial, RollbackGamesKeepManagedInstancesOutOfTheTrees) {
  AddSprite(0, 10, 10);
  // Solid, so that both stay tracked when the rebuild clears the object marks.
  CObjectDef* managed = AddObject(0, OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_MANAGED | OBJECT_DEF_FLAG_SOLID);
  CObjectDef* plain = AddObject(1, OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_SOLID);
  managed->m_spriteIndex = plain->m_spriteIndex = 0;
  CInstance* m = Make(0, 0, 0);
  CInstance* p = Make(1, 50, 0);
  ASSERT_NE(m->i_flags & INSTANCE_FLAG_MANAGED, 0u);
  g_RollbackManagedChecks = true;
  // The start of rollback takes entries out that are already in the trees. The managed instance
  // loses its entry and the plain one keeps its own, which leaves one.
  SpatialIndex_RollbackStart();
  EXPECT_EQ(SpatialIndex_ExclusionMask() & INSTANCE_FLAG_MANAGED, uint32_t(INSTANCE_FLAG_MANAGED));
  EXPECT_EQ(m->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  EXPECT_NE(p->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
  // A later move must not bring the managed instance back in through the queue.
  Move(m, 5, 5);
  SpatialIndex_ProcessQueued();
  EXPECT_EQ(Entries(0), 1);
  // Queries about the managed object scan its instances directly.
  EXPECT_EQ(SpatialIndex_PrepareObject(0, nullptr), 2);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, nullptr, 6, 6, 7, 7), m);
  g_RollbackManagedChecks = false;
  // After rollback both instances belong in the tree again, without any query in between.
  SpatialIndex_RollbackEnd();
  EXPECT_EQ(Entries(0), 2);
  EXPECT_NE(m->i_flags & INSTANCE_FLAG_IN_TREE, 0u);
}

// ---- Queries ------------------------------------------------------------------------------

enum class QueryShape { Point, Rectangle, Ellipse, Line, Position };

struct QueryCase {
  const char* what;
  QueryShape shape;
  // Point and position cases read just x1 and y1; their other two values are filler.
  float x1, y1, x2, y2;
  int32_t target;
  int expected;  // index into the instances made by the set-up, -1 none
};

// Three instances, one per mask kind: rectangle at (0, 0), precise at (100, 0)
// (masks are solid until sprites land, so precise cases test the box path only),
// and a 45-degree rotated rectangle centred on (200, 0).
class QueryTable : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    AddSprite(0, 10, 10);
    AddSprite(1, 10, 10, 0, 0, SPRITE_COLLISION_PRECISE);
    AddSprite(2, 10, 10, 5, 5, SPRITE_COLLISION_ROTATED);
    // Object i uses sprite i, so a target of 1 or 2 picks out one mask kind. Ids start at 100001
    // in the fixture, which makes that the id of the rectangle instance.
    for (int32_t i = 0; i < 3; ++i) AddObject(i)->m_spriteIndex = i;
    m_made[0] = Make(0, 0, 0);
    m_made[1] = Make(1, 100, 0);
    m_made[2] = Make(2, 200, 0);
    m_made[2]->SetImageAngle(45);
  }
  CInstance* Run(const QueryCase& c) {
    switch (c.shape) {
      case QueryShape::Point:
        return Collision_Point(nullptr, c.target, true, false, nullptr, c.x1, c.y1);
      case QueryShape::Rectangle:
        return Collision_Rectangle(nullptr, 0, c.target, true, false, nullptr, c.x1, c.y1, c.x2, c.y2);
      case QueryShape::Ellipse:
        return Collision_Ellipse(nullptr, c.target, true, false, nullptr, c.x1, c.y1, c.x2, c.y2);
      case QueryShape::Line:
        return Collision_Line(nullptr, 0, c.target, true, false, nullptr, c.x1, c.y1, c.x2, c.y2);
      case QueryShape::Position:
        return Instance_Position(0, c.target, nullptr, c.x1, c.y1);
    }
    // Reached only by a value outside the enumeration, since each shape returns from its case.
    return nullptr;
  }
  CInstance* m_made[3] = {};
};

TEST_F(QueryTable, ShapesHitOrMissByMaskKind) {
  // The rotated square reaches about 7.07 from (200, 0) along each axis, and a point is inside
  // while its x and y distances add up to no more than that. The point at (205.5, -5.5) gives 11
  // and misses, though it is within the box. The line past the corner keeps a sum of 12 along its
  // upper right stretch, while the rectangle over the tip contains (205, 0) with a sum of 5 and
  // hits.
  const QueryCase cases[] = {
      {"point in rect mask", QueryShape::Point, 5, 5, 0, 0, kTargetAll, 0},
      {"point right of rect mask", QueryShape::Point, 10.5f, 5, 0, 0, kTargetAll, -1},
      {"point in precise mask", QueryShape::Point, 105, 5, 0, 0, 1, 1},
      {"point at rotated centre", QueryShape::Point, 200, 0, 0, 0, 2, 2},
      {"point in rotated box but off the diamond", QueryShape::Point, 205.5f, -5.5f, 0, 0, 2, -1},
      {"point of another object", QueryShape::Point, 5, 5, 0, 0, 1, -1},
      {"rectangle overlapping", QueryShape::Rectangle, 8, 8, 20, 20, kTargetAll, 0},
      {"rectangle reversed corners", QueryShape::Rectangle, 20, 20, 8, 8, kTargetAll, 0},
      {"rectangle beside", QueryShape::Rectangle, 11, 0, 20, 20, kTargetAll, -1},
      {"rectangle over precise", QueryShape::Rectangle, 95, 2, 102, 4, 1, 1},
      {"rectangle at rotated box corner", QueryShape::Rectangle, 205, -7, 207, -5, 2, -1},
      {"rectangle over rotated tip", QueryShape::Rectangle, 205, -1, 209, 1, 2, 2},
      {"circle short of rect mask", QueryShape::Ellipse, 11, 1, 19, 9, kTargetAll, -1},
      {"circle reaching rect mask", QueryShape::Ellipse, 9, -1, 21, 11, kTargetAll, 0},
      {"ellipse over precise", QueryShape::Ellipse, 90, 0, 104, 10, 1, 1},
      {"line across rect mask", QueryShape::Line, -5, 5, 20, 5, kTargetAll, 0},
      {"vertical line through rect mask", QueryShape::Line, 5, -10, 5, 20, kTargetAll, 0},
      {"line passing left", QueryShape::Line, -5, -5, -1, 20, kTargetAll, -1},
      {"line through rotated", QueryShape::Line, 190, 0, 210, 0, 2, 2},
      {"line by rotated box corner", QueryShape::Line, 204, -8, 208, -4, 2, -1},
      {"position on precise", QueryShape::Position, 101, 1, 0, 0, kTargetAll, 1},
      {"position nowhere", QueryShape::Position, 50, 50, 0, 0, kTargetAll, -1},
      {"instance id target", QueryShape::Point, 5, 5, 0, 0, 100001, 0},
      {"instance id elsewhere", QueryShape::Point, 5, 5, 0, 0, 100002, -1},
  };
  for (const QueryCase& c : cases) {
    CInstance* expected = c.expected >= 0 ? m_made[c.expected] : nullptr;
    EXPECT_EQ(Run(c), expected) << c.what;
  }
}

TEST_F(QueryTable, NoRunningRoomFindsNothing) {
  // The instances still exist and one covers (5, 5), so the empty results come from the lack of a
  // running room alone.
  g_RunRoom = nullptr;
  EXPECT_EQ(Collision_Point(nullptr, kTargetAll, false, false, nullptr, 5, 5), nullptr);
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, kTargetAll, false, false, nullptr, 0, 0, 9, 9), nullptr);
  EXPECT_EQ(Instance_Number(kTargetAll), 0);
  EXPECT_EQ(Instance_Nearest(kTargetAll, 0, 0), nullptr);
  g_RunRoom = m_room;
}

TEST_F(Queries, NotmeNeverReturnsTheCaller) {
  AddSprite(0, 10, 10);
  AddObject(0)->m_spriteIndex = 0;
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(0, 5, 5);
  for (int round = 0; round < 2; ++round) {
    // The first call indexes the object; both rounds search the tree.
    EXPECT_EQ(Collision_Rectangle(a, 0, 0, false, true, nullptr, 0, 0, 12, 12), b);
    // Just the caller's own box reaches this area, as b starts at 5, so leaving the caller out
    // gives null and not some other instance.
    EXPECT_EQ(Collision_Rectangle(a, 0, 0, false, true, nullptr, 0, 0, 3, 3), nullptr);
    EXPECT_EQ(Collision_Rectangle(a, 0, 0, false, false, nullptr, 0, 0, 3, 3), a);
  }
  // Naming the caller by its id does not get round notme: the same call without it finds the
  // caller.
  EXPECT_EQ(Collision_Point(a, a->i_id, false, true, nullptr, 1, 1), nullptr);
  EXPECT_EQ(Collision_Point(a, a->i_id, false, false, nullptr, 1, 1), a);
  EXPECT_EQ(Collision_Line(a, 0, 0, false, true, nullptr, 1, 1, 3, 3), nullptr);
  EXPECT_EQ(Collision_Line(b, 0, 0, false, true, nullptr, 1, 1, 3, 3), a);
}

TEST_F(Queries, ListQueriesReturnNullAndCollectEveryHit) {
  AddSprite(0, 10, 10);
  AddObject(0)->m_spriteIndex = 0;
  // Object 1 is a child of object 0, so a query for 0 has to report instances of both, while a
  // query for 1 must leave out the parent's.
  AddObject(1, OBJECT_DEF_FLAG_BOX_TRACKED, 0)->m_spriteIndex = 0;
  Object_ResolveAll();
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 4, 0);
  Make(0, 100, 0);
  VectorList direct;
  EXPECT_EQ(Collision_Point(nullptr, 0, false, false, &direct, 6, 5), nullptr);
  // Direct scans report in list order; the parent's list holds the child's instance.
  EXPECT_EQ(direct.hits, (std::vector<CInstance*>{a, b}));
  VectorList tree;
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 0, false, false, &tree, 5, 0, 6, 5), nullptr);
  // Only the number is checked, because the order of hits from a tree search is not something to
  // rely on.
  EXPECT_EQ(tree.hits.size(), 2u);
  VectorList child;
  // The area reaches to 200 and covers all three instances, so it is the target that narrows the
  // result to b.
  EXPECT_EQ(Collision_Rectangle(nullptr, 0, 1, false, false, &child, 0, 0, 200, 5), nullptr);
  EXPECT_EQ(child.hits, (std::vector<CInstance*>{b}));
}

TEST_F(Queries, NearestAndFurthestBreakTiesByListOrder) {
  AddObject(0);
  CInstance* a = Make(0, 10, 0);
  CInstance* b = Make(0, -10, 0);
  CInstance* c = Make(0, 0, 30);
  // Both a and b are 10 away; a was made first and wins the tie.
  EXPECT_EQ(Instance_Nearest(kTargetAll, 0, 0), a);
  EXPECT_EQ(Instance_Nearest(0, 0, 0), a);
  EXPECT_EQ(Instance_Furthest(0, 0, 0), c);
  // These searches go by object, so an instance id gives null even though the instance exists, as
  // does an object that is not there.
  EXPECT_EQ(Instance_Nearest(a->i_id, 0, 0), nullptr);
  EXPECT_EQ(Instance_Nearest(5, 0, 0), nullptr);
  a->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  EXPECT_EQ(Instance_Nearest(0, 0, 0), b);
}

TEST_F(Queries, InstanceNumberSeesObjectChangesOfThisStep) {
  AddObject(0);
  AddObject(1);
  CInstance* a = Make(0, 0, 0);
  Make(0, 0, 0);
  Make(1, 0, 0);
  EXPECT_EQ(Instance_Number(0), 2);
  EXPECT_EQ(Instance_Number(kTargetAll), 3);
  // No step runs after the change, so the counts must follow at once: object 0 goes from 2 to 1
  // and object 1 from 1 to 2.
  a->ChangeObject(1);
  EXPECT_EQ(Instance_Number(0), 1);
  EXPECT_EQ(Instance_Number(1), 2);
  EXPECT_EQ(Instance_Number(a->i_id), 1);
  // An instance marked for deletion stops counting immediately, although it is still in the room's
  // list: object 1 falls from 2 to 1 and the total from 3 to 2.
  a->i_flags |= INSTANCE_FLAG_MARKED;
  EXPECT_EQ(Instance_Number(a->i_id), 0);
  EXPECT_EQ(Instance_Number(1), 1);
  EXPECT_EQ(Instance_Number(kTargetAll), 2);
  EXPECT_EQ(Instance_Number(77), 0);
}

TEST_F(Queries, InstanceNumberCountsAnActivationNotYetApplied) {
  AddObject(0);
  CInstance* a = Make(0, 0, 0);
  // Deactivated and moved to the deactivated list by an earlier pass ...
  a->i_flags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
  m_room->active.Unlink(a);
  m_room->deactivated.Append(a);
  Object_Get(0)->RemoveInstance(a);
  EXPECT_EQ(Instance_Number(0), 0);
  // ... then activated this phase.
  a->Activate();
  EXPECT_EQ(Instance_Number(0), 1);
}

// ---- Collision events -----------------------------------------------------------------------

class EventPairs : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    AddSprite(0, 10, 10);
  }
  CObjectDef* Object(int32_t index, uint32_t extra = 0) {
    CObjectDef* object = AddObject(index, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_BOX_TRACKED | extra);
    object->m_spriteIndex = 0;
    return object;
  }
  // Events seen by instance `self` with `other`.
  static int Count(const CInstance* self, const CInstance* other) {
    int n = 0;
    // Each comparison adds 0 or 1. The direction matters: an event of a with b does not count as
    // one of b with a.
    for (const CollisionTraceEntry& e : g_CollisionTrace) n += e.self == self->i_id && e.other == other->i_id;
    return n;
  }
};

TEST_F(EventPairs, OverlappingInstancesGetOneEventEachPerStep) {
  Object(0);
  Object(1);
  AddCollisionEvent(0, 1);
  AddCollisionEvent(1, 0);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 5);
  // Since both instances search, the same overlap is met from both sides. It must still end up as
  // one pair, with one event for each owner.
  Move(a, 1, 0);
  Move(b, 6, 5);  // both moved: both search
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 1);
  EXPECT_EQ(Count(b, a), 1);
  EXPECT_EQ(g_CollisionTrace.size(), 2u);
  // Stationary, they keep colliding: the re-queued partner searches next step.
  for (int step = 0; step < 3; ++step) Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 4);
  EXPECT_EQ(Count(b, a), 4);
  // Apart, the events stop.
  Move(a, 100, 100);
  Run_CollisionEvents();
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 4);
}

TEST_F(EventPairs, AOneSidedEventRunsOnlyForItsOwner) {
  Object(0);
  Object(1);
  AddCollisionEvent(0, 1);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 0);
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 1);
  EXPECT_EQ(Count(b, a), 0);
  // Found from B's side as well (B searches because its object is in a pair).
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 2);
}

TEST_F(EventPairs, ObjectsWithoutAMutualEventAreNotPaired) {
  Object(0);
  Object(1);
  Object(2);
  AddCollisionEvent(0, 1);
  Make(0, 0, 0);
  Make(2, 5, 0);  // overlaps, but no event between 0 and 2
  Run_CollisionEvents();
  // The pair is dropped while gathering, not merely skipped when the events run.
  EXPECT_EQ(CollisionEvents_PairCount(), 0);
  EXPECT_TRUE(g_CollisionTrace.empty());
}

TEST_F(EventPairs, SolidInstancesAreBackAtTheirPreviousPositionsDuringTheEvents) {
  Object(0);
  Object(1, OBJECT_DEF_FLAG_SOLID);
  AddCollisionEvent(0, 1);
  AddCollisionEvent(1, 0);
  CInstance* mover = Make(0, 0, 0);
  CInstance* wall = Make(1, 15, 0);
  ASSERT_NE(wall->i_flags & INSTANCE_FLAG_SOLID, 0u);
  // Both stand at x positions that Move and creation leave as previous: 0 for the mover and 15 for
  // the wall. At 8 the mover covers 8 to 17 and overlaps the wall.
  Move(mover, 8, 0);  // now overlapping the wall
  Run_CollisionEvents();
  ASSERT_EQ(g_CollisionTrace.size(), 2u);
  for (const CollisionTraceEntry& e : g_CollisionTrace) {
    const bool moverIsSelf = e.self == mover->i_id;
    EXPECT_EQ(moverIsSelf ? e.selfX : e.otherX, 0.0f);
    EXPECT_EQ(moverIsSelf ? e.otherX : e.selfX, 15.0f);
  }
  // The position is not restored after the events, so contact with a solid undoes the move.
  EXPECT_EQ(mover->i_x, 0.0f);
}

TEST_F(EventPairs, LegacyCollisionStepsSolidPairsOnAndBackWhenStillTouching) {
  g_Options.bits |= uint64_t(1) << kOptionCollisionMode;
  Object(0);
  Object(1, OBJECT_DEF_FLAG_SOLID);
  AddCollisionEvent(0, 1);
  CInstance* mover = Make(0, 0, 0);
  Make(1, 12, 0);
  // Without a speed there would be nothing to step on by after the event, and the mover would be
  // at 0 whether or not it was put back.
  mover->SetHSpeed(10);
  Move(mover, 10, 0);
  Run_CollisionEvents();
  ASSERT_EQ(g_CollisionTrace.size(), 1u);
  EXPECT_EQ(g_CollisionTrace[0].selfX, 0.0f);
  // Stepped on to 10 by its speed, still touching (boxes unrefreshed), so back to 0.
  EXPECT_EQ(mover->i_x, 0.0f);
}

TEST_F(EventPairs, AnInstanceDestroyedByAnEventGetsNoFurtherEventsThatStep) {
  Object(0);
  Object(1);
  AddCollisionEvent(0, 1);
  CInstance* a = Make(0, 0, 0);
  CInstance* b1 = Make(1, 5, 0);
  CInstance* b2 = Make(1, -5, 0);
  g_CollisionDestroySelf = true;
  Run_CollisionEvents();
  // Both pairs were gathered before the first event ran, so the second event is held back by a
  // check made when the events are run.
  EXPECT_EQ(CollisionEvents_PairCount(), 2);
  // Either partner may come first, so the sum is checked and not one of the two.
  EXPECT_EQ(Count(a, b1) + Count(a, b2), 1);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_MARKED, 0u);
  Run_CollisionEvents();
  EXPECT_EQ(g_CollisionTrace.size(), 1u);
}

TEST_F(EventPairs, ADeactivatedCandidateGetsNoEvent) {
  Object(0);
  Object(1);
  AddCollisionEvent(0, 1);
  AddCollisionEvent(1, 0);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 0);
  // Enters both instances while they are active, so that the search can still come across b after
  // its flag changes.
  SpatialIndex_ProcessQueued();
  b->i_flags |= INSTANCE_FLAG_DEACTIVATED;  // still in the tree until the activation pass
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 0);
  EXPECT_EQ(Count(b, a), 0);
}

TEST_F(EventPairs, InstancesWithAnimatedPreciseMasksSearchEveryStep) {
  CSprite* animated = AddSprite(1, 10, 10, 0, 0, SPRITE_COLLISION_PRECISE, 4);
  (void)animated;
  Object(0)->m_spriteIndex = 1;
  Object(1);
  AddCollisionEvent(0, 1);
  CInstance* a = Make(0, 0, 0);
  SpatialIndex_ProcessQueued();
  ASSERT_NE(a->i_flags & INSTANCE_FLAG_PRECISE_BBOX, 0u);
  Run_CollisionEvents();
  // The instance is on the list again after its own pass, so it will search in the next step
  // without having moved: another frame can change its mask.
  EXPECT_EQ(a->i_collisionnode.list, SpatialIndex_CollisionListHead());
  EXPECT_EQ(a->i_collisionstamp, CollisionEvents_PassStamp() - 1);
}

TEST_F(EventPairs, TheStepRaisesTheEventsOfInstancesThatMovedTogether) {
  Object(0);
  Object(1, OBJECT_DEF_FLAG_SOLID);
  AddCollisionEvent(0, 1);
  CInstance* ball = Make(0, 0, 0);
  CInstance* wall = Make(1, 30, 0);
  ball->SetHSpeed(8);
  g_NewRoom = -1;
  std::vector<float> seenAt;
  // Four steps give two without contact and two with it.
  for (int step = 0; step < 4; ++step) {
    Run_Step();
    for (const CollisionTraceEntry& e : g_CollisionTrace) seenAt.push_back(e.selfX);
    g_CollisionTrace.clear();
  }
  // Steps move it to 8, 16, 24: overlapping the wall at 24, put back to 16 for
  // the event; the next step moves it to 24 again.
  ASSERT_EQ(seenAt.size(), 2u);
  EXPECT_EQ(seenAt[0], 16.0f);
  EXPECT_EQ(seenAt[1], 16.0f);
  EXPECT_EQ(ball->i_x, 16.0f);
  EXPECT_EQ(wall->i_x, 30.0f);
}

TEST_F(EventPairs, RollbackManagedPairsAreFoundWithoutTheTrees) {
  Object(0, OBJECT_DEF_FLAG_MANAGED);
  Object(1);
  AddCollisionEvent(0, 1);
  CInstance* a = Make(0, 0, 0);
  CInstance* b = Make(1, 5, 0);
  // The checks are switched on before the rollback start, and TearDown undoes both, so no managed
  // state reaches the next test.
  g_RollbackManagedChecks = true;
  SpatialIndex_RollbackStart();
  Run_CollisionEvents();
  EXPECT_EQ(Count(a, b), 1);
}

TEST_F(EventPairs, ThePairArrayGrowsPastItsFirstCapacity) {
  Object(0);
  Object(1);
  AddCollisionEvent(0, 1);
  for (int i = 0; i < 5; ++i) Make(0, 0, 0);
  for (int i = 0; i < 20; ++i) Make(1, 2, 2);
  Run_CollisionEvents();
  // Each of the 5 instances overlaps each of the 20, which makes 100 pairs. Instances of the same
  // object overlap as well but add none, as no event joins an object with itself here.
  EXPECT_EQ(CollisionEvents_PairCount(), 100);
  EXPECT_EQ(g_CollisionTrace.size(), 100u);
}

}  // namespace

// A query for all instances indexes everything until the room is reset.
TEST_F(CollisionFixture, ResettingTheRunningRoomClearsTheIndexAllFlag) {
  CObjectDef* object = nullptr;
  // The flag is set even with an empty object table, so no objects are needed.
  EXPECT_EQ(SpatialIndex_PrepareObject(kTargetAll, &object), 1);
  EXPECT_TRUE(SpatialIndex_IndexAll());
  // This is the running room, and it holds no instances that the fixture would still have to
  // delete after the reset.
  m_room->Reset();
  EXPECT_FALSE(SpatialIndex_IndexAll());
}
