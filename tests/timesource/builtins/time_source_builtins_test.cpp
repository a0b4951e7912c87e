// The time-source builtins: argument counts and types, configuration errors,
// getters turning refusals into undefined, and the tempo conversions.
#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/code_error.h"
#include "timesource/time_source_test_support.h"

using namespace tstest;
using script_test::ErrorOf;
using script_test::Real;
using script_test::Undef;

namespace {

// Owns the value a builtin returns and frees it at scope end. Call sets the value to undefined
// before doing anything else, so the destructor has something valid to free even when the builtin
// raises an error halfway.
struct Result {
  RValue v;
  ~Result() { RValue_Free(&v); }
  uint32_t Kind() const { return RValue_Kind(&v); }
  double Number() const { return RValue_ToReal(&v); }
};

// Runs builtins by their script name, so argument checking and result conversion are exercised
// along with the time-source code below them. The helpers build arguments that Call then releases.
class TimeSourceBuiltins : public TimeSourceTest {
 protected:
  // Calls the builtin with values the call owns.
  void Call(Result* out, const char* name, std::vector<RValue> args) {
    RValue_SetUndefined(&out->v);
    const int32_t index = Function_FindBuiltin(name);
    ASSERT_GE(index, 0) << name;
    // Releasing in a destructor frees the arguments on both ways out: a normal return and an error
    // that unwinds through the builtin.
    struct Release {
      std::vector<RValue>* a;
      ~Release() {
        for (RValue& v : *a) RValue_Free(&v);
      }
    } release{&args};
    Function_CallBuiltin(index, out->v, nullptr, nullptr, int(args.size()), args.data());
  }
  // The Result lives inside the lambda, so it is gone before the message is compared. A call that
  // raises nothing gives an empty string.
  std::string ErrorIn(const char* name, std::vector<RValue> args) {
    return ErrorOf([&] {
      Result r;
      Call(&r, name, args);
    });
  }
  // A reference carries its type tag in the upper 32 bits and the index in the lower 32, which is
  // how the tests below take it apart.
  RValue Ref(int32_t index) {
    RValue v;
    RValue_SetRef(&v, kTimeSourceRefTag, index);
    return v;
  }
  static RValue Array(int32_t length) {
    RValue v;
    RValue_SetUndefined(&v);
    Array_NewValue(&v, length);
    return v;
  }
  RValue Cb() {
    RValue v = callback;
    return v;
  }
};

// Apart from the count errors, a row is valid up to the argument under test, so the message shows
// which check fired. The repetition count accepts -1 for endless, yet 0 and -2 are refused.
TEST_F(TimeSourceBuiltins, ConfigurationErrors) {
  RValue notArray = Real(3);
  const struct {
    const char* builtin;
    std::vector<RValue> args;
    const char* error;
  } rows[] = {
      {"time_source_create", {Real(1), Real(1), Real(1)}, "time_source_create: 4-7 arguments are required"},
      {"time_source_create", {Real(1)}, "time_source_create: 4-7 arguments are required"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Cb(), Undef(), Real(1), Real(1), Real(0)},
       "time_source_create: 4-7 arguments are required"},
      {"time_source_reconfigure", {Real(1), Real(1), Real(1)}, "time_source_reconfigure: 4-7 arguments are required"},
      {"time_source_create", {Real(1), Real(1), Real(2), Cb()}, "Illegal time source unit type: 2"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Real(-5)},
       "Time source callback must be a method or function"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Cb(), notArray},
       "Time source callback arguments must be an array"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Cb(), Array(0), Real(0)},
       "Illegal time source repetition value: 0"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Cb(), Array(0), Real(-2)},
       "Illegal time source repetition value: -2"},
      {"time_source_create",
       {Real(1), Real(1), Real(1), Cb(), Array(0), Real(1), Real(2)},
       "Illegal time source expiry type: 2"},
      {"time_source_create",
       {Undef(), Real(1), Real(1), Cb()},
       "time_source_create argument 1 incorrect type (undefined) expecting a time_source"},
      {"call_later", {Real(1), Real(1)}, "call_later: 3 or 4 arguments are required"},
      {"call_later", {Real(1), Real(1), Real(-5)}, "Time source callback must be a method or function"},
  };
  for (const auto& r : rows) EXPECT_EQ(ErrorIn(r.builtin, r.args), r.error) << r.builtin << " " << r.args.size();
  // No refused call may leave a half-made source behind.
  EXPECT_EQ(TimeSource_Count(), 0);
}

