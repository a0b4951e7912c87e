#include "runtime/rollback/glue/kw_session_listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/platform/random.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/state/rollback_serializer.h"
#include "runtime/run/room.h"
#include "runtime/script/error_context.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "script/script_test_support.h"
#include "support/raised_error.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

struct Saved {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> ids;
};

class RollbackListener : public InstanceFixture {
 protected:
  KwSessionListener& listener = *Rollback_Listener();

  void SetUp() override {
    InstanceFixture::SetUp();
    AddObject(0);
    AddObject(1);
    Resolve();
    g_Glue = GlueState();
    g_Glue.lastFrameInputs = {0xA1, 0xB2};
    m_savedRoomIndex = g_CurrentRoomIndex;
    g_CurrentRoomIndex = 0;
  }
  void TearDown() override {
    // Instances the listener made are the fixture's to delete, before the objects go.
    for (CInstance* i : Active()) {
      if (std::find(m_instances.begin(), m_instances.end(), i) == m_instances.end()) m_instances.push_back(i);
    }
    g_Glue = GlueState();
    g_CurrentRoomIndex = m_savedRoomIndex;
    InstanceFixture::TearDown();
  }

  CInstance* Managed(int32_t object, float x) {
    CInstance* i = Make(object, x, 0);
    i->i_flags |= INSTANCE_FLAG_MANAGED;
    InRoom(i);
    return i;
  }
  Saved Save() {
    uint8_t *bytes = nullptr, *ids = nullptr;
    int32_t length = 0, idsSize = 0;
    EXPECT_TRUE(listener.SaveGameState(&bytes, &length, &ids, &idsSize));
    Saved s{std::vector<uint8_t>(bytes, bytes + length), std::vector<uint8_t>(ids, ids + idsSize)};
    listener.FreeBuffer(bytes);
    listener.FreeBuffer(ids);
    return s;
  }
  bool Load(const Saved& s, bool withIds = true) {
    bool ok = false;
    error = RaisedErrorOf([&] {
      ok = listener.LoadGameState(s.bytes.data(), int32_t(s.bytes.size()), withIds ? s.ids.data() : nullptr,
                                  int32_t(s.ids.size()));
    });
    return ok;
  }
  // The runtime error the last load raised ("" for none).
  std::string error;
  std::vector<CInstance*> Active() {
    std::vector<CInstance*> out;
    for (CInstance* i = m_room.active.head; i != nullptr; i = i->i_roomnext) out.push_back(i);
    return out;
  }
  int32_t m_savedRoomIndex = 0;
};

TEST_F(RollbackListener, StateFramesTheRoomAndRestoresFrameInputsAndRandomStream) {
  g_Glue.currentFrame = 7;
  g_CurrentRoomIndex = 3;
  CInstance* a = Managed(0, 5);
  a->AddRealMember("hp", 4, 0);
  Random_SetSeed(1234);
  Saved s = Save();
  // u64 frame, s32 room first; the inputs and the 72-byte generator state last.
  uint64_t frame;
  int32_t room;
  memcpy(&frame, s.bytes.data(), 8);
  memcpy(&room, s.bytes.data() + 8, 4);
  EXPECT_EQ(frame, 7u);
  EXPECT_EQ(room, 3);
  ASSERT_GT(s.bytes.size(), 12u + 2 + 72);
  EXPECT_EQ(s.bytes[s.bytes.size() - 74], 0xA1);
  EXPECT_EQ(s.bytes[s.bytes.size() - 73], 0xB2);
  EXPECT_EQ(s.ids, (std::vector<uint8_t>{1, 0, 0, 0, uint8_t(a->i_id & 0xFF), uint8_t((a->i_id >> 8) & 0xFF),
                                         uint8_t((a->i_id >> 16) & 0xFF), 0}));
  const uint32_t next = Random_NextUInt32();

  g_Glue.currentFrame = 20;
  g_Glue.lastFrameInputs = {0, 0};
  a->AddRealMember("hp", 1, 0);
  a->i_x = 99;
  Random_NextUInt32();
  ASSERT_TRUE(Load(s)) << error;
  EXPECT_EQ(g_Glue.currentFrame, 7);
  EXPECT_EQ(g_Glue.lastFrameInputs, (std::vector<uint8_t>{0xA1, 0xB2}));
  EXPECT_EQ(Random_NextUInt32(), next);
  EXPECT_EQ(a->i_x, 5);
  EXPECT_EQ(a->GetOrAddMember("hp")->real, 4);
}

