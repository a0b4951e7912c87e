// CInstance: construction, object binding and change, copy, activation, alarms,
// teardown, the instance table, geometry, collision tests, motion and paths, and
// the gather list.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "instance_fixture.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/run/spatial_index.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/sprite_sequences.h"
#include "runtime/sequence/track_keys.h"
#include "support/sprite_frames_track.h"
#include "runtime/platform/thread.h"
#include "runtime/value/gather_list.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"
#include "runtime/value/instance_geometry.h"
#include "runtime/world/path.h"
#include "support/raised_error.h"

namespace {

// Base of most tests here. It adds only the physics set-up to InstanceFixture, so tables, lists,
// the running room and the options are fresh for each test, and an instance from Make is deleted
// in TearDown unless the test takes it out itself.
class Instances : public InstanceFixture {
 protected:
  // Object 0, drawn with sprite 0 (16 x 16), with a physics body of `shape` over
  // the given x, y pairs; linked.
  CObjectDef* AddPhysicsObject(int32_t shape, const std::vector<float>& vertices) {
    AddSprite(0, 16, 16);
    CObjectDef* body = AddObject(0);
    body->m_usesPhysics = true;
    body->m_spriteIndex = 0;
    body->m_shape = shape;
    // The vertices are copied into a malloc block that the object points to, so callers may pass a
    // temporary list.
    body->m_physicsVertices = static_cast<float*>(std::malloc(vertices.size() * sizeof(float)));
    std::memcpy(body->m_physicsVertices, vertices.data(), vertices.size() * sizeof(float));
    // The count is in points, not floats: six floats give 3, and {0, 0} gives 1, which is what the
    // refused circle below relies on.
    body->m_vertexCount = int32_t(vertices.size() / 2);
    Resolve();
    return body;
  }
};

// An image index a script made NaN or infinite picks a frame through the
// saturating conversion: a new sprite and the precise tests take it as it is.
TEST_F(Instances, NonFiniteImageIndicesPickFramesWithoutFault) {
  CSprite* sprite = AddSprite(3, 16, 16);
  sprite->collisionKind = SPRITE_COLLISION_PRECISE;
  AddObject(0);
  CInstance* instance = Make(0);
  for (const float index : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
    SCOPED_TRACE(index);
    // Dropping the sprite first makes the later SetSpriteIndex(3) a real change in each round,
    // with the non-finite image index already in place when the new sprite is taken.
    instance->SetSpriteIndex(-1);
    instance->i_imageindex = index;
    instance->SetSpriteIndex(3);
    // Written again so that the collision tests see the non-finite value whatever the sprite
    // change did to it. The field is set directly, so the box is then marked out of date by hand.
    instance->i_imageindex = index;
    instance->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    EXPECT_TRUE(instance->CollisionPoint(4, 4, true));  // no mask: the box is solid
    EXPECT_TRUE(instance->CollisionRectangle(2, 2, 6, 6, true));
  }
}

// A sprite whose frames come from its sequence: an image index puts the
// instance's sequence position at that frame's place in the frames track.
TEST_F(Instances, AnImageIndexOfASequenceSpriteSetsItsSequencePosition) {
  SpriteSequences_Install();
  CSequence sequence;
  // Each key is start, length and frame: frame 0 covers 0 to 4 and frame 1 covers 4 to 10. The
  // whole part of an image index picks the key and the fraction goes that far into it, so 1.5
  // gives 4 + 0.5 x 6 = 7 and 0.25 gives 0.25 x 4 = 1.
  sequence.tracks.push_back(testsupport::SpriteFramesTrack({{0.0f, 4.0f, 0}, {4.0f, 6.0f, 1}}));
  AddObject(0);
  CSprite* sprite = AddSprite(3, 16, 16);
  sprite->sequence = &sequence;
  CInstance* instance = Make(0);
  instance->SetSpriteIndex(3);
  const struct {
    float index, position;
  } cases[] = {{1.5f, 7.0f}, {0.25f, 1.0f}, {2.25f, 1.0f}};  // 2.25 wraps to 0.25
  for (const auto& c : cases) {
    instance->SetImageIndexRaw(c.index);
    EXPECT_FLOAT_EQ(instance->i_sequencepos, c.position) << c.index;
    // Only the sequence position wraps. The image index keeps the value it was given, so 2.25
    // stays 2.25.
    EXPECT_FLOAT_EQ(instance->i_imageindex, c.index);
  }
  // The sequence is a local while the sprite lives in the fixture until after the test, so the
  // pointer is taken out before the sequence goes away.
  sprite->sequence = nullptr;
}

// An unbound instance still reports object index 0, the same as one bound to object 0, so the null
// i_object is what tells the two apart.
TEST_F(Instances, UnknownObjectIndexLeavesTheInstanceUnbound) {
  CInstance* a = Make(-1, 3, 4);
  EXPECT_EQ(a->i_objindex, 0);
  EXPECT_EQ(a->i_object, nullptr);
  EXPECT_EQ(a->m_objectKind, OBJECT_KIND_INSTANCE);
  // The created flag comes from Make; the constructor itself leaves just the drawn-by-sequence
  // flag. The box is therefore not marked out of date, which the collision tests have to make up
  // for.
  EXPECT_EQ(a->i_flags, uint32_t(INSTANCE_FLAG_DRAWN_BY_SEQUENCE | INSTANCE_FLAG_CREATED));
  // Sprite 0 is the default without an object. The geometry tests lean on this: they put their
  // sprite at index 0 and call Make(-1).
  EXPECT_EQ(a->i_spriteindex, 0);
  EXPECT_EQ(a->i_maskindex, -1);
  EXPECT_EQ(a->i_xstart, 3.0f);
  EXPECT_EQ(a->i_yprevious, 4.0f);
  EXPECT_EQ(a->i_gravitydir, 270.0f);
  EXPECT_EQ(a->i_mousestate, 2);
  EXPECT_EQ(a->i_imageblend, 0xFFFFFFu);
  EXPECT_STREQ(a->m_prototype->m_className, "[[Instance]]");
  // A static struct of its own: on the base struct prototype, as every static struct.
  EXPECT_EQ(a->m_prototype->m_prototype, Struct_CreateBasePrototype());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(a->GetAlarm(i), -1);
}

// At a game's end the objects go before the last collection, which may free an
// instance a value still held: the instance must not reach back into them.
TEST_F(Instances, AnInstanceThatOutlivesItsObjectsLeavesThemAlone) {
  AddFamily();
  CInstance* child = Make(1, 0, 0);
  ASSERT_EQ(child->i_object, Object_Get(1));
  // The objects go while the instance is still alive and bound, so deleting them has to clear its
  // i_object. Otherwise its destructor would follow a dangling pointer to leave the object's
  // lists.
  Object_DeleteAll();
  EXPECT_EQ(child->i_object, nullptr);
  m_room.UnlinkInstance(child);
  // TearDown deletes what m_instances still holds, so the entry must go before the delete below or
  // the instance would be freed twice.
  m_instances.erase(std::find(m_instances.begin(), m_instances.end(), child));
  delete child;  // under the address checker, a read of a deleted object fails here
  // Puts a table back for TearDown, which calls Object_DeleteAll once more.
  Object_CreateTable();
}

// An instance takes its defaults from the object when it is constructed, so the object's fields
// are filled in before Make. Resolve also has to come first, because the parent link is what
// brings the instance into the parent's list of descendants.
TEST_F(Instances, BindingCopiesTheObjectDefaultsAndJoinsItsLists) {
  CObjectDef* base = AddObject(0);
  CObjectDef* wall = AddObject(1, 0,
                               OBJECT_DEF_FLAG_SOLID | OBJECT_DEF_FLAG_PERSISTENT | OBJECT_DEF_FLAG_MANAGED);
  wall->m_depth = 7;
  wall->m_maskIndex = 2;
  wall->m_spriteIndex = 5;
  Resolve();
  CInstance* a = Make(1, 10, 20);
  EXPECT_EQ(a->i_object, wall);
  EXPECT_EQ(a->i_depth, 7.0f);
  EXPECT_EQ(a->i_maskindex, 2);
  EXPECT_EQ(a->i_spriteindex, 5);
  const uint32_t expected = INSTANCE_FLAG_SOLID | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_BBOX_DIRTY;
  EXPECT_EQ(a->i_flags & expected, expected);
  // The flags passed to AddObject replace its default of visible, so an object that does not name
  // that flag gives an instance that is not visible.
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_VISIBLE, 0u);
  EXPECT_EQ(wall->m_ownInstances.count, 1);
  EXPECT_EQ(base->m_ownInstances.count, 0);
  EXPECT_EQ(base->m_allInstances.count, 1);  // the parent's list holds descendants
  // A solid instance is queued for a spatial refresh.
  EXPECT_NE(a->i_spatialnode.list, nullptr);