// With errors swallowed the builtin carries on past the failed count check and has to return
// something: the plain number -1, not a reference.
TEST_F(TimeSourceBuiltins, SwallowedCountErrorGivesMinusOne) {
  CodeErrorSwallowScope swallow;
  Result r;
  Call(&r, "time_source_create", {Real(1), Real(1), Real(1)});
  EXPECT_EQ(r.Kind(), VALUE_REAL);
  EXPECT_EQ(r.Number(), -1);
}

// The argument count decides which settings take their defaults. Six arguments reach as far as the
// repetitions, 4, and leave the expiry type at 1.
TEST_F(TimeSourceBuiltins, CreateReturnsAReferenceAndArgumentCountSetsDefaults) {
  Result made;
  Call(&made, "time_source_create", {Ref(1), Real(2), Real(1), Cb(), Array(3), Real(4)});
  ASSERT_EQ(made.Kind(), VALUE_REF);
  EXPECT_EQ(int32_t(made.v.bits >> 32), kTimeSourceRefTag);
  const int32_t index = int32_t(uint32_t(made.v.bits));
  // The new source is the sole child of root 1, and a scripted source is configurable, which makes
  // the cast valid.
  auto* source = static_cast<CConfigurableTimeSource*>(TimeSource_Root(1)->Children().at(0));
  EXPECT_EQ(source->Index(), index);
  EXPECT_EQ(source->ExpiryType(), 1u);  // six arguments: expiry after the period
  EXPECT_EQ(source->Repetitions(), 4);
  EXPECT_EQ(source->ArgumentCount(), 3);

  // Parent 77 does not exist. A failed creation still returns a reference, with -1 in its lower
  // half, so a script sees the same type either way.
  Result failed;
  Call(&failed, "time_source_create", {Real(77), Real(2), Real(1), Cb()});
  ASSERT_EQ(failed.Kind(), VALUE_REF);
  EXPECT_EQ(int32_t(uint32_t(failed.v.bits)), -1);
}

// A getter has no answer in three situations: the index is unknown, a built-in root lacks the
// property, or the count is endless, as with the remaining repetitions of a source made with -1.
// The script gets undefined for all of them.
TEST_F(TimeSourceBuiltins, GettersGiveUndefinedForRefusals) {
  const int32_t forever = TimeSource_Create(1, kTsSeconds, &callback, nullptr, -1, 1, 0.5);
  const struct {
    const char* getter;
    int32_t index;
    double value;  // NAN: undefined
  } rows[] = {
      {"time_source_get_period", forever, 0.5},
      {"time_source_get_units", forever, 0},
      {"time_source_get_state", forever, 0},
      {"time_source_get_state", 1, 1},
      {"time_source_get_state", 0, NAN},
      {"time_source_get_parent", forever, 1},
      {"time_source_get_parent", 1, NAN},
      {"time_source_get_reps_remaining", forever, NAN},
      {"time_source_get_reps_completed", forever, 0},
      {"time_source_get_time_remaining", forever, 0.5},
      {"time_source_get_period", 0, NAN},
      {"time_source_get_period", 99, NAN},
  };
  for (const auto& r : rows) {
    Result got;
    Call(&got, r.getter, {Ref(r.index)});
    // NaN compares unequal even to itself, so the marker for undefined must be tested with isnan.
    if (std::isnan(r.value)) {
      EXPECT_EQ(got.Kind(), VALUE_UNDEFINED) << r.getter << " " << r.index;
    } else {
      EXPECT_EQ(got.Kind(), VALUE_REAL) << r.getter << " " << r.index;
      EXPECT_EQ(got.Number(), r.value) << r.getter << " " << r.index;
    }
  }
}

