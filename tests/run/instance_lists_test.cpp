// The instance lists as scripts see them: positions over the running room's
// lists and the objects' lists, the deferred sets, and instances that are freed
// while still listed. The last test reads them through a running game.
#include <climits>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "value/instance_fixture.h"

namespace {

class InstanceLists : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    AddFamily();
  }
  // The active list read by rising positions, as letters by id (100001 = a).
  static std::string ActiveByPosition() {
    std::string out;
    for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) out += Letter(instance);
    return out;
  }
  static std::string ObjectByPosition(int32_t object) {
    std::string out;
    for (int32_t i = 0; CInstance* instance = Object_GetInstance(object, i); ++i) out += Letter(instance);
    return out;
  }
  static char Letter(const CInstance* instance) { return char('a' + instance->i_id - 100001); }
};

TEST_F(InstanceLists, PositionsFollowEveryChangeOfTheLists) {
  std::vector<CInstance*> made;
  for (int32_t object : {0, 1, 2, 0}) made.push_back(Make(object));  // a b c d
  for (CInstance* i : made) InRoom(i);
  EXPECT_EQ(ActiveByPosition(), "abcd");
  // A walk that the list changes under: each answer is the list as it is now.
  struct Step {
    const char* what;
    std::function<void()> change;
    int32_t position;
    char expected;  // 0: past the end
  };
  for (const Step& s : std::vector<Step>{
           {"walk to c", [] {}, 2, 'c'},
           {"b unlinked: c moves up", [&] { m_room.active.Unlink(made[1]); }, 1, 'c'},
           {"b back in front", [&] { m_room.active.Prepend(made[1]); }, 0, 'b'},
           {"then a", [] {}, 1, 'a'},
           {"d is last", [] {}, 3, 'd'},
           {"past the end", [] {}, 4, 0},
           {"e appended", [&] { InRoom(Make(2)); }, 4, 'e'},
           {"backwards", [] {}, 0, 'b'},
           {"negative", [] {}, -1, 0},
       }) {
    s.change();
    CInstance* got = Room_GetActiveInstance(s.position);
    EXPECT_EQ(got != nullptr ? Letter(got) : 0, s.expected) << s.what;
  }
  // The object's lists cover its descendants, and follow their changes too.
  EXPECT_EQ(ObjectByPosition(0), "abd");
  EXPECT_EQ(ObjectByPosition(1), "b");
  EXPECT_EQ(Object_GetInstance(0, 1)->i_id, 100002);
  Object_Get(1)->RemoveInstance(made[1]);
  EXPECT_EQ(Object_GetInstance(0, 1)->i_id, 100004);
  EXPECT_EQ(Object_GetInstance(7, 0), nullptr);  // no such object
  // Without a running room nothing is listed.
  g_RunRoom = nullptr;
  EXPECT_EQ(Room_GetActiveInstance(0), nullptr);
  EXPECT_EQ(Room_GetDeactivatedInstance(0), nullptr);
}

TEST_F(InstanceLists, DeferredSetsKeepOrderAndHoldEachInstanceOnce) {
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  CInstance* c = Make(0);
  for (CInstance* i : {a, b, c, a, b}) ActivationChangeSet_Add(i);
  for (CInstance* i : {c, a, c}) Run_AddChangedObjectInstance(i);
  EXPECT_EQ(ActivationChangeSet_Count(), 3);
  EXPECT_TRUE(ActivationChangeSet_Contains(b));
  EXPECT_EQ(Run_GetChangedObjectInstance(0), c);
  EXPECT_EQ(Run_GetChangedObjectInstance(1), a);
  EXPECT_EQ(Run_GetChangedObjectInstance(2), nullptr);
  // A freed instance leaves them; the others keep their order.
  Delete(a);
  EXPECT_EQ(ActivationChangeSet_Count(), 2);
  EXPECT_EQ(ActivationChangeSet_At(0), b);
  EXPECT_EQ(ActivationChangeSet_At(1), c);
  EXPECT_EQ(Run_GetChangedObjectInstance(0), c);
  EXPECT_EQ(Run_GetChangedObjectInstance(1), nullptr);
  ActivationChangeSet_Clear();
  EXPECT_EQ(ActivationChangeSet_Count(), 0);
  EXPECT_FALSE(ActivationChangeSet_Contains(b));
}