  // Deletion has to undo each registration made by binding: the object's own list, the parent's
  // list, the instance table and the queue for the spatial refresh. An entry left in one of them
  // would point at freed memory.
  Delete(a);
  EXPECT_EQ(wall->m_ownInstances.count, 0);
  EXPECT_EQ(base->m_allInstances.count, 0);
  // 100001 is the first id that Make hands out.
  EXPECT_EQ(CInstance_Find(100001), nullptr);
  EXPECT_EQ(SpatialIndex_ListCount(SpatialIndex_UpdateQueueHead()), 0);
}

// The four cases share one instance, so a write that strayed past the array or wrapped round would
// show in the last check: alarm 0 must still hold its 5 after 3 was written to index 12.
TEST_F(Instances, AlarmsOutsideTheTwelveReadMinusOneAndIgnoreWrites) {
  CInstance* a = Make(-1);
  struct Case {
    int32_t index;
    int32_t set, expected;
  } cases[] = {{0, 5, 5}, {11, 9, 9}, {12, 3, -1}, {-1, 3, -1}};
  for (const Case& c : cases) {
    a->SetAlarm(c.index, c.set);
    EXPECT_EQ(a->GetAlarm(c.index), c.expected) << c.index;
  }
  EXPECT_EQ(a->i_timer[0], 5);  // 12 did not wrap onto alarm 0
}