TEST_F(RollbackListener, LoadingMatchesLiveInstancesByIdAndUndoesWhatCameAfter) {
  g_Glue.currentFrame = 10;
  CInstance* a = Managed(0, 1);
  CInstance* b = Managed(1, 2);
  CInstance* plain = Make(0, 3);  // not managed: never touched
  InRoom(plain);
  CInstance* goneBefore = Managed(0, 4);  // destroyed at frame 8, before the save
  goneBefore->i_flags |= INSTANCE_FLAG_DESTROYED_KEPT;
  goneBefore->i_rollbackframe = 8;
  Saved s = Save();
  const int32_t idA = a->i_id, idB = b->i_id;

  CInstance* later = Managed(1, 5);  // made after the save
  b->i_flags |= INSTANCE_FLAG_DESTROYED_KEPT;  // destroyed after the save
  b->i_rollbackframe = 12;
  CInstance* bornAndGone = Managed(0, 6);
  bornAndGone->i_flags |= INSTANCE_FLAG_DESTROYED_KEPT;
  bornAndGone->i_rollbackframe = 11;
  plain->i_x = 30;
  ASSERT_TRUE(Load(s)) << error;

  EXPECT_EQ(a->i_id, idA);
  EXPECT_EQ(b->i_id, idB);
  EXPECT_EQ(b->i_flags & INSTANCE_FLAG_DESTROYED_KEPT, 0u);  // back to life
  EXPECT_EQ(b->i_flags & INSTANCE_FLAG_MARKED, 0u);
  EXPECT_NE(later->i_flags & INSTANCE_FLAG_MARKED, 0u);        // gone for good
  EXPECT_NE(bornAndGone->i_flags & INSTANCE_FLAG_MARKED, 0u);  // made and destroyed after the save
  EXPECT_EQ(goneBefore->i_flags & INSTANCE_FLAG_MARKED, 0u);   // left as it was
  EXPECT_NE(goneBefore->i_flags & INSTANCE_FLAG_DESTROYED_KEPT, 0u);
  EXPECT_EQ(plain->i_x, 30);
  EXPECT_EQ(Active().size(), 6u);  // nothing made
}

TEST_F(RollbackListener, EachRecordComesBackToItsOwnInstanceWhateverTheOrderOfIdsAndNames) {
  // Ids run down and up the room's list, and the records of one object hold
  // names that move from place to place: each record still finds its own
  // instance, and each name its own variable.
  struct Case {
    int32_t id;
    std::vector<std::pair<const char*, double>> variables;
  };
  const std::vector<Case> cases = {
      {900, {{"a", 1}, {"b", 2}}},
      {700, {{"a", 3}, {"c", 4}}},
      {800, {{"b", 5}}},
      {600, {{"c", 6}, {"d", 7}, {"a", 8}}},
  };
  std::vector<CInstance*> made;
  for (const Case& c : cases) {
    CInstance* i = Make(0, float(c.id), 0, c.id);
    i->i_flags |= INSTANCE_FLAG_MANAGED;
    InRoom(i);
    for (const auto& [name, value] : c.variables) i->AddRealMember(name, value, 0);
    made.push_back(i);
  }
  Saved s = Save();
  for (size_t n = 0; n < made.size(); n++) {
    made[n]->i_x = -1;
    for (const auto& [name, value] : cases[n].variables) made[n]->AddRealMember(name, 0, 0);
  }
  ASSERT_TRUE(Load(s)) << error;
  ASSERT_EQ(Active(), made);  // nothing made anew, nothing gone
  for (size_t n = 0; n < made.size(); n++) {
    EXPECT_EQ(made[n]->i_x, float(cases[n].id));
    for (const auto& [name, value] : cases[n].variables) {
      EXPECT_EQ(made[n]->GetOrAddMember(name)->real, value) << cases[n].id << " " << name;
    }
  }
}