// Children come back in creation order. An existing source without children gives an empty array,
// while an unknown index gives undefined and a console line, so a script can tell the two apart.
TEST_F(TimeSourceBuiltins, ChildrenArrays) {
  const int32_t a = TimeSource_Create(1, kTsFrames, &callback, nullptr, 1, 1, 1);
  const int32_t b = TimeSource_Create(1, kTsFrames, &callback, nullptr, 1, 1, 1);
  Result of1;
  Call(&of1, "time_source_get_children", {Ref(1)});
  ASSERT_EQ(of1.Kind(), VALUE_ARRAY);
  ASSERT_EQ(of1.v.arr->length, 2);
  EXPECT_EQ(RValue_ToReal(ArrayRef_ItemAt(of1.v.arr, 0)), a);
  EXPECT_EQ(RValue_ToReal(ArrayRef_ItemAt(of1.v.arr, 1)), b);
  Result none;
  Call(&none, "time_source_get_children", {Real(a)});
  ASSERT_EQ(none.Kind(), VALUE_ARRAY);
  EXPECT_EQ(none.v.arr->length, 0);
  console.text.clear();
  Result unknown;
  Call(&unknown, "time_source_get_children", {Real(50)});
  EXPECT_EQ(unknown.Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(console.text, "Error: Index 50 does not correspond to an existing time source\n");
}

// Accepts a reference or a plain number, and answers false for other types instead of raising an
// error. Index 0 is a built-in root and exists; index 2 is reserved as well but is not reported.
TEST_F(TimeSourceBuiltins, ExistsIsQuietAboutWrongTypes) {
  const int32_t s = TimeSource_Create(1, kTsFrames, &callback, nullptr, 1, 1, 1);
  RValue buffer;
  // Same index as the live source under a different tag: the tag must be compared too, or this
  // would count as existing.
  RValue_SetRef(&buffer, 0x01000001, s);
  const struct {
    RValue arg;
    bool exists;
  } rows[] = {{Ref(s), true}, {Real(s), true}, {Real(0), true}, {Real(2), false}, {Undef(), false}, {buffer, false}};
  for (const auto& r : rows) {
    Result got;
    EXPECT_EQ(ErrorOf([&] { Call(&got, "time_source_exists", {r.arg}); }), "");
    EXPECT_EQ(got.Kind(), VALUE_BOOL);
    EXPECT_EQ(got.Number() != 0, r.exists);
  }
}

// Without the flag a source that still has children is refused, so the parent survives the first
// call. With the flag the whole subtree goes.
TEST_F(TimeSourceBuiltins, DestroyWithTheTreeFlag) {
  const int32_t parent = TimeSource_Create(1, kTsFrames, &callback, nullptr, 1, 1, 1);
  const int32_t child = TimeSource_Create(parent, kTsFrames, &callback, nullptr, 1, 1, 1);
  Result r;
  Call(&r, "time_source_destroy", {Ref(parent)});
  EXPECT_TRUE(TimeSource_Exists(parent));
  Call(&r, "time_source_destroy", {Ref(parent), script_test::Bool(true)});
  EXPECT_FALSE(TimeSource_Exists(parent));
  EXPECT_FALSE(TimeSource_Exists(child));
}

// An ordinary source has a valid index, but call_cancel treats it as unknown and leaves it in
// place. That is why the count is 2 once call_later has added its own, and 1 after the cancel.
TEST_F(TimeSourceBuiltins, CallCancelFindsOnlyCallLaterSources) {
  Result created;
  Call(&created, "time_source_create", {Ref(1), Real(1), Real(1), Cb()});
  const int32_t index = int32_t(uint32_t(created.v.bits));
  console.text.clear();
  Result r;
  Call(&r, "call_cancel", {Ref(index)});
  EXPECT_EQ(console.text,
            "Error: Index " + std::to_string(index) + " does not correspond to an existing time source\n");
  Result later;
  Call(&later, "call_later", {Real(1), Real(1), Cb(), script_test::Bool(true)});
  EXPECT_EQ(TimeSource_Count(), 2);
  Call(&r, "call_cancel", {later.v});
  EXPECT_EQ(TimeSource_Count(), 1);
}

// Both directions divide 60 by the input: 60 / 0.5 = 120 and 60 / 120 = 0.5. Zero and negative
// inputs give positive infinity, so -3 does not become -20.
TEST_F(TimeSourceBuiltins, TempoConversions) {
  const struct {
    const char* builtin;
    double in;
    double out;
  } rows[] = {
      {"time_seconds_to_bpm", 0.5, 120},
      {"time_bpm_to_seconds", 120, 0.5},
      {"time_seconds_to_bpm", 0, INFINITY},
      {"time_bpm_to_seconds", -3, INFINITY},
  };
  for (const auto& r : rows) {
    Result got;
    Call(&got, r.builtin, {Real(r.in)});
    EXPECT_EQ(got.Number(), r.out) << r.builtin << " " << r.in;
  }
}

}  // namespace