TEST_F(Instances, DeactivatingTwiceRecordsOnceAndRaisesTheMarkersOnce) {
  CInstance* a = Make(-1);
  a->Deactivate();
  EXPECT_TRUE(g_InstanceListsChanged[0] && g_InstanceListsChanged[1]);
  EXPECT_EQ(ActivationChangeSet_Count(), 1);
  // The markers are lowered by hand, since they would otherwise still be up from the first call
  // and hide whether the second one raises them.
  g_InstanceListsChanged[0] = g_InstanceListsChanged[1] = false;
  a->Deactivate();
  EXPECT_EQ(ActivationChangeSet_Count(), 1);
  EXPECT_FALSE(g_InstanceListsChanged[0] || g_InstanceListsChanged[1]);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_DEACTIVATED, 0u);

  // An instance already in the room's deactivated list is recorded on activation.
  CInstance* b = Make(-1);
  // Set up by hand as an instance whose deactivation has already been carried out. Deactivating it
  // again changes nothing and records nothing, but activating it means a move out of that list, so
  // it must be recorded.
  b->i_flags |= INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;
  b->Deactivate();
  EXPECT_FALSE(ActivationChangeSet_Contains(b));
  b->Activate();
  EXPECT_TRUE(ActivationChangeSet_Contains(b));
  EXPECT_EQ(b->i_flags & INSTANCE_FLAG_DEACTIVATED, 0u);
  // The layer form changes the flag without recording.
  CInstance* c = Make(-1);
  c->SetDeactivated(true);
  EXPECT_FALSE(ActivationChangeSet_Contains(c));
  EXPECT_NE(c->i_flags & INSTANCE_FLAG_DEACTIVATED, 0u);
}

TEST_F(Instances, CopyTakesTheSourceStateIdAndFlags) {
  AddObject(3);
  Resolve();
  CInstance* source = Make(3, 40, 50);
  source->SetAlarm(2, 9);
  source->i_imagescalex = 2;
  source->i_flags |= INSTANCE_FLAG_IN_SEQUENCE;
  // Going through PathTimeline() first makes sure the block exists before the next line uses the
  // i_pathtimeline pointer directly.
  source->PathTimeline()->pathIndex = 4;
  source->i_pathtimeline->pathPosition = 0.5f;
  const int32_t var = Variable_GetOrAddId("copy_test_score");
  RValue_SetReal(source->FindOrAllocSlot(var), 12);

  CInstance* copy = Make(-1, 0, 0);
  const RValue* kept = nullptr;
  copy->CopyFrom(source, true);
  // The copy takes even the id, so for a moment two instances answer to the same one. Code that
  // calls CopyFrom must put the right id back, as this test does further down.
  EXPECT_EQ(copy->i_id, source->i_id);
  EXPECT_EQ(copy->i_flags, source->i_flags);
  EXPECT_NE(copy->i_flags & INSTANCE_FLAG_CREATED, 0u);
  EXPECT_EQ(copy->i_x, 40.0f);
  EXPECT_EQ(copy->i_imagescalex, 2.0f);
  EXPECT_EQ(copy->GetAlarm(2), 9);
  EXPECT_EQ(copy->i_object, source->i_object);
  ASSERT_NE(copy->i_pathtimeline, nullptr);
  EXPECT_EQ(copy->i_pathtimeline->pathIndex, 4);
  // The path state is duplicated, not shared: with one block between them, moving the copy along
  // its path would move the source too, and both would own the same memory.
  EXPECT_NE(copy->i_pathtimeline, source->i_pathtimeline);
  kept = copy->FindSlot(var);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->real, 12.0);
  // The copy was made unbound, so the second entry shows that CopyFrom also enters it in the list
  // of its new object.
  EXPECT_EQ(source->i_object->m_ownInstances.count, 2);
  // Make filed the copy under 100002, so its id now differs from the one it has in the table. Its
  // removal at the end depends on the behaviour checked by
  // AnInstanceFiledUnderAnOldIdLeavesTheTable.
  copy->i_id = 100999;  // callers restore their own id

  // A source without variables leaves the copy's own map alone.
  CInstance* bare = Make(-1);
  CInstance* target = Make(-1);
  RValue_SetReal(target->FindOrAllocSlot(var), 1);
  // An empty source must not wipe the target: the variable set to 1 just before has to survive the
  // copy.
  target->CopyFrom(bare, false);
  ASSERT_NE(target->FindSlot(var), nullptr);
  EXPECT_EQ(target->FindSlot(var)->real, 1.0);
}

// Changing the object updates the binding at once but leaves the instance in its old object's
// lists until RelinkObjectLists. The previous object must therefore stay the first one: after 0 to
// 1 to 2 the instance is still listed under 0, and taking it out of 1 would leave a stale entry in
// 0.
TEST_F(Instances, ObjectChangeKeepsTheFirstPreviousObjectUntilRelinked) {
  CObjectDef* a = AddObject(0);
  CObjectDef* b = AddObject(1);
  CObjectDef* c = AddObject(2);
  Resolve();
  CInstance* i = Make(0);
  i->ChangeObject(1);
  i->ChangeObject(2);
  EXPECT_EQ(i->i_previousobject, a);
  EXPECT_EQ(i->i_object, c);
  EXPECT_EQ(i->i_objindex, 2);
  EXPECT_NE(i->i_flags & INSTANCE_FLAG_OBJECT_CHANGED, 0u);
  EXPECT_EQ(Run_GetChangedObjectInstance(0), i);
  EXPECT_EQ(Run_GetChangedObjectInstance(1), nullptr);  // listed once
  EXPECT_EQ(a->m_ownInstances.count, 1);  // lists move in the deferred pass
  // Moves the instance from object 0 straight to object 2. Object 1, passed through in between,
  // does not get it at any point, and clearing the previous object makes the next change start
  // afresh.
  i->RelinkObjectLists();
  EXPECT_EQ(a->m_ownInstances.count, 0);
  EXPECT_EQ(b->m_ownInstances.count, 0);
  EXPECT_EQ(c->m_ownInstances.count, 1);
  EXPECT_EQ(i->i_previousobject, nullptr);

  // Destroyed before the deferred pass: neither list keeps it.
  CInstance* j = Make(0);
  j->ChangeObject(1);
  // At this point the instance is bound to object 1 but still listed under object 0, and it waits
  // among the changed instances. The destructor has to clear all of these, not just the lists of
  // the current object.
  Delete(j);
  EXPECT_EQ(a->m_allInstances.count, 0);
  EXPECT_EQ(b->m_allInstances.count, 0);
  EXPECT_EQ(Run_GetChangedObjectInstance(1), nullptr);
}

