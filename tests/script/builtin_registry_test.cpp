/*
 * Exercises the table of builtins: registration, lookup by name or by function, calls by index,
 * replacement, duplicate names, growth and reset. The tests share one process-wide table that
 * keeps what earlier tests added, so they compare against a count or an index read beforehand
 * instead of fixed positions. Test names start with reg_ and differ from test to test, because a
 * repeated name would be reported as a duplicate. The reset test alone expects an index of 0, and
 * it empties the table in a child process.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/script/function_registry.h"
#include "script_test_support.h"

using namespace script_test;

namespace {

// Hand-written builtins in the compiled style.
void kwl_test_add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The loop trusts the argc of the call, which is why this builtin can be registered with -1.
  double sum = 0;
  for (int i = 0; i < argc; ++i) sum += args[i].real;
  RValue_SetReal(&result, sum);
}
void kwl_test_twice(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, 2 * args[0].real);
}
void kwl_test_thrice(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, 3 * args[0].real);
}
// Kept outside the builtin because g_CurrentBuiltin is null again by the time the test can look.
const char* g_SeenName = nullptr;
void kwl_test_name(RValue& result, CInstance*, CInstance*, int, RValue*) {
  g_SeenName = Function_GetName(g_CurrentBuiltin);
  RValue_SetReal(&result, 0);
}

}  // namespace

TEST(BuiltinRegistry, AddFindAndCallByNameAndIndex) {
  EnableRaising();
  // New entries are appended, so the first one added below gets this count as its index and the
  // second gets the next.
  const int32_t before = Function_Count();
  Function_Add("reg_add", kwl_test_add, -1, false);
  Function_Add("reg_twice", kwl_test_twice, 1, true);
  Function_Add("reg_name", kwl_test_name, 0, false);
  EXPECT_EQ(Function_Count(), before + 3);

  const int32_t add = Function_FindBuiltin("reg_add");
  const int32_t twice = Function_FindBuiltin("reg_twice");
  EXPECT_EQ(add, before);
  EXPECT_EQ(twice, before + 1);
  EXPECT_EQ(Function_FindBuiltin("reg_missing"), -1);
  EXPECT_EQ(Function_FindIndexByFunction(kwl_test_twice), twice);

  const char* name = nullptr;
  BuiltinFn fn = nullptr;
  // 99 matches no registration here, so the -1 read below must come from the entry.
  int32_t argc = 99;
  Function_GetBuiltin(add, &name, &fn, &argc);
  EXPECT_STREQ(name, "reg_add");
  EXPECT_EQ(fn, &kwl_test_add);
  EXPECT_EQ(argc, -1);
  // Outside the table the outputs stay as they were.
  Function_GetBuiltin(Function_Count(), &name, &fn, &argc);
  Function_GetBuiltin(-1, &name, &fn, &argc);
  EXPECT_STREQ(name, "reg_add");

  // The sum is 1 + 2 + 4 = 7, while the second call doubles only args[0] and gives 2.
  RValue args[3] = {Real(1), Real(2), Real(4)};
  RValue result = Real(-1);
  ASSERT_TRUE(Function_CallBuiltin(add, result, nullptr, nullptr, 3, args));
  EXPECT_EQ(result.real, 7);
  ASSERT_TRUE(Function_CallBuiltin(twice, result, nullptr, nullptr, 1, args));
  EXPECT_EQ(result.real, 2);
  // The count is one past the last index, so the call is refused with false.
  EXPECT_FALSE(Function_CallBuiltin(Function_Count(), result, nullptr, nullptr, 0, args));

  // The running builtin is current during the call only.
  EXPECT_EQ(g_CurrentBuiltin, nullptr);
  Function_CallBuiltin(Function_FindBuiltin("reg_name"), result, nullptr, nullptr, 0, nullptr);
  EXPECT_STREQ(g_SeenName, "reg_name");
  EXPECT_EQ(g_CurrentBuiltin, nullptr);
  EXPECT_STREQ(Function_GetName(nullptr), "Unknown Function");
}

TEST(BuiltinRegistry, ReplaceKeepsIndexAndIgnoresUnknownNames) {
  EnableRaising();
  Function_Add("reg_rebind", kwl_test_twice, 1, false);
  const int32_t index = Function_FindBuiltin("reg_rebind");
  const int32_t count = Function_Count();
  Function_Replace("reg_rebind", kwl_test_thrice);
  EXPECT_EQ(Function_FindBuiltin("reg_rebind"), index);
  EXPECT_EQ(Function_GetEntry(index)->argc, 1);
  // Doubling 5 would give 10, so 15 shows that the old index now reaches the new function.
  RValue arg = Real(5);
  RValue result;
  Function_CallBuiltin(index, result, nullptr, nullptr, 1, &arg);
  EXPECT_EQ(result.real, 15);

  EXPECT_EQ(ErrorOf([] { Function_Replace("reg_never_registered", kwl_test_thrice); }), "");
  EXPECT_EQ(Function_Count(), count);
  EXPECT_EQ(Function_FindBuiltin("reg_never_registered"), -1);
}

TEST(BuiltinRegistry, DuplicateNameAddsEntryAndReportsIt) {
  EnableRaising();
  Function_Add("reg_dup", kwl_test_twice, 1, false);
  const int32_t first = Function_FindBuiltin("reg_dup");
  EXPECT_EQ(ErrorOf([] { Function_Add("reg_dup", kwl_test_thrice, 1, false); }),
            "Function_Add being called twice for the same function name reg_dup");
  // Lookup now finds the later entry, while the earlier one stays reachable by its index.
  const int32_t second = Function_FindBuiltin("reg_dup");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(Function_GetEntry(first)->function, &kwl_test_twice);
  EXPECT_EQ(Function_GetEntry(second)->function, &kwl_test_thrice);
}

TEST(BuiltinRegistry, GrowsInSteps) {
  EnableRaising();
  // Many registrations keep every earlier entry and name.
  static std::string names[1200];
  const int32_t base = Function_Count();
  for (int i = 0; i < 1200; ++i) {
    names[i] = "reg_bulk_" + std::to_string(i);
    // The strings sit in a static array, so the pointers handed over here stay valid after the
    // test.
    Function_Add(names[i].c_str(), i % 2 ? kwl_test_twice : kwl_test_thrice, i % 17, false);
  }
  // Samples 13 entries, 0 to 1164; entry 97, for example, must have argc 97 % 17 = 12.
  for (int i = 0; i < 1200; i += 97) {
    EXPECT_EQ(Function_FindBuiltin(names[i].c_str()), base + i);
    EXPECT_EQ(Function_GetEntry(base + i)->argc, i % 17);
  }
}

// The child reports through its exit code, 0 only if each check held, since the parent sees
// nothing else of its state.
TEST(BuiltinRegistryDeathTest, ResetEmptiesTableAndNamesForARestart) {
  // In a child process, so the other tests keep their registrations.
  EXPECT_EXIT(
      {
        EnableRaising();
        Function_Add("reg_reset", kwl_test_twice, 1, false);
        Function_Reset();
        bool ok = Function_Count() == 0 && Function_FindBuiltin("reg_reset") == -1;
        // Registering again after the release reports no duplicate.
        ok = ok && ErrorOf([] { Function_Add("reg_reset", kwl_test_twice, 1, false); }).empty();
        ok = ok && Function_FindBuiltin("reg_reset") == 0;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