TEST_F(RollbackListener, SavedIdWithoutLiveInstanceIsMadeAnew) {
  CInstance* a = Managed(1, 8);
  a->AddRealMember("hp", 3, 0);
  Saved s = Save();
  m_room.RemoveInstance(a, false, true, true);  // gone from the room and the id table since
  ASSERT_TRUE(Load(s)) << error;
  std::vector<CInstance*> now = Active();
  ASSERT_EQ(now.size(), 1u);
  CInstance* fresh = now[0];
  EXPECT_NE(fresh->i_id, a->i_id);
  EXPECT_EQ(fresh->i_objindex, 1);
  EXPECT_EQ(fresh->i_x, 8);
  EXPECT_EQ(fresh->GetOrAddMember("hp")->real, 3);
}

TEST_F(RollbackListener, AnInstanceDeletedSinceTheSaveComesBackWithItsId) {
  CInstance* a = Managed(1, 8);
  a->AddRealMember("hp", 3, 0);
  Saved s = Save();
  // Deleted outside the rollback bookkeeping, still in the list until the frame ends.
  a->i_flags |= INSTANCE_FLAG_MARKED;
  a->i_x = 40;
  ASSERT_TRUE(Load(s)) << error;
  ASSERT_EQ(Active(), std::vector<CInstance*>{a});  // nothing made anew
  EXPECT_EQ(a->i_flags & INSTANCE_FLAG_MARKED, 0u);
  EXPECT_EQ(a->i_x, 8);
  EXPECT_EQ(a->GetOrAddMember("hp")->real, 3);
}

TEST_F(RollbackListener, StateFromElsewhereReplacesEveryManagedInstance) {
  Managed(0, 1);
  Managed(1, 2);
  Saved s = Save();
  // Records read without an id list make one new instance each, in order.
  ASSERT_TRUE(Load(s, false)) << error;
  // The removed ones were the fixture's: it no longer owns them.
  m_instances.clear();
  std::vector<CInstance*> now;
  for (CInstance* i : Active()) {
    if ((i->i_flags & INSTANCE_FLAG_MANAGED) != 0) now.push_back(i);
  }
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0]->i_objindex, 0);
  EXPECT_EQ(now[0]->i_x, 1);
  EXPECT_EQ(now[1]->i_objindex, 1);
  EXPECT_EQ(now[1]->i_x, 2);
}

TEST_F(RollbackListener, DamagedStatesAreRefusedWithAClearError) {
  CInstance* a = Managed(0, 1);
  a->AddStringMember("name", "rex", 0);
  Saved good = Save();
  struct Case {
    const char* what;
    Saved state;
    const char* message;
  } cases[] = {
      {"empty", {{}, good.ids}, "truncated"},
      {"no input block", {std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + 20), good.ids}, "input block"},
      {"section cut short", {std::vector<uint8_t>(good.bytes.begin(), good.bytes.end() - 80), good.ids}, "truncated"},
      {"id list size", {good.bytes, {1, 0, 0, 0}}, "id list is damaged: 1 ids in 4 bytes"},
      {"id list short", {good.bytes, {1, 0}}, "id list is damaged: 2 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.state)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  // Every cut of a good state is refused, never read past its end.
  for (size_t cut = 0; cut + 1 < good.bytes.size(); cut += 3) {
    Saved part{std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(cut)), good.ids};
    EXPECT_FALSE(Load(part)) << "cut at " << cut;
  }
}

TEST_F(RollbackListener, ADamagedRecordLeavesNoInstanceOfItsOwnBehind) {
  Managed(0, 1);
  Managed(1, 2);
  Saved s = Save();
  // The second record names an object the game does not have. Frame, room,
  // count, then a first record without path or variables of 194 bytes; the
  // object index follows the flags.
  const int32_t missing = 9;
  memcpy(s.bytes.data() + 12 + 4 + 194 + 4, &missing, 4);
  // Without an id list every record makes a new instance; after that load
  // neither saved id is live, so with the list they are made anew too.
  for (bool withIds : {false, true}) {
    EXPECT_FALSE(Load(s, withIds));
    EXPECT_NE(error.find("an instance of object 9, which this game does not have"), std::string::npos) << error;
    for (CInstance* i : Active()) {
      EXPECT_TRUE((i->i_flags & (INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_MARKED)) != 0)
          << "a stray instance of object " << i->i_objindex << ", with ids " << withIds;
    }
  }
  m_instances.clear();  // the first load removed the fixture's own
}