TEST_F(Instances, DeleteAllEmptiesTheTable) {
  AddObject(0);
  Resolve();
  // Made with new and not with Make, so the fixture does not know them. Instance_DeleteAll deletes
  // them, and TearDown would delete them a second time if m_instances held them.
  for (int k = 0; k < 5; ++k) Instance_TableAdd(new CInstance(0, 0, 300000 + k, 0, true));
  EXPECT_EQ(Instance_TableCount(), 5);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 5);
  Instance_DeleteAll();
  EXPECT_EQ(Instance_TableCount(), 0);
  EXPECT_EQ(CInstance_Find(300002), nullptr);
  EXPECT_EQ(Object_Get(0)->m_ownInstances.count, 0);
}

TEST_F(Instances, AnInstanceFiledUnderAnOldIdLeavesTheTable) {
  CInstance* a = Make(-1, 0, 0, 100500);
  // The table entry stays under 100500 while the instance now says 100501. A removal that looked
  // only under the current id would miss the entry, and a later search for 100500 would return a
  // deleted instance.
  a->i_id = 100501;
  Delete(a);
  EXPECT_EQ(CInstance_Find(100500), nullptr);
}

// ---- Geometry -----------------------------------------------------------------------------

struct BoxCase {
  const char* name;
  // Whether the whole-pixel collision option is on. With it the right and bottom edges are the
  // last pixel covered (10 + 15 = 25 for a 16-pixel sprite at 10); without it they lie one past
  // that (26).
  bool whole;
  float x, y, xscale, yscale, angle;
  // The expected edges, in the order of i_bbox[0] to i_bbox[3].
  float left, top, right, bottom;
};

TEST_F(Instances, BoundingBoxes) {
  AddSprite(0, 16, 16);
  AddSprite(1, 16, 8, 8, 4);
  // All rows use sprite 0, whose origin is its top left corner. Scale -1 at x = 10 puts the far
  // edge at 10 - 16 = -6, so the edges are swapped to keep left below right. At 90 degrees the
  // turn is anticlockwise with y pointing down: corner (16, 0) goes to (0, -16) and (0, 16) goes
  // to (16, 0), which gives 0, -16, 16, 0.
  const BoxCase cases[] = {
      {"whole pixels", true, 10, 10, 1, 1, 0, 10, 10, 25, 25},
      {"exclusive floats", false, 10, 10, 1, 1, 0, 10, 10, 26, 26},
      {"negative x scale swaps", false, 10, 10, -1, 1, 0, -6, 10, 10, 26},
      {"scaled", false, 0, 0, 2, 0.5f, 0, 0, 0, 32, 8},
      {"right angle", false, 0, 0, 1, 1, 90, 0, -16, 16, 0},
  };
  for (const BoxCase& c : cases) {
    // The option is global and outlasts a row, so each row sets it one way or the other.
    WholePixels(c.whole);
    CInstance* a = Make(-1, c.x, c.y);
    a->i_imagescalex = c.xscale;
    a->i_imagescaley = c.yscale;
    a->i_imageangle = c.angle;
    a->ComputeBoundingBox(false);
    EXPECT_NEAR(a->i_bbox[0], c.left, 1e-4) << c.name;
    EXPECT_NEAR(a->i_bbox[1], c.top, 1e-4) << c.name;
    EXPECT_NEAR(a->i_bbox[2], c.right, 1e-4) << c.name;
    EXPECT_NEAR(a->i_bbox[3], c.bottom, 1e-4) << c.name;
    EXPECT_EQ(a->i_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u) << c.name;
  }
  // A nine-slice sprite turned under the whole-pixel option takes one more pixel
  // on the right and bottom of its layout box than the plain sprite (0, -16, 15, -1).
  CSprite* nine = AddSprite(2, 16, 16);
  auto* layout = new CNineSliceData;
  nine->SetNineSlice(layout);
  layout->SetInsets(4, 4, 4, 4);
  layout->enabled = true;
  WholePixels(true);
  CInstance* turned = Make(-1, 0, 0);
  turned->SetSpriteIndex(2);
  turned->i_imageangle = 90;
  turned->ComputeBoundingBox(false);
  EXPECT_EQ(turned->i_bbox[0], 0.0f);
  // The extra pixel is added before the turn. At 90 degrees the right edge of the layout becomes
  // the top of the box (-16 to -17) and its bottom edge becomes the right (15 to 16), so the left
  // and bottom of the result do not change.
  EXPECT_EQ(turned->i_bbox[1], -17.0f);
  EXPECT_EQ(turned->i_bbox[2], 16.0f);
  EXPECT_EQ(turned->i_bbox[3], -1.0f);
  WholePixels(false);

  // The origin shifts the box.
  CInstance* centred = Make(-1, 100, 100);
  centred->SetSpriteIndex(1);
  centred->ComputeBoundingBox(false);
  // The origin of sprite 1 is (8, 4), so the box starts at 100 - 8 = 92 and 100 - 4 = 96.
  EXPECT_EQ(centred->i_bbox[0], 92.0f);
  EXPECT_EQ(centred->i_bbox[1], 96.0f);
}

