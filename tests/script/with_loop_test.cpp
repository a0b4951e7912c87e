// With loops of compiled code: which targets the body visits, in which order,
// with which self and other, and what is restored afterwards.
#include <functional>
#include <string>
#include <vector>

#include "runtime/script/arguments.h"
#include "runtime/script/with_loop.h"
#include "script_test_support.h"
#include "value/instance_fixture.h"

using namespace script_test;

namespace {

class WithLoops : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    EnableRaising();
    AddFamily();
    a = Make(0);
    b = Make(1);
    c = Make(2);
    for (CInstance* i : {a, b, c}) InRoom(i);
  }

  struct Run {
    int result;
    std::string visited;  // self of each pass, as letters
    std::string others;   // other of each pass
    bool restored;
  };

  // Runs `with (target)` from self s and other o the way compiled code does.
  Run With(const RValue& target, CInstance* s, CInstance* o) {
    CInstance* self = s;
    CInstance* other = o;
    WithLoopState state;
    Run run{};
    run.result = Code_WithBegin(&state, &self, &other, &target);
    if (run.result > 0) {
      do {
        run.visited += Name(self);
        run.others += Name(other);
        if (m_body) m_body(self);
      } while (Code_WithNext(&state, &self) && run.visited.size() < 32);
    }
    Code_WithEnd(&state, &self, &other);
    run.restored = self == s && other == o && state.targets == nullptr;
    return run;
  }
  std::string Name(CInstance* i) {
    const CInstance* all[] = {a, b, c, d, e};
    for (int k = 0; k < 5; ++k) {
      if (i != nullptr && i == all[k]) return std::string(1, char('a' + k));
    }
    return i == nullptr ? "0" : "s";  // s: a struct
  }

  CInstance *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
  std::function<void(CInstance*)> m_body;
};

TEST_F(WithLoops, TargetsOrderSelfAndOther) {
  struct Case {
    const char* name;
    double target;
    int result;
    const char* visited;
    const char* others;
  } cases[] = {
      {"self", -1, 1, "a", "a"},
      {"self alias -6", -6, 1, "a", "a"},
      {"other swaps self and other", -2, 1, "b", "a"},
      {"all, last to first", -3, 3, "cba", "aaa"},
      {"object with its child", 0, 2, "ba", "aa"},
      {"child object", 1, 1, "b", "a"},
      {"instance id", 100003, 1, "c", "a"},
      {"noone", -4, -1, "", ""},
      {"global", -5, -1, "", ""},
      {"-7", -7, -1, "", ""},
      {"-8", -8, 0, "", ""},
      {"another negative", -20, 0, "", ""},
      {"unknown object", 50, 0, "", ""},
      {"unknown id", 199999, 0, "", ""},
  };
  for (const Case& k : cases) {
    Run run = With(Real(k.target), a, b);
    EXPECT_EQ(run.result, k.result) << k.name;
    EXPECT_EQ(run.visited, k.visited) << k.name;
    EXPECT_EQ(run.others, k.others) << k.name;
    EXPECT_TRUE(run.restored) << k.name;
  }
}

TEST_F(WithLoops, InactiveInstancesAreNotVisited) {
  b->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  c->i_flags |= INSTANCE_FLAG_MARKED;
  d = Make(0);
  d->i_flags &= ~INSTANCE_FLAG_CREATED;  // not yet created
  InRoom(d);
  EXPECT_EQ(With(Real(-3), a, b).visited, "a");
  EXPECT_EQ(With(Real(0), a, b).visited, "a");
  EXPECT_EQ(With(Real(100002), a, b).result, 0);  // deactivated
  EXPECT_EQ(With(Real(100003), a, b).result, 0);  // destroyed
}

TEST_F(WithLoops, ChangedAndPendingInstancesAreGatheredOnce) {
  // c changed into C (a child of P) this step: still listed under Q, found through
  // the changed list, visited once even when it is also pending.
  c->ChangeObject(1);
  d = Make(1, 0, 0, -1, false);  // made this step, not yet filed under C
  Run_AddPendingInstance(d);
  Run_AddPendingInstance(c);
  Run run = With(Real(0), a, b);
  EXPECT_EQ(run.result, 4);
  EXPECT_EQ(run.visited, "cdba");  // gathered a, b (listed), c (changed), d (pending); c again moves to the end
}

TEST_F(WithLoops, TheSetIsFixedAtTheStart) {
  // The body destroys an instance still to come and creates a new one: the first
  // is still visited, the second is not.
  m_body = [this](CInstance* self) {
    if (self == c) {
      b->i_flags |= INSTANCE_FLAG_MARKED;
      e = Make(0);
      InRoom(e);
    }
  };
  EXPECT_EQ(With(Real(-3), a, b).visited, "cba");
}

TEST_F(WithLoops, StructsUndefinedAndBadKinds) {
  QkObjectBase* s = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(s);
  RValue structValue;
  structValue.obj = s;
  structValue.flags = 0;
  structValue.kind = VALUE_OBJECT;
  Run run = With(structValue, a, b);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.visited, "s");
  EXPECT_EQ(run.others, "a");

  RValue undefined;
  RValue_SetUndefined(&undefined);
  EXPECT_EQ(With(undefined, a, b).result, -1);

  RValue pointer;
  pointer.ptr = nullptr;
  pointer.flags = 0;
  pointer.kind = VALUE_PTR;
  EXPECT_EQ(ErrorOf([&] { With(pointer, a, b); }), "invalid with reference");

  // A ref and an int32 are read as numbers.
  RValue ref;
  RValue_SetRef(&ref, kRefTagInstance, 100002);
  EXPECT_EQ(With(ref, a, b).visited, "b");
  RValue i32;
  i32.i32 = -3;
  i32.flags = 0;
  i32.kind = VALUE_INT32;
  EXPECT_EQ(With(i32, a, b).result, 3);
}

TEST_F(WithLoops, WithoutARoomAllDesignatesNothing) {
  g_RunRoom = nullptr;
  EXPECT_EQ(With(Real(-3), a, b).result, -1);
}

TEST_F(WithLoops, NextAfterTheEndStaysFalse) {
  CInstance* self = a;
  CInstance* other = b;
  WithLoopState state;
  RValue target = Real(-3);
  ASSERT_EQ(Code_WithBegin(&state, &self, &other, &target), 3);
  while (Code_WithNext(&state, &self)) {
  }
  EXPECT_FALSE(Code_WithNext(&state, &self));
  EXPECT_FALSE(Code_WithNext(&state, &self));
  Code_WithEnd(&state, &self, &other);
  EXPECT_EQ(self, a);
}

}  // namespace
