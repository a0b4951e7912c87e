// Variable access from compiled code (Kwl_GetSelfVar, Kwl_SetSelfVar and the
// global helpers, which copy plain values without the full path) against the full
// variable access: for every kind a slot can hold, every kind written and every
// kind the reader's value held before, both reach the same values and flags.
// Also the paths around the plain copy: instance builtins, inherited members,
// properties, instance_change, variables added at run time, managed instances.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/rollback/rollback_flags.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/slot_cache.h"
#include "script_test_support.h"
#include "value/instance_fixture.h"

using namespace script_test;

namespace {

void kwl_compiled_access_fn(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

// What a slot or a read value holds, comparable across twins.
std::string Describe(const RValue* v) {
  if (v == nullptr) return "<no slot>";
  const uint32_t kind = RValue_Kind(v);
  std::string text = "kind " + std::to_string(kind) + " flags " + std::to_string(v->flags) + " ";
  switch (kind) {
    case VALUE_STRING:
      return text + (v->str != nullptr && v->str->text != nullptr ? v->str->text : "<null>");
    case VALUE_ARRAY:
      return text + "array of " + std::to_string(v->arr != nullptr ? v->arr->length : -1);
    case VALUE_OBJECT:
      return text + (v->obj != nullptr ? "object" : "null object");
    case VALUE_UNSET:
      return text + "unset";
    default:
      return text + std::to_string(v->bits);
  }
}

// The kinds of value the table puts in slots, writes and reads into.
enum class Held { Real, Int32, Int64, Bool, Ref, Ptr, String, Undefined, Array };
const Held kEveryKind[] = {Held::Real,   Held::Int32,     Held::Int64, Held::Bool, Held::Ref,
                           Held::Ptr,    Held::String,    Held::Undefined, Held::Array};

RValue ValueOf(Held held, int n) {
  switch (held) {
    case Held::Real:
      return Real(n + 0.5);
    case Held::Int32:
      return I32(n);
    case Held::Int64:
      return I64(int64_t(n) << 33);
    case Held::Bool:
      return Bool(n % 2 == 1);
    case Held::Ref: {
      RValue v = I64((int64_t(0x04000001) << 32) | n);
      v.kind = VALUE_REF;
      return v;
    }
    case Held::Ptr:
      return Ptr(reinterpret_cast<void*>(uintptr_t(0x1000 + n)));
    case Held::String:
      return Str(("text " + std::to_string(n)).c_str());
    case Held::Undefined:
      return Undef();
    case Held::Array: {
      RValue v;
      v.arr = ArrayRef_Create();
      v.flags = 0;
      v.kind = VALUE_ARRAY;
      return v;
    }
  }
  return Undef();
}

class CompiledAccess : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    EnableRaising();
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    AddObject(3);
    AddObject(4);
    Resolve();
  }
  void TearDown() override {
    g_RollbackManagedChecks = false;
    g_RollbackReadOnly = 0;
    InstanceFixture::TearDown();
  }
  QkObjectBase* NewStruct() {
    QkObjectBase* s = QkObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(s);
    GC_AddRoot(s);
    return s;
  }
  QkObjectBase* NewInstance() { return Instance_AsObject(Make(3)); }
  // Two objects of one kind in the same state, for the fast and the full path.
  std::pair<QkObjectBase*, QkObjectBase*> Twins(bool instance, int32_t id, const Held* inSlot) {
    QkObjectBase* fast = instance ? NewInstance() : NewStruct();
    QkObjectBase* full = instance ? NewInstance() : NewStruct();
    Fill(fast, id, inSlot, 1);
    Fill(full, id, inSlot, 1);
    return {fast, full};
  }
  // A slot holding `held` (with member flags 7), or none for a missing one.
  static void Fill(QkObjectBase* object, int32_t id, const Held* held, int n) {
    if (held == nullptr) return;
    RValue v = ValueOf(*held, n);
    object->AddValueMemberById(id, &v, 7);
    RValue_Free(&v);
  }
};