// Without a sprite the box shrinks to the instance's position, here (5, 6). Even so, a point test
// on exactly that position and a rectangle right round it must miss: having no sprite rules a
// collision out before the box counts.
TEST_F(Instances, NoSpriteGivesThePointBoxAndNoCollisions) {
  CInstance* a = Make(-1, 5, 6);
  a->i_spriteindex = -1;
  a->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
  a->ComputeBoundingBox(false);
  EXPECT_EQ(a->i_bbox[0], 5.0f);
  EXPECT_EQ(a->i_bbox[3], 6.0f);
  EXPECT_FALSE(a->CollisionPoint(5, 6, false));
  EXPECT_FALSE(a->CollisionRectangle(0, 0, 10, 10, false));
}

TEST_F(Instances, CollisionTests) {
  AddSprite(0, 16, 16);
  AddSprite(1, 16, 16, 0, 0, SPRITE_COLLISION_ROTATED);
  struct Case {
    const char* name;
    bool whole;
    // Receives two fresh unbound instances, both at (0, 0) with sprite 0. A row may change them
    // freely and returns the result to compare.
    std::function<bool(CInstance*, CInstance*)> test;
    bool expected;
  };
  // In float mode a box covers 0 up to but not including 16, so a neighbour at 16 only touches and
  // is no hit. With whole pixels it covers 0 to 15 inclusive, so a neighbour at 15 shares one
  // column and is hit. A rectangle starting at 15.8 overlaps by 0.2, which rounding removes.
  const Case cases[] = {
      {"touching boxes, floats", false, [](CInstance* a, CInstance* b) { b->SetPosition(16, 0); return a->CollisionInstance(b, true); }, false},
      {"touching boxes, whole pixels", true, [](CInstance* a, CInstance* b) { b->SetPosition(15, 0); return a->CollisionInstance(b, true); }, true},
      {"overlapping boxes", false, [](CInstance* a, CInstance* b) { b->SetPosition(8, 8); return a->CollisionInstance(b, true); }, true},
      {"self", false, [](CInstance* a, CInstance*) { return a->CollisionInstance(a, true); }, false},
      {"destroyed but kept is never hit", false, [](CInstance* a, CInstance* b) { b->SetPosition(8, 8); b->i_flags |= INSTANCE_FLAG_DESTROYED_KEPT; return a->CollisionInstance(b, true); }, false},
      {"point inside", false, [](CInstance* a, CInstance*) { return a->CollisionPoint(15.5f, 0, false); }, true},
      {"point on the right edge", false, [](CInstance* a, CInstance*) { return a->CollisionPoint(16, 0, false); }, false},
      {"marked instance", false, [](CInstance* a, CInstance*) { a->i_flags |= INSTANCE_FLAG_MARKED; return a->CollisionPoint(1, 1, false); }, false},
      {"rectangle overlap", false, [](CInstance* a, CInstance*) { return a->CollisionRectangle(10, 10, 30, 30, false); }, true},
      {"rectangle sliver rounds away", false, [](CInstance* a, CInstance*) { return a->CollisionRectangle(15.8f, 0, 30, 30, false); }, false},
      {"line crossing", false, [](CInstance* a, CInstance*) { return a->CollisionLine(-10, 8, 30, 8, false); }, true},
      {"line above", false, [](CInstance* a, CInstance*) { return a->CollisionLine(-10, -5, 30, -1, false); }, false},
      {"ellipse near a corner misses it", false, [](CInstance* a, CInstance*) { return a->CollisionEllipse(14, 14, 40, 40, false); }, false},
      {"ellipse overlap", false, [](CInstance* a, CInstance*) { return a->CollisionEllipse(4, 4, 12, 12, false); }, true},
      {"rotated-rectangle kinds overlapping by a sliver that rounds away", false, [](CInstance* a, CInstance* b) {
         // Both need the rotated kind for that test to be used between them. The boxes then
         // overlap from 15.8 to 16, again just 0.2 of a pixel.
         a->SetSpriteIndex(1);
         b->SetSpriteIndex(1);
         b->SetPosition(15.8f, 0);
         return a->CollisionInstance(b, true);
       }, false},
      {"rotated box: only the diamond inside its bounding box", false, [](CInstance* a, CInstance*) {
         a->SetSpriteIndex(1);
         a->SetImageAngle(45);
         // Turned by 45 degrees about its top left corner, the square has corners near (0, 0),
         // (11.3, -11.3), (22.6, 0) and (11.3, 11.3). Point (1, -10) lies within the bounding box
         // but outside that diamond, while (11, 0) is close to its centre.
         return !a->CollisionPoint(1, -10, false) && a->CollisionPoint(11, 0, false);
       }, true},
  };
  for (const Case& c : cases) {
    WholePixels(c.whole);
    // A new pair for each row, because rows leave moved positions and the marked or destroyed
    // flags behind.
    CInstance* a = Make(-1, 0, 0);
    CInstance* b = Make(-1, 0, 0);
    // Unbound instances start with a box that is not out of date.
    a->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    b->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    EXPECT_EQ(c.test(a, b), c.expected) << c.name;
  }
}