TEST_F(RollbackListener, AHeldInstanceMissingAfterAllRecordsIsReportedAtTheEnd) {
  CInstance* a = Managed(0, 1);
  CInstance* b = Managed(1, 2);
  RValue held;
  held.obj = b;
  held.flags = 0;
  held.kind = VALUE_OBJECT;
  a->AddValueMember("pal", &held, 0);
  Saved s = Save();
  // Gone from the room and the id table since: its record makes a new
  // instance, with a new id, so the id the reference holds names nobody once
  // every record is read, and is reported then.
  m_room.RemoveInstance(b, false, true, true);
  EXPECT_FALSE(Load(s));
  CInstance* fresh = Active().back();
  EXPECT_EQ(fresh->i_objindex, 1);
  EXPECT_EQ(fresh->i_x, 2);
  EXPECT_EQ(a->FindMember("pal")->kind, VALUE_OBJECT);
  EXPECT_EQ(a->FindMember("pal")->obj, nullptr);
  EXPECT_EQ(error, "Couldn't find instance " + std::to_string(b->i_id) + " of object 1 (" +
                       Object_GetName(1) + ") referenced in rollback data.");
}

void PalMethod(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

// A method held by one instance and bound to another comes back bound to it,
// whichever of the two records comes first; when the other's id names nobody
// once every record is read, that is reported as for a plain reference.
TEST_F(RollbackListener, AHeldMethodKeepsItsBoundInstanceInEitherRecordOrder) {
  int32_t index = Function_FindBuiltin("rollback_test_pal");
  if (index < 0) {
    Function_Add("rollback_test_pal", PalMethod, 0, false);
    index = Function_FindBuiltin("rollback_test_pal");
  }
  for (const bool boundFirst : {false, true}) {
    for (const bool boundGone : {false, true}) {
      SCOPED_TRACE(std::string(boundFirst ? "bound record first" : "bound record later") +
                   (boundGone ? ", gone since" : ""));
      for (CInstance* i : Active()) {
        m_room.RemoveInstance(i, false, true, true);
        if (std::find(m_instances.begin(), m_instances.end(), i) == m_instances.end()) m_instances.push_back(i);
      }
      CInstance* bound = boundFirst ? Managed(1, 2) : nullptr;
      CInstance* holder = Managed(0, 1);
      if (bound == nullptr) bound = Managed(1, 2);
      RValue method;
      RValue_SetUndefined(&method);
      Method_ForIndex(method, index, bound);
      holder->AddValueMember("pal", &method, 0);
      RValue_Free(&method);
      Saved s = Save();
      holder->AddRealMember("pal", 0, 0);  // changed since the save
      const int32_t boundId = bound->i_id;
      if (boundGone) m_room.RemoveInstance(bound, false, true, true);

      const bool ok = Load(s);
      const RValue* pal = holder->FindMember("pal");
      ASSERT_TRUE(pal != nullptr && Method_IsMethod(pal));
      QkObjectBase* self = Method_BoundSelf(reinterpret_cast<CScriptRef*>(pal->obj));
      if (boundGone) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(self, nullptr);
        EXPECT_EQ(error, "Couldn't find instance " + std::to_string(boundId) + " of object 1 (" +
                             Object_GetName(1) + ") referenced in rollback data.");
      } else {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(self, bound);
      }
    }
  }
}

