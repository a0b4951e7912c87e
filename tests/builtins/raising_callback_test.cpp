// Builtins that hold copies, lists or owner-stack entries across a call that
// raises a script error (a throwing callback, a bad list entry) release them
// all the same.
#include <functional>
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

// Throws as a script's throw statement does, with a value that allocates
// nothing, so every byte a call leaves is the builtin's.
void Raise(RValue&, CInstance*, CInstance*, int, RValue*) {
  RValue thrown;
  RValue_SetReal(&thrown, 1);
  throw QkKwLException(thrown);
}

// Engine bytes a raising call leaves behind, per call; *raised tells that it raised.
int64_t BytesLeftPerCall(const std::function<void()>& call, bool* raised) {
  auto run = [&] {
    try {
      call();
    } catch (QkKwLException& e) {
      RValue_Free(&e.value);
      *raised = true;
    }
  };
  run();  // first-use caches are not counted
  constexpr int kCalls = 8;
  const int64_t before = MemoryManager::GetBytesInUse();
  for (int i = 0; i < kCalls; ++i) run();
  return (MemoryManager::GetBytesInUse() - before) / kCalls;
}

// Returns its first argument, so that builtins writing the answers back
// (array_map_ext) leave their array as it was.
void Quiet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) RValue_Assign(&result, &args[0]);
}

class RaisingCallback : public testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    if (Function_FindBuiltin("test_raise") < 0) Function_Add("test_raise", Raise, -1, false);
    if (Function_FindBuiltin("test_quiet") < 0) Function_Add("test_quiet", Quiet, -1, false);
  }
};

// The references held on the string values inside v (arrays and struct members).
int32_t StringRefs(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_STRING: return v->str->refcount;
    case VALUE_ARRAY: {
      int32_t n = 0;
      for (int32_t i = 0; i < v->arr->length; ++i) n += StringRefs(&v->arr->items[i]);
      return n;
    }
    case VALUE_OBJECT: {
      const VariableMap* map = v->obj->m_variables;
      int32_t n = 0;
      for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
        if (map->entries[i].hash != 0) n += StringRefs(map->entries[i].slot);
      }
      return n;
    }
    default: return 0;
  }
}

TEST_F(RaisingCallback, NothingIsLeftBehind) {
  // Inputs made once (collected objects would count as bytes left), passed as copies.
  Held raiser = Call("method", {Undef(), Real(Function_FindBuiltin("test_raise"))});
  Held quiet = Call("method", {Undef(), Real(Function_FindBuiltin("test_quiet"))});
  std::vector<RValue> items;
  for (int i = 0; i < 20; ++i) items.push_back(Str(("element number " + std::to_string(i)).c_str()));
  Held texts(Arr(items));
  QkObjectBase* s = Struct_New();
  s->AddStringMember("member", "a member's text", 7);
  Held object(Obj(s));
  Held initial(Str("the initial value"));
  std::vector<RValue> list;
  for (int i = 0; i < 20; ++i) list.push_back(Str("x"));
  list.push_back(Real(1));  // not a string: raises
  Held trimList(Arr(list));
  Held plain(Str("text"));
  Held three(Real(3));

  struct Case {
    const char* name;
    std::vector<const Held*> args;
  };
  const Case cases[] = {
      {"method_call", {&raiser, &texts}},
      {"struct_foreach", {&object, &raiser}},
      {"array_foreach", {&texts, &raiser}},
      {"array_map", {&texts, &raiser}},
      {"array_map_ext", {&texts, &raiser}},
      {"array_any", {&texts, &raiser}},
      {"array_filter", {&texts, &raiser}},
      {"array_create_ext", {&three, &raiser}},
      {"array_reduce", {&texts, &raiser, &initial}},
      {"array_sort", {&texts, &raiser}},
      {"string_foreach", {&plain, &raiser}},
      {"string_trim", {&plain, &trimList}},
  };
  auto refs = [&] { return StringRefs(&texts.v) + StringRefs(&object.v) + StringRefs(&initial.v); };
  // The call, or with the callback that returns instead of raising.
  auto callOf = [&](const char* name, std::vector<const Held*> args, bool returning = false) {
    return [name, args, returning, &raiser, &quiet] {
      std::vector<RValue> values;
      for (const Held* a : args) values.push_back((returning && a == &raiser ? &quiet : a)->Copy());
      Call(name, values);
    };
  };
  // A list that raises at its first entry stays on the stack: what the error
  // itself leaves is the measure for the long one.
  Held shortList(Arr({Real(1)}));
  bool raisedToo = false;
  const int64_t errorBytes = BytesLeftPerCall(callOf("string_trim", {&plain, &shortList}), &raisedToo);
  for (const Case& c : cases) {
    // A call that returns leaves what it makes (a result array the collector
    // takes later, with its copies); the raising one may leave no more.
    const bool trim = c.name == std::string("string_trim");
    bool raised = false, ignored = false;
    const int64_t expected = trim ? errorBytes : BytesLeftPerCall(callOf(c.name, c.args, true), &ignored);
    const int owners = GC_OwnerCount();
    const int32_t held = refs();
    const int64_t left = BytesLeftPerCall(callOf(c.name, c.args), &raised);
    EXPECT_TRUE(raised) << c.name;
    EXPECT_LT(left - expected, 16) << c.name;
    EXPECT_EQ(refs(), held) << c.name;
    EXPECT_EQ(GC_OwnerCount(), owners) << c.name;
  }
}

}  // namespace