TEST_F(Instances, ScaleAndAngleSetters) {
  CInstance* a = Make(-1);
  // Both flags are cleared by hand so that each setter's effect shows. If setting the same angle
  // did any work, the simple-draw flag would come back, as scale 1 and angle 0 qualify for it.
  a->i_flags &= ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_SIMPLE_DRAW);
  a->SetImageAngle(0);  // unchanged: nothing happens
  EXPECT_EQ(a->i_flags & (INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_SIMPLE_DRAW), 0u);
  a->SetImageXScale(2);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  // The flag is worked out again from the current state and not just cleared once: with the scale
  // back at 1 the instance qualifies for simple drawing again.
  a->SetImageXScale(1);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
}

// These helpers work on plain values, so no fixture is needed. Touching counts as overlap here,
// unlike the float-mode instance test above, where boxes that only share an edge do not collide.
TEST(OrientedBoxes, SeparatingAxes) {
  OrientedBox square = OrientedBox_FromRect(0, 0, 10, 10);
  // A diamond centred at (15, 5) reaching x = 10 touches the square.
  OrientedBox diamond{{{15, 0}, {20, 5}, {15, 10}, {10, 5}}};
  // The same diamond moved one to the right, so its left corner is at 11 and leaves a gap of 1
  // from the square.
  OrientedBox far{{{16, 0}, {21, 5}, {16, 10}, {11, 5}}};
  EXPECT_TRUE(OrientedBox_Overlap(square, diamond));
  EXPECT_FALSE(OrientedBox_Overlap(square, far));
  EXPECT_TRUE(OrientedBox_ContainsPoint(diamond, 15, 5));
  // Within the diamond's bounding box but outside its sides: the distances from the centre add up
  // to 4 + 4 = 8, and the sides lie at 5.
  EXPECT_FALSE(OrientedBox_ContainsPoint(diamond, 11, 1));
  // The ellipse is given by centre and radii. Around x = 12 with radius 2 it reaches 10 and
  // touches the square; around 13 it reaches only 11.
  EXPECT_TRUE(OrientedBox_OverlapsEllipse(square, 12, 5, 2, 4));
  EXPECT_FALSE(OrientedBox_OverlapsEllipse(square, 13, 5, 2, 4));
  EXPECT_TRUE(OrientedBox_OverlapsLine(diamond, 0, 0, 20, 10));
  // The line's ranges in x (0 to 10) and y (-3 to 2) both meet those of the diamond, so an upright
  // box test would report a hit. Only a slanted axis separates them: x + y is at most 7 on the
  // line and at least 15 on the diamond.
  EXPECT_FALSE(OrientedBox_OverlapsLine(diamond, 0, 2, 10, -3));
}

TEST_F(Instances, PhysicsFixturesFromTheObjectShape) {
  // The second argument scales pixels to physics units: each length below is halved.
  CPhysicsWorld world(60, 0.5f);
  m_room.physicsWorld = &world;
  // Shape 2 is a polygon, here a triangle; shape 0, used further down, is a circle.
  CObjectDef* body = AddPhysicsObject(2, {0, 0, 10, 0, 10, 4});

  CInstance* a = Make(0);
  a->i_imagescalex = -1;  // mirrored: the vertices go in backwards to keep the winding
  a->BuildPhysicsFixture(&m_room);
  ASSERT_NE(a->i_physicsobject, nullptr);
  {
    const b2Fixture* f = a->i_physicsobject->Body()->GetFixtureList();
    ASSERT_EQ(f->GetShape()->GetType(), b2Shape::e_polygon);
    const auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    ASSERT_EQ(polygon->m_count, 3);
    std::vector<std::pair<float, float>> got;
    for (int i = 0; i < 3; ++i) got.emplace_back(polygon->m_vertices[i].x, polygon->m_vertices[i].y);
    // Sorted because Box2D may store the corners of a polygon in another order than they were
    // given. With x scale -1 and the factor 0.5, (10, 0) becomes (-5, 0) and (10, 4) becomes (-5,
    // 2).
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<float, float>>{{-5, 0}, {-5, 2}, {0, 0}}));
  }

  // Circles: two vertices (centre, then radius in x) and equal scales.
  body->m_shape = 0;
  // Only the count changes; the buffer still holds the triangle's floats, so the two-vertex circle
  // below reads centre (0, 0) and radius 10 from it.
  body->m_vertexCount = 1;
  EXPECT_EQ(RaisedErrorOf([&] { a->RebuildPhysics(&m_room); }), "Corrupt shape data for <undefined>\n");
  body->m_vertexCount = 2;
  // The x scale is still -1 from the mirrored polygon, so the two scales now differ and a circle
  // cannot be built from them.
  a->i_imagescaley = 2;
  EXPECT_EQ(RaisedErrorOf([&] { a->RebuildPhysics(&m_room); }),
            "Image scale for physics object using circle collision should not vary across axes: <undefined>\n");
  a->i_imagescalex = 2;
  a->RebuildPhysics(&m_room);
  const b2Shape* circle = a->i_physicsobject->Body()->GetFixtureList()->GetShape();
  EXPECT_EQ(circle->GetType(), b2Shape::e_circle);
  EXPECT_EQ(circle->m_radius, 10.0f);  // 10 x 0.5 x 2
  // The world is a local, while the instance and the room live on until TearDown. The body is
  // destroyed while its world still exists, and both pointers are cleared so that nothing reaches
  // into the world afterwards.
  CPhysicsObject::Destroy(a->i_physicsobject);
  a->i_physicsobject = nullptr;
  m_room.physicsWorld = nullptr;
}