// A managed instance holding a chain of structs: a chain as deep as the
// reader takes is saved and comes back whole; one level deeper is not saved
// (its reader would refuse the state halfway through the room), with an
// error, and a chain thousands of levels deep is refused the same way.
TEST_F(RollbackListener, StatesAreSavedOnlyAsDeepAsTheyLoadBack) {
  const struct {
    int32_t levels;  // structs in the chain; the last one's number sits one level deeper
    bool saved;
  } rows[] = {{kMaxValueDepth - 1, true}, {kMaxValueDepth, false}, {20000, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.levels);
    for (CInstance* i : Active()) {
      m_room.RemoveInstance(i, false, true, true);
      if (std::find(m_instances.begin(), m_instances.end(), i) == m_instances.end()) m_instances.push_back(i);
    }
    CInstance* holder = Managed(0, 1);
    QkObjectBase* top = Struct_New();
    QkObjectBase* at = top;
    for (int32_t level = 1; level < r.levels; ++level) {
      QkObjectBase* next = Struct_New();
      RValue v = script_test::Obj(next);
      at->AddValueMember("next", &v, 0);
      at = next;
    }
    at->AddRealMember("end", 7, 0);
    RValue chain = script_test::Obj(top);
    holder->AddValueMember("chain", &chain, 0);

    uint8_t *bytes = nullptr, *ids = nullptr;
    int32_t length = 0, idsSize = 0;
    bool saved = false;
    const std::string saveError = RaisedErrorOf([&] { saved = listener.SaveGameState(&bytes, &length, &ids, &idsSize); });
    EXPECT_EQ(saved, r.saved);
    if (!r.saved) {
      EXPECT_EQ(saveError, "Rollback state not saved: values nest deeper than 200.");
      EXPECT_EQ(bytes, nullptr);
      EXPECT_EQ(length, 0);
      continue;
    }
    ASSERT_EQ(saveError, "");
    Saved s{std::vector<uint8_t>(bytes, bytes + length), std::vector<uint8_t>(ids, ids + idsSize)};
    listener.FreeBuffer(bytes);
    listener.FreeBuffer(ids);
    holder->AddRealMember("chain", 0, 0);  // changed since the save
    ASSERT_TRUE(Load(s)) << error;
    int32_t levels = 0;
    const RValue* link = holder->FindMember("chain");
    const QkObjectBase* last = nullptr;
    while (link != nullptr && RValue_Kind(link) == VALUE_OBJECT && link->obj != nullptr) {
      ++levels;
      last = link->obj;
      link = last->FindMember("next");
    }
    EXPECT_EQ(levels, r.levels);
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->FindMember("end"), nullptr);
    EXPECT_EQ(last->FindMember("end")->real, 7);
  }
}

TEST_F(RollbackListener, CompressedStatesComeBackAndGarbageIsRefused) {
  Managed(0, 1)->AddStringMember("name", "a long enough name to be worth packing", 0);
  Saved s = Save();
  uint8_t *packed = nullptr, *plain = nullptr;
  uint32_t packedLength = 0, plainLength = 0;
  ASSERT_TRUE(listener.CompressState(s.bytes.data(), uint32_t(s.bytes.size()), &packed, &packedLength));
  ASSERT_TRUE(listener.DecompressState(packed, packedLength, &plain, &plainLength));
  EXPECT_EQ(std::vector<uint8_t>(plain, plain + plainLength), s.bytes);
  listener.FreeBuffer(plain);
  plain = nullptr;
  // A cut stream and bytes that are no stream at all give nothing.
  EXPECT_FALSE(listener.DecompressState(packed, packedLength / 2, &plain, &plainLength));
  EXPECT_EQ(plain, nullptr);
  EXPECT_FALSE(listener.DecompressState(s.bytes.data(), uint32_t(s.bytes.size()), &plain, &plainLength));
  listener.FreeBuffer(packed);
}

TEST_F(RollbackListener, LogShowsTheSummaryOfAStateWithoutInstances) {
  g_Glue.currentFrame = 4;
  Saved s = Save();
  CaptureConsole console;
  listener.LogGameState("state.log", s.bytes.data(), int32_t(s.bytes.size()));
  EXPECT_NE(console.text.find("** state summary **\ncurrent frame: 4, current room: 0\n"), std::string::npos)
      << console.text;
  EXPECT_NE(console.text.find("number of instances: 0\n"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("\ninput data:\na1 b2 \n"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("random state:\nseed: "), std::string::npos) << console.text;
}

}  // namespace
}  // namespace Rollback