TEST_F(CompiledAccess, MemberReadsAndWritesMatchTheFullPathForEveryKind) {
  const int32_t id = Variable_GetOrAddId("compiled_access_member");
  std::vector<const Held*> slotStates = {nullptr};
  for (const Held& h : kEveryKind) slotStates.push_back(&h);
  for (bool instance : {false, true}) {
    for (const Held* inSlot : slotStates) {
      const std::string where = std::string(instance ? "instance" : "struct") + ", slot " +
                                (inSlot ? std::to_string(int(*inSlot)) : "missing");
      // Reads, into a value that held each kind before.
      for (Held before : kEveryKind) {
        auto [fast, full] = Twins(instance, id, inSlot);
        RValue a = ValueOf(before, 2), b = ValueOf(before, 2);
        Kwl_GetSelfVar(Instance_FromObject(fast), VariableRef{"compiled_access_member", id}, &a);
        Variable_GetFromObject(full, id, INT_MIN, &b, false, false);
        EXPECT_EQ(Describe(&a), Describe(&b)) << where << ", read into " << int(before);
        RValue_Free(&a);
        RValue_Free(&b);
      }
      // Writes of each kind.
      for (Held written : kEveryKind) {
        auto [fast, full] = Twins(instance, id, inSlot);
        RValue a = ValueOf(written, 3), b = ValueOf(written, 3);
        Kwl_SetSelfVar(Instance_FromObject(fast), VariableRef{"compiled_access_member", id}, &a);
        Variable_SetOnObject(full, id, INT_MIN, &b);
        EXPECT_EQ(Describe(fast->FindSlot(id)), Describe(full->FindSlot(id))) << where << ", wrote " << int(written);
        RValue_Free(&a);
        RValue_Free(&b);
      }
    }
  }
}

// The in-place compound assignments against the same steps on the full path
// (read, value operator, write): for every kind a slot can hold (or none) and
// every operand kind, the slot ends the same and the same error is raised.
TEST_F(CompiledAccess, InPlaceUpdatesMatchReadOperateWriteForEveryKind) {
  const int32_t id = Variable_GetOrAddId("compiled_access_update");
  const VariableRef ref{"compiled_access_update", id};
  std::vector<const Held*> slotStates = {nullptr};
  for (const Held& h : kEveryKind) slotStates.push_back(&h);
  struct Update {
    const char* name;
    std::function<void(CInstance*, const RValue*)> inPlace;
    std::function<void(RValue*, const RValue*)> op;  // on the value read, with the operand
  };
  const std::vector<Update> updates = {
      {"+= operand", [&](CInstance* self, const RValue* operand) { Kwl_AddSelfVar(self, ref, operand); },
       [](RValue* v, const RValue* operand) { RValue_AddAssign(v, operand); }},
      {"+= 1", [&](CInstance* self, const RValue*) { Kwl_AddSelfVarInt(self, ref, 1); },
       [](RValue* v, const RValue*) { RValue_AddAssignInt(v, 1); }},
      {"+= 0.25", [&](CInstance* self, const RValue*) { Kwl_AddSelfVarReal(self, ref, 0.25); },
       [](RValue* v, const RValue*) { RValue_AddAssignReal(v, 0.25); }},
      {"*= -1", [&](CInstance* self, const RValue*) { Kwl_MulSelfVarReal(self, ref, -1); },
       [](RValue* v, const RValue*) {
         KwlValue product;  // holds a counted copy of v even when the operator raises
         RValue_MulReal(&product, v, -1);
         RValue_Assign(v, &product);
       }},
      {"= 1000", [&](CInstance* self, const RValue*) { Kwl_SetSelfVarReal(self, ref, 1000); },
       [](RValue* v, const RValue*) {
         RValue_Free(v);
         *v = Real(1000);
       }},
  };
  for (bool instance : {false, true}) {
    for (const Held* inSlot : slotStates) {
      for (const Update& update : updates) {
        for (Held operandKind : {Held::Real, Held::Int32, Held::String, Held::Undefined}) {
          const std::string where = std::string(instance ? "instance" : "struct") + ", slot " +
                                    (inSlot ? std::to_string(int(*inSlot)) : "missing") + ", " + update.name +
                                    ", operand " + std::to_string(int(operandKind));
          // Named copies: clang 14 does not let lambdas capture structured bindings.
          const auto twins = Twins(instance, id, inSlot);
          const auto fast = twins.first;
          const auto full = twins.second;
          RValue operand = ValueOf(operandKind, 4);
          const std::string fastError = ErrorOf([&] { update.inPlace(Instance_FromObject(fast), &operand); });
          const std::string fullError = ErrorOf([&] {
            RValue v = Undef();
            struct Release {
              RValue* v;
              ~Release() { RValue_Free(v); }
            } release{&v};
            Variable_GetFromObject(full, id, INT_MIN, &v, false, false);
            update.op(&v, &operand);
            Variable_SetOnObject(full, id, INT_MIN, &v);
          });
          EXPECT_EQ(fastError, fullError) << where;
          EXPECT_EQ(Describe(fast->FindSlot(id)), Describe(full->FindSlot(id))) << where;
          RValue_Free(&operand);
        }
      }
    }
  }
  // A peek reads what a copy would, without one for plain values.
  for (const Held* inSlot : slotStates) {
    auto [fast, full] = Twins(true, id, inSlot);
    RValue scratch = Undef(), copy = Undef();
    const RValue* peeked = Kwl_PeekSelfVar(Instance_FromObject(fast), ref, &scratch);
    Kwl_GetSelfVar(Instance_FromObject(full), ref, &copy);
    EXPECT_EQ(Describe(peeked), Describe(&copy)) << (inSlot ? int(*inSlot) : -1);
    if (inSlot != nullptr && (*inSlot == Held::Real || *inSlot == Held::Int64)) {
      EXPECT_EQ(peeked, fast->FindSlot(id));
    }
    RValue_Free(&scratch);
    RValue_Free(&copy);
  }
}