// A shape the builder refuses (a runtime error) leaves no temporary fixture behind.
TEST_F(Instances, ARefusedPhysicsShapeLeavesNoFixture) {
  CPhysicsWorld world(60, 0.5f);
  m_room.physicsWorld = &world;
  AddPhysicsObject(0, {0, 0});  // a circle needs two vertices
  CInstance* a = Make(0);
  // A throwaway fixture shows where the id counter stands. Ids go up by one, so a temporary
  // fixture made by the failing build would get before + 1, and that id must not be found
  // afterwards.
  const int32_t before = CPhysicsFixture::Create()->id;
  CPhysicsFixture::Delete(before);
  EXPECT_EQ(RaisedErrorOf([&] { a->BuildPhysicsFixture(&m_room); }), "Corrupt shape data for <undefined>\n");
  EXPECT_EQ(CPhysicsFixture::Find(before + 1), nullptr);
  m_room.physicsWorld = nullptr;
}

// ---- Motion -------------------------------------------------------------------------------

struct MotionCase {
  const char* name;
  std::function<void(CInstance*)> act;
  // The state expected afterwards. Directions are in degrees, anticlockwise from the right, while
  // vspeed is positive downwards, so moving up has direction 90 and a negative vspeed.
  float direction, speed, hspeed, vspeed;
};

TEST_F(Instances, MotionSteps) {
  // Each setter keeps speed and direction in step with the two components. In the first row 45
  // degrees at speed 2 has both components; dropping hspeed leaves straight up, 90, and dropping
  // vspeed then leaves nothing to take a direction from, so 90 stays. In the last row 2 right plus
  // 2 up gives (2, -2), so 45 degrees at 2.83. Friction 2 on speed 1 stops at 0 and does not go to
  // -1.
  const MotionCase cases[] = {
      {"no components keep the direction", [](CInstance* a) { a->SetDirection(45); a->SetSpeed(2); a->SetHSpeed(0); a->SetVSpeed(0); }, 90, 0, 0, 0},
      {"right", [](CInstance* a) { a->SetHSpeed(3); }, 0, 3, 3, 0},
      {"left", [](CInstance* a) { a->SetHSpeed(-3); }, 180, 3, -3, 0},
      {"down right", [](CInstance* a) { a->SetHSpeed(1); a->SetVSpeed(1); }, 315, 1.4142135f, 1, 1},
      {"direction -90", [](CInstance* a) { a->SetDirection(-90); }, 270, 0, 0, 0},
      {"direction 720", [](CInstance* a) { a->SetDirection(720); }, 0, 0, 0, 0},
      {"up at 5 snaps hspeed", [](CInstance* a) { a->SetSpeed(5); a->SetDirection(90); }, 90, 5, 0, -5},
      {"friction never reverses", [](CInstance* a) { a->SetSpeed(1); a->i_friction = 2; a->ApplyFrictionAndGravity(); }, 0, 0, 0, 0},
      {"friction slows", [](CInstance* a) { a->SetSpeed(3); a->i_friction = 1; a->ApplyFrictionAndGravity(); }, 0, 2, 2, 0},
      {"gravity pulls down", [](CInstance* a) { a->i_gravity = 2; a->ApplyFrictionAndGravity(); }, 270, 2, 0, 2},
      {"motion add", [](CInstance* a) { a->SetHSpeed(2); a->AddMotion(90, 2); }, 45, 2.8284271f, 2, -2},
  };
  for (const MotionCase& c : cases) {
    CInstance* a = Make(-1);
    c.act(a);
    EXPECT_NEAR(a->i_direction, c.direction, 1e-4) << c.name;
    EXPECT_NEAR(a->i_speed, c.speed, 1e-5) << c.name;
    EXPECT_NEAR(a->i_hspeed, c.hspeed, 1e-5) << c.name;
    EXPECT_NEAR(a->i_vspeed, c.vspeed, 1e-5) << c.name;
  }
}

TEST_F(Instances, PositionOnlyMarksTheBoxWhenItMoves) {
  CInstance* a = Make(-1, 1, 2);
  a->i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
  // Writing the position it already has must not mark the box, or each such write would cost a new
  // bounding box.
  a->SetPosition(1, 2);
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
  a->SetPosition(1, 3);
  EXPECT_NE(a->i_flags & INSTANCE_FLAG_BBOX_DIRTY, 0u);
}

// Adds a path table holding one known path to the shared set-up. The base SetUp runs first and the
// base TearDown last, so the paths come and go while the rest is in place.
class Paths : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    Path_FreeAll();
    CPath* line = Path_Get(Path_Add());  // path 0: an open line of length 100
    // Left open, the path is just the 100 between its two points, so a speed of 4 moves the
    // position by 0.04 per step.
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(100, 0, 100);
  }
  void TearDown() override {
    Path_FreeAll();
    InstanceFixture::TearDown();
  }
};