TEST_F(InstanceLists, AnInstanceFreedWhileListedLeavesTheRunningRoom) {
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  CInstance* c = Make(0);
  CInstance* d = Make(0, 0, 0, -1, false);
  for (CInstance* i : {a, b, c}) InRoom(i);
  InDeactivatedList(d);
  EXPECT_EQ(ActiveByPosition(), "abc");
  Delete(b);  // freed from outside the room's own removal
  EXPECT_EQ(ActiveByPosition(), "ac");
  EXPECT_EQ(m_room.instanceCount, 2);
  Delete(a);
  EXPECT_EQ(ActiveByPosition(), "c");
  Delete(d);  // the only entry of the deactivated list
  EXPECT_EQ(m_room.deactivated.head, nullptr);
  EXPECT_EQ(m_room.deactivated.count, 0);
}

TEST_F(InstanceLists, PendingInstancesAreFoundAndThenFiled) {
  CInstance* listed = Make(0);
  InRoom(listed);
  CInstance* made = Make(1, 0, 0, -1, false);  // made this pass, not filed yet
  Run_AddPendingInstance(made);
  Run_AddPendingInstance(made);
  EXPECT_EQ(Run_GetPendingInstance(0), made);
  EXPECT_EQ(Run_GetPendingInstance(1), nullptr);
  EXPECT_EQ(ObjectByPosition(0), "a");
  // A lookup by object prefers the pending instance (it was made last).
  EXPECT_EQ(Instance_Resolve(0), made);
  Run_FilePendingInstances();
  EXPECT_EQ(Run_GetPendingInstance(0), nullptr);
  EXPECT_EQ(ActiveByPosition(), "ab");
  EXPECT_EQ(ObjectByPosition(0), "ab");
  EXPECT_EQ(ObjectByPosition(1), "b");
  // An instance already filed is not filed twice.
  Run_AddPendingInstance(listed);
  Run_FilePendingInstances();
  EXPECT_EQ(ActiveByPosition(), "ab");
  EXPECT_EQ(ObjectByPosition(0), "ab");
  // Without a running room the set is kept for the room to come.
  CInstance* later = Make(2, 0, 0, -1, false);
  Run_AddPendingInstance(later);
  g_RunRoom = nullptr;
  Run_FilePendingInstances();
  EXPECT_EQ(Run_GetPendingInstance(0), later);
}

// Through a running game: script-side access sees the room's instances, and a
// deactivation is applied at the end of the pass with its set emptied.
using runtest::RunTrace;

TEST_F(RunTrace, ScriptAccessSeesTheRunningRoomsInstances) {
  Start(runtest::DefaultGame());  // room0: obj_a 100001, obj_a 100002, obj_p 100003
  const int32_t mark = Variable_GetOrAddId("lists_mark");
  std::vector<int32_t> seen;
  On("a.step", [&](CInstance* self) {
    if (self->i_id != 100001) return;
    for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) seen.push_back(instance->i_id);
    RValue seven;
    RValue_SetReal(&seven, 7);
    Variable_SetValueById(runtest::OBJ_A, mark, INT_MIN, &seven);
    EXPECT_EQ(Instance_Resolve(runtest::OBJ_P)->i_id, 100003);
    CInstance_Find(100002)->Deactivate();
    CInstance_Find(100002)->Deactivate();
    EXPECT_EQ(ActivationChangeSet_Count(), 1);
  });
  Run_Frame();
  EXPECT_EQ(seen, (std::vector<int32_t>{100001, 100002, 100003}));
  for (int32_t id : {100001, 100002}) {
    RValue* slot = CInstance_Find(id)->FindSlot(mark);
    ASSERT_NE(slot, nullptr) << id;
    EXPECT_EQ(slot->real, 7.0) << id;
  }
  EXPECT_EQ(ActivationChangeSet_Count(), 0) << "applied and emptied";
  EXPECT_EQ(Room_GetDeactivatedInstance(0)->i_id, 100002);
  EXPECT_EQ(Room_GetActiveInstance(1)->i_id, 100003);
  EXPECT_EQ(Object_GetInstance(runtest::OBJ_A, 1), nullptr);
}

}  // namespace