TEST_F(CompiledAccess, GlobalReadsAndWritesMatchTheFullPathForEveryKind) {
  std::vector<const Held*> slotStates = {nullptr};
  for (const Held& h : kEveryKind) slotStates.push_back(&h);
  int serial = 0;
  for (const Held* inSlot : slotStates) {
    for (Held other : kEveryKind) {
      for (bool write : {false, true}) {
        // Twin globals in the same state; the second one's slot flags differ
        // from the defaults, which a write must keep.
        const int32_t fastId = Variable_GetOrAddId(("compiled_access_fast_" + std::to_string(serial)).c_str());
        const int32_t fullId = Variable_GetOrAddId(("compiled_access_full_" + std::to_string(serial)).c_str());
        ++serial;
        Fill(g_GlobalObject, fastId, inSlot, 1);
        Fill(g_GlobalObject, fullId, inSlot, 1);
        RValue a = ValueOf(other, 2), b = ValueOf(other, 2);
        const std::string where = "slot " + (inSlot ? std::to_string(int(*inSlot)) : std::string("missing")) +
                                  (write ? ", wrote " : ", read into ") + std::to_string(int(other));
        if (write) {
          Kwl_SetGlobalVar(VariableRef{"fast", fastId}, &a);
          Variable_SetGlobal(fullId, INT_MIN, &b);
          EXPECT_EQ(Describe(g_GlobalObject->FindSlot(fastId)), Describe(g_GlobalObject->FindSlot(fullId))) << where;
        } else {
          Kwl_GetGlobalVar(VariableRef{"fast", fastId}, &a);
          Variable_GetGlobal(fullId, INT_MIN, &b, false, false);
          EXPECT_EQ(Describe(&a), Describe(&b)) << where;
        }
        RValue_Free(&a);
        RValue_Free(&b);
      }
    }
  }
}