TEST_F(Paths, EndActions) {
  struct Case {
    const char* name;
    // What happens at the end of the path: 0 stops, 1 restarts, 2 continues from where it ended
    // and 3 reverses.
    int32_t endAction;
    float speed, start;
    float position, x;
    int32_t pathIndex;
    // The result of StepPath: true whenever an end was reached, even if the path goes on. Only a
    // stop also sets the path index to -1.
    bool ended;
  } cases[] = {
      {"restart drops the overshoot", 1, 4, 0.98f, 0, 0, 0, true},
      {"stop at the end", 0, 4, 0.98f, 1, 100, -1, true},
      {"reverse", 3, 4, 0.98f, 1, 100, 0, true},
      {"continue shifts the origin", 2, 4, 0.98f, 0, 100, 0, true},
      {"in the middle", 0, 4, 0.5f, 0.54f, 54, 0, false},
      {"stop going backwards at the start", 0, -4, 0.02f, 0, 0, -1, true},
  };
  // From 0.98 a step of 0.04 would reach 1.02. A restart goes to 0 and not to 0.02; continuing
  // also puts the position at 0 but leaves x at 100, because the path now starts from there. From
  // 0.5 the step gives 0.54 and x = 54.
  for (const Case& c : cases) {
    CInstance* a = Make(-1, 0, 0);
    a->StartPath(0, false, c.endAction, c.speed, 1, 0);
    // Comes after StartPath, which sets the position itself: to the beginning, or to the end for a
    // negative speed.
    a->SetPathPosition(c.start);
    EXPECT_EQ(a->StepPath(), c.ended) << c.name;
    EXPECT_NEAR(a->i_pathtimeline->pathPosition, c.position, 1e-5) << c.name;
    EXPECT_NEAR(a->i_x, c.x, 1e-3) << c.name;
    EXPECT_EQ(a->i_pathtimeline->pathIndex, c.pathIndex) << c.name;
    EXPECT_EQ(a->i_speed, 0.0f) << c.name;  // the path leaves direction, not speed
  }
}

// A path at scale 0 draws nothing: moving along it reaches its end at once,
// and with no speed it stays where it is rather than taking a position that is
// not a number.
TEST_F(Paths, AtScaleZeroAMovingPathEndsAtOnce) {
  struct Case {
    const char* name;
    float speed;
    bool ended;
    float position;
    int32_t pathIndex;
  } cases[] = {
      {"forwards", 4, true, 1, -1},
      {"backwards", -4, true, 0, -1},
      {"standing", 0, false, 0.5f, 0},
  };
  for (const Case& c : cases) {
    CInstance* a = Make(-1, 5, 5);
    a->StartPath(0, true, 0, c.speed, 0, 0);
    // Starting halfway shows that one step is enough to reach either end, and that the standing
    // case does not move.
    a->SetPathPosition(0.5f);
    EXPECT_EQ(a->StepPath(), c.ended) << c.name;
    // Compared exactly: a position that is not a number is unequal to everything, so it would fail
    // here.
    EXPECT_EQ(a->i_pathtimeline->pathPosition, c.position) << c.name;
    EXPECT_EQ(a->i_pathtimeline->pathIndex, c.pathIndex) << c.name;
    EXPECT_EQ(a->i_x, 5.0f) << c.name;  // the path's points all sit on its origin
  }
}

TEST_F(Paths, StartRefusals) {
  CInstance* a = Make(-1, 5, 5);
  // The two refusals come before the first accepted start, so the index is still -1 from the
  // beginning and shows that neither of them took hold.
  a->StartPath(0, true, 0, 4, -1, 0);
  EXPECT_EQ(a->i_pathtimeline->pathIndex, -1);  // negative scale
  a->StartPath(7, true, 0, 4, 1, 0);
  EXPECT_EQ(a->i_pathtimeline->pathIndex, -1);  // no such path
  a->StartPath(0, true, 0, -4, 1, 0);
  EXPECT_EQ(a->i_pathtimeline->pathPosition, 1.0f);  // backwards starts at the end
  EXPECT_EQ(a->i_pathtimeline->pathOriginX, 5.0f);
  // Positions run from 0 to 1, and values outside are clamped: 3 becomes 1, and -2 below becomes 0
  // for the previous position.
  a->SetPathPosition(3);
  EXPECT_EQ(a->i_pathtimeline->pathPosition, 1.0f);
  a->SetPathPositionPrevious(-2);
  EXPECT_EQ(a->i_pathtimeline->pathPositionPrevious, 0.0f);
}

// ---- Gather list ----------------------------------------------------------------------------

TEST_F(Instances, GatherListHoldsEachInstanceOnceInAppendOrder) {
  CInstance* a = Make(-1);
  CInstance* b = Make(-1);
  CInstance* c = Make(-1);
  std::vector<CInstance*> drained;
  // The list is shared by the whole program, so it is emptied before anything is counted.
  GatherList_Clear();
  GatherList_Drain([&](CInstance* i) { drained.push_back(i); });
  EXPECT_TRUE(drained.empty());

  GatherList_Append(a);
  GatherList_Append(b);
  GatherList_Append(c);
  GatherList_Append(a);  // moves to the end
  EXPECT_EQ(GatherList_Count(), 3);
  GatherList_Drain([&](CInstance* i) { drained.push_back(i); });
  EXPECT_EQ(drained, (std::vector<CInstance*>{b, c, a}));
  EXPECT_EQ(GatherList_Count(), 0);
  // A node linked to itself is one that is in no list; draining must leave each instance so, ready
  // to be appended again.
  EXPECT_EQ(a->i_withnode.next, &a->i_withnode);

  GatherList_Append(b);
  GatherList_Append(c);
  GatherList_Clear();
  EXPECT_EQ(GatherList_Count(), 0);
  // The links live inside the instances, so resetting the count alone would not do: a node left
  // linked would still point at neighbours that may be deleted before it.
  for (CInstance* i : {b, c}) {
    EXPECT_EQ(i->i_withnode.next, &i->i_withnode);
    EXPECT_EQ(i->i_withnode.prev, &i->i_withnode);
    EXPECT_EQ(i->i_withnode.list, nullptr);
  }
}

}  // namespace
