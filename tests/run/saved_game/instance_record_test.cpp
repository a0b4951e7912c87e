// One instance's saved-game record read back into an instance made as the
// snapshot reader makes one: the object it names (known or not), the path and
// time-line indices as stored, every used variable slot, the 1/0 fields by the
// script truth rule, and the object lists joined only when asked.
#include <cstring>
#include <memory>

#include "run/saved_game/saved_game_fixture.h"
#include "runtime/data/buffer.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/value/object_def.h"

using namespace savetest;
using script_test::Real;

namespace {

// Byte offsets of fields in a record written with alignment 1.
constexpr size_t kPersistentAt = 30 * 4, kVisibleAt = 31 * 4, kObjectAt = 2 * 4, kPathFlagAt = 44 * 4;
constexpr size_t kPathIndexAt = 45 * 4, kTimelineIndexAt = 54 * 4;

class InstanceRecord : public SavedGameRun {
 protected:
  static std::vector<uint8_t> RecordOf(CInstance* inst) {
    std::unique_ptr<IBuffer> b(Buffer_NewObject(1, BUFFER_GROW, 1));
    SaveWriter out(b.get());
    inst->WriteToBuffer(out);
    EXPECT_TRUE(out.ok());
    return {b->data, b->data + b->position};
  }
  static void Patch(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }
  // The record read into a new instance (0, 0, id 0, the internal object, in no
  // list), as the snapshot reader makes one.
  static std::unique_ptr<CInstance> Read(const std::vector<uint8_t>& bytes, bool addToObjectLists, bool* ok) {
    std::unique_ptr<IBuffer> b(Buffer_NewObject(int32_t(bytes.size()), BUFFER_FIXED, 1));
    std::memcpy(b->data, bytes.data(), bytes.size());
    SaveReader in(b.get());
    std::unique_ptr<CInstance> inst(new CInstance(0, 0, 0, g_ObjectInternalIndex, false));
    *ok = inst->ReadFromBuffer(in, addToObjectLists);
    return inst;
  }
  static bool Listed(const CInstance* inst, int32_t object) {
    const CObjectDef* def = Object_Get(object);
    return def != nullptr && def->m_ownInstances.firstNode.count(const_cast<CInstance*>(inst)) != 0;
  }
};

TEST_F(InstanceRecord, AnInstanceComesBackWholeAndJoinsItsListsOnlyWhenAsked) {
  CInstance* source = CInstance_Find(100001);
  ASSERT_NE(source, nullptr);
  source->i_x = 12.5f;
  source->SetAlarm(2, 9);
  SetVar(source, "hp", Real(4));
  const std::vector<uint8_t> bytes = RecordOf(source);
  // The layer flag is the reading instance's own, not the record's.
  const uint32_t flags = source->i_flags;
  source->i_flags &= ~INSTANCE_FLAG_ON_LAYER;
  const std::string expected = InstanceText(source);
  source->i_flags = flags;
  for (const bool listed : {true, false}) {
    bool ok = false;
    std::unique_ptr<CInstance> copy = Read(bytes, listed, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(InstanceText(copy.get()), expected);
    EXPECT_EQ(copy->i_object, Object_Get(source->i_objindex));
    EXPECT_EQ(Listed(copy.get(), source->i_objindex), listed);
  }
  // A deactivated instance stays out of its object's lists whatever is asked.
  source->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  const std::vector<uint8_t> deactivated = RecordOf(source);
  source->i_flags &= ~INSTANCE_FLAG_DEACTIVATED;
  bool ok = false;
  std::unique_ptr<CInstance> copy = Read(deactivated, true, &ok);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(Listed(copy.get(), source->i_objindex));
}

// What this run does not have is read as the record holds it: an unknown object
// leaves the instance unbound, paths and time lines keep their indices.
TEST_F(InstanceRecord, IndicesThisRunDoesNotHaveAreKept) {
  CInstance* source = CInstance_Find(100001);
  source->PathTimeline();
  std::vector<uint8_t> bytes = RecordOf(source);
  Patch(bytes, kObjectAt, 999);
  Patch(bytes, kPathIndexAt, 77);
  Patch(bytes, kTimelineIndexAt, 55);
  bool ok = false;
  std::unique_ptr<CInstance> copy = Read(bytes, true, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(copy->i_objindex, 999);
  EXPECT_EQ(copy->i_object, nullptr);
  ASSERT_NE(copy->i_pathtimeline, nullptr);
  EXPECT_EQ(copy->i_pathtimeline->pathIndex, 77);
  EXPECT_EQ(copy->i_pathtimeline->timelineIndex, 55);
}

// The 1/0 fields read as a script reads a number as a truth: above one half.
TEST_F(InstanceRecord, FlagFieldsFollowTheScriptTruthRule) {
  CInstance* source = CInstance_Find(100001);
  const struct {
    int32_t stored;
    bool set;
  } cases[] = {{1, true}, {2, true}, {0, false}, {-1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<uint8_t> bytes = RecordOf(source);
    Patch(bytes, kPersistentAt, c.stored);
    Patch(bytes, kVisibleAt, c.stored);
    bool ok = false;
    std::unique_ptr<CInstance> copy = Read(bytes, false, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ((copy->i_flags & INSTANCE_FLAG_PERSISTENT) != 0, c.set);
    EXPECT_EQ((copy->i_flags & INSTANCE_FLAG_VISIBLE) != 0, c.set);
  }
  // No path record unless the flag is true: -1 says none (and no fields follow).
  source->PathTimeline();
  std::vector<uint8_t> bytes = RecordOf(source);
  bytes.erase(bytes.begin() + kPathFlagAt + 4, bytes.begin() + kPathFlagAt + 4 + 13 * 4);
  Patch(bytes, kPathFlagAt, -1);
  bool ok = false;
  std::unique_ptr<CInstance> copy = Read(bytes, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(copy->i_pathtimeline, nullptr);
}

// Every used slot is written, an unset one too, and read back into a slot of the
// same id, whether or not this run has a name for it.
TEST_F(InstanceRecord, EveryUsedVariableSlotGoesAndComesBack) {
  CInstance* source = CInstance_Find(100001);
  SetVar(source, "hp", Real(3));
  RValue* unset = source->FindOrAllocSlot(VarId("tag"));
  ASSERT_NE(unset, nullptr);
  ASSERT_TRUE(RValue_IsUnset(unset));
  const int32_t unnamed = kVariableIdScriptBase + Variable_GetNameCount() + 40;
  RValue_SetReal(source->FindOrAllocSlot(unnamed), 8);
  const std::vector<uint8_t> bytes = RecordOf(source);
  bool ok = false;
  std::unique_ptr<CInstance> copy = Read(bytes, false, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(copy->m_variables, nullptr);
  EXPECT_EQ(copy->m_variables->used, source->m_variables->used);
  const RValue* hp = copy->FindSlot(VarId("hp"));
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(RValue_ToReal(hp), 3);
  const RValue* tag = copy->FindSlot(VarId("tag"));
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(RValue_IsUnset(tag));
  const RValue* kept = copy->FindSlot(unnamed);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(RValue_ToReal(kept), 8);
}

// A record that ends too soon changes nothing in the instance it was read into.
TEST_F(InstanceRecord, AShortRecordChangesNothing) {
  std::vector<uint8_t> bytes = RecordOf(CInstance_Find(100001));
  bytes.resize(bytes.size() - 6);
  bool ok = true;
  std::unique_ptr<CInstance> copy = Read(bytes, true, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(copy->i_id, 0);
  EXPECT_EQ(copy->i_objindex, g_ObjectInternalIndex);
  EXPECT_FALSE(Listed(copy.get(), runtest::OBJ_A));
}

}  // namespace