TEST_F(CompiledAccess, PathsAroundThePlainCopy) {
  const VariableRef score{"compiled_access_score", Variable_GetOrAddId("compiled_access_score")};
  RValue out = Undef();

  // An instance builtin (x) is the instance's field, never a slot; on a struct it is a member.
  CInstance* inst = Make(3, 10, 20);
  RValue five = Real(5);
  const VariableRef x{"x", 0};
  Kwl_SetSelfVar(inst, x, &five);
  EXPECT_EQ(inst->i_x, 5.0f);
  EXPECT_EQ(Instance_AsObject(inst)->FindSlot(0), nullptr);
  EXPECT_EQ(Kwl_GetSelfVar(inst, x, &out)->real, 5.0);
  QkObjectBase* s = NewStruct();
  Kwl_SetSelfVar(Instance_FromObject(s), x, &five);
  ASSERT_NE(s->FindSlot(0), nullptr);
  EXPECT_EQ(s->FindSlot(0)->real, 5.0);

  // A member of the prototype reads through; a write makes an own slot and leaves the prototype's.
  QkObjectBase* proto = NewStruct();
  s->m_prototype = proto;
  proto->AddRealMemberById(score.id, 8, 7);
  EXPECT_EQ(Kwl_GetSelfVar(Instance_FromObject(s), score, &out)->real, 8.0);
  RValue nine = Real(9);
  Kwl_SetSelfVar(Instance_FromObject(s), score, &nine);
  EXPECT_EQ(s->FindSlot(score.id)->real, 9.0);
  EXPECT_EQ(proto->FindSlot(score.id)->real, 8.0);

  // A missing member reads as unset and is not created by the read.
  const VariableRef missing{"compiled_access_missing", Variable_GetOrAddId("compiled_access_missing")};
  Kwl_GetSelfVar(inst, missing, &out);
  EXPECT_TRUE(RValue_IsUnset(&out));
  EXPECT_EQ(Instance_AsObject(inst)->FindSlot(missing.id), nullptr);

  // instance_change keeps the instance's variables; compiled reads and writes still reach them.
  Kwl_SetSelfVar(inst, score, &nine);
  inst->ChangeObject(4);
  EXPECT_EQ(Kwl_GetSelfVar(inst, score, &out)->real, 9.0);
  RValue ten = Real(10);
  Kwl_SetSelfVar(inst, score, &ten);
  EXPECT_EQ(Kwl_GetSelfVar(inst, score, &out)->real, 10.0);

  // Variables added at run time, enough to grow the instance's map: every one
  // written is read back, and the first slot never moved.
  RValue* first = Instance_AsObject(inst)->FindSlot(score.id);
  for (int i = 0; i < 40; ++i) {
    const VariableRef added{"added", Variable_GetOrAddId(("compiled_access_added_" + std::to_string(i)).c_str())};
    RValue v = Real(i);
    Kwl_SetSelfVar(inst, added, &v);
  }
  for (int i = 0; i < 40; ++i) {
    const VariableRef added{"added", Variable_FindId(("compiled_access_added_" + std::to_string(i)).c_str())};
    EXPECT_EQ(Kwl_GetSelfVar(inst, added, &out)->real, double(i)) << i;
  }
  EXPECT_EQ(Instance_AsObject(inst)->FindSlot(score.id), first);
  EXPECT_EQ(Kwl_GetSelfVar(inst, score, &out)->real, 10.0);
}

