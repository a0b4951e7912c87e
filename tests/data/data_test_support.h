// Shared set-up of the buffer and data-structure tests: errors raised as
// exceptions, the two builtin families registered, a collector root container
// (as the game loader makes one), builtins called by name, and every buffer,
// structure and pending request gone after each test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/data/buffer_async.h"
#include "runtime/data/builtins/buffer_builtins.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"
#include "support/collector_world.h"
#include "support/file_areas.h"

namespace datatest {

using script_test::Bool;
using script_test::ErrorOf;
using script_test::I32;
using script_test::I64;
using script_test::Real;
using script_test::Str;
using script_test::Undef;

inline RValue Ref(int32_t tag, int32_t index) {
  RValue v;
  RValue_SetRef(&v, tag, index);
  return v;
}

// A value that owns what it holds for the test's scope.
class Value {
 public:
  Value() { RValue_SetUndefined(&v); }
  explicit Value(const RValue& r) { v = r; }
  ~Value() { RValue_Free(&v); }
  Value(const Value& o) {
    RValue_SetUndefined(&v);
    RValue_Assign(&v, &o.v);
  }
  Value& operator=(const Value&) = delete;
  const RValue* operator->() const { return &v; }
  uint32_t Kind() const { return RValue_Kind(&v); }
  double Number() const { return RValue_ToReal(&v); }
  std::string Text() const {
    return Kind() == VALUE_STRING && v.str != nullptr && v.str->text != nullptr ? v.str->text : "<not a string>";
  }
  int32_t Index() const { return int32_t(uint32_t(v.bits)); }
  RValue v;
};

// The builtin named `name` called with the values (which the call owns).
inline Value Call(const char* name, std::vector<RValue> args = {}) {
  const int32_t index = Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  RValue result;
  RValue_SetUndefined(&result);
  struct Release {
    std::vector<RValue>* args;
    ~Release() {
      for (RValue& a : *args) RValue_Free(&a);
    }
  } release{&args};
  Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
  return Value(result);
}

// The message of the runtime error the call raises ("" for none).
inline std::string ErrorIn(const char* name, std::vector<RValue> args = {}) {
  return ErrorOf([&] { Call(name, args); });
}

// Makes the collected world the loader would: a global object with the root
// container (once per process).
inline void EnsureWorld() { EnsureCollectorWorld(); }

// What each test starts and ends with.
inline void DataSetUp() {
  script_test::EnableRaising();
  EnsureWorld();
  if (Function_FindBuiltin("ds_list_create") < 0) DS_RegisterBuiltins();
  if (Function_FindBuiltin("buffer_create") < 0) Buffer_RegisterBuiltins();
  g_DsEpsilon = 1e-08;
  DS_SetGridChecks(true);
}
inline void DataTearDown() {
  Http_ClearQueue();
  Buffer_AsyncReset();
  DS_DestroyAll();
  Buffer_DeleteAll();
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override { DataSetUp(); }
  void TearDown() override { DataTearDown(); }
};

// The same with a private bundle and save area.
class DataFilesTest : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    DataSetUp();
  }
  void TearDown() override {
    DataTearDown();
    FileAreasTest::TearDown();
  }
};

}  // namespace datatest