// One call site (one long-lived reference, as compiled code keeps them) meets
// many instances: its cached slot position must never hand one instance
// another's slot, another variable's slot or a slot freed by instance_copy.
TEST_F(CompiledAccess, OneCallSiteServesEveryInstanceItMeets) {
  static const VariableRef score{"compiled_access_site", Variable_GetOrAddId("compiled_access_site")};
  RValue out = Undef();
  auto write = [](CInstance* inst, const VariableRef& ref, double v) {
    RValue value = Real(v);
    Kwl_SetSelfVar(inst, ref, &value);
  };

  // Instances of two objects (two layouts) and a struct, met in turn.
  std::vector<CInstance*> met = {Make(3), Make(4), Make(3), Make(4)};
  met.push_back(Instance_FromObject(NewStruct()));
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < met.size(); ++i) write(met[i], score, double(round * 10 + int(i)));
    for (size_t i = 0; i < met.size(); ++i) {
      EXPECT_EQ(Kwl_GetSelfVar(met[i], score, &out)->real, double(round * 10 + int(i))) << round << " " << i;
    }
  }

  // More variables on one object than an instance caches: every one still its own.
  std::vector<VariableRef> many;
  for (int i = 0; i < 3 * kSlotCacheSize; ++i) {
    const std::string name = "compiled_access_many_" + std::to_string(i);
    many.push_back(VariableRef{"many", Variable_GetOrAddId(name.c_str())});
  }
  for (CInstance* inst : {met[0], met[2]}) {
    for (size_t i = 0; i < many.size(); ++i) write(inst, many[i], double(i) + (inst == met[0] ? 0 : 100));
  }
  for (CInstance* inst : {met[0], met[2]}) {
    for (size_t i = 0; i < many.size(); ++i) {
      EXPECT_EQ(Kwl_GetSelfVar(inst, many[i], &out)->real, double(i) + (inst == met[0] ? 0 : 100)) << i;
    }
  }

  // The reference fixed up to another id (a new link) reaches the new variable.
  VariableRef site{"compiled_access_site", score.id};
  EXPECT_EQ(Kwl_GetSelfVar(met[0], site, &out)->real, 20.0);
  site.id = many[1].id;
  EXPECT_EQ(Kwl_GetSelfVar(met[0], site, &out)->real, 1.0);

  // instance_copy rebuilds the copy's variables: the copy reads the source's
  // values, and writing the copy leaves the source alone.
  CInstance* copy = met[2];
  CInstance* source = Make(3);
  write(source, score, 77);
  ASSERT_EQ(Kwl_GetSelfVar(copy, score, &out)->real, 22.0);  // cached before the copy
  copy->CopyFrom(source, false);
  EXPECT_EQ(Kwl_GetSelfVar(copy, score, &out)->real, 77.0);
  write(copy, score, 78);
  EXPECT_EQ(Kwl_GetSelfVar(source, score, &out)->real, 77.0);
  EXPECT_EQ(Instance_AsObject(copy)->FindSlot(score.id)->real, 78.0);
  EXPECT_NE(Instance_AsObject(copy)->FindSlot(score.id), Instance_AsObject(source)->FindSlot(score.id));
}

// Past the positions an instance keeps inline, its slots are cached in an array
// of its own: a member removed there, and the variables instance_copy rebuilds,
// must leave none of them behind for the next variable made anywhere.
TEST_F(CompiledAccess, SlotsCachedPastTheInlineOnesAreForgottenWithTheirMembers) {
  RValue out = Undef();
  auto write = [](CInstance* inst, const VariableRef& ref, double v) {
    RValue value = Real(v);
    Kwl_SetSelfVar(inst, ref, &value);
  };
  auto read = [&](CInstance* inst, const VariableRef& ref) { return Kwl_GetSelfVar(inst, ref, &out)->real; };
  std::vector<VariableRef> refs;
  for (int i = 0; i < 3 * kSlotCacheSize; ++i) {
    const std::string name = "compiled_access_extra_" + std::to_string(i);
    refs.push_back(VariableRef{"extra", Variable_GetOrAddId(name.c_str())});
  }
  CInstance* inst = Make(3);
  for (size_t i = 0; i < refs.size(); ++i) write(inst, refs[i], double(i));
  for (size_t i = 0; i < refs.size(); ++i) ASSERT_EQ(read(inst, refs[i]), double(i));
  const VariableRef& removed = refs.back();
  RValue* recycled = Instance_AsObject(inst)->FindSlot(removed.id);
  ASSERT_TRUE(Instance_AsObject(inst)->RemoveSlot(removed.id));
  // The recycled slot goes to the next variable made.
  CInstance* other = Make(3);
  write(other, refs[0], 99);
  ASSERT_EQ(Instance_AsObject(other)->FindSlot(refs[0].id), recycled);
  write(inst, removed, 5);
  EXPECT_EQ(read(other, refs[0]), 99.0);
  EXPECT_EQ(read(inst, removed), 5.0);

  // instance_copy frees the copy's slots and makes new ones from the source's.
  CInstance* source = Make(3);
  for (size_t i = 0; i < refs.size(); ++i) write(source, refs[i], 100.0 + double(i));
  inst->CopyFrom(source, false);
  CInstance* third = Make(3);
  for (size_t i = 0; i < refs.size(); ++i) write(third, refs[i], 200.0 + double(i));
  for (size_t i = 0; i < refs.size(); ++i) write(inst, refs[i], 300.0 + double(i));
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(read(source, refs[i]), 100.0 + double(i)) << i;
    EXPECT_EQ(read(third, refs[i]), 200.0 + double(i)) << i;
    EXPECT_EQ(read(inst, refs[i]), 300.0 + double(i)) << i;
  }
}

TEST_F(CompiledAccess, ManagedInstancesRefusePlainWritesWhileReadOnly) {
  AddObject(9, -1, OBJECT_DEF_FLAG_MANAGED);
  Resolve();
  CInstance* managed = Make(9);
  managed->i_flags |= INSTANCE_FLAG_MANAGED;
  const VariableRef score{"compiled_access_score", Variable_GetOrAddId("compiled_access_score")};
  RValue one = Real(1), two = Real(2);
  Kwl_SetSelfVar(managed, score, &one);  // checks off: written
  g_RollbackManagedChecks = true;
  g_RollbackReadOnly = 1;
  g_RollbackReadOnlyReason = "read-only for the test";
  EXPECT_EQ(ErrorOf([&] { Kwl_SetSelfVar(managed, score, &two); }),
            "Writing to variable 'compiled_access_score' in managed object '<undefined>' which is read-only. "
            "read-only for the test");
  EXPECT_EQ(Instance_AsObject(managed)->FindSlot(score.id)->real, 1.0);
  // The in-place updates of compiled code check the same way.
  const std::string refused =
      "Writing to variable 'compiled_access_score' in managed object '<undefined>' which is read-only. "
      "read-only for the test";
  EXPECT_EQ(ErrorOf([&] { Kwl_AddSelfVar(managed, score, &two); }), refused);
  EXPECT_EQ(ErrorOf([&] { Kwl_AddSelfVarInt(managed, score, 1); }), refused);
  EXPECT_EQ(ErrorOf([&] { Kwl_SetSelfVarReal(managed, score, 5); }), refused);
  EXPECT_EQ(ErrorOf([&] { Kwl_MulSelfVarReal(managed, score, -1); }), refused);
  EXPECT_EQ(Instance_AsObject(managed)->FindSlot(score.id)->real, 1.0);
  g_RollbackReadOnlyReason = "No error";
}

TEST_F(CompiledAccess, AnUnsetGlobalNamedLikeABuiltinReadsAsTheFunction) {
  Function_Add("compiled_access_fn", kwl_compiled_access_fn, 0, false);
  const VariableRef fn{"compiled_access_fn", Variable_GetOrAddId("compiled_access_fn")};
  RValue out = Undef();
  Kwl_GetGlobalVar(fn, &out);
  EXPECT_EQ(RValue_Kind(&out), VALUE_OBJECT);
  // Written, it is an ordinary global with the default member flags.
  RValue three = Real(3);
  Kwl_SetGlobalVar(fn, &three);
  ASSERT_NE(g_GlobalObject->FindSlot(fn.id), nullptr);
  EXPECT_EQ(g_GlobalObject->FindSlot(fn.id)->flags, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  EXPECT_EQ(Kwl_GetGlobalVar(fn, &out)->real, 3.0);
}

}  // namespace
