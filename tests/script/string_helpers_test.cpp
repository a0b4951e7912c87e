// Texts a script grows (appends, joins, builders, text forms) stop at the
// longest string: a record's length is a 31-bit count, and a longer text would
// leave a record that owns nothing and reads the wrong length.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/value_operators.h"
#include "script_test_support.h"
#include "support/capture_console.h"

namespace {

using script_test::ErrorOf;

// A string record that claims `length` bytes over a small block: a path that
// copied that many would read far past it, so each must refuse from the lengths
// alone. The count keeps the record from ever being freed.
class ClaimedText {
 public:
  explicit ClaimedText(size_t length) : m_record{m_bytes, 1 << 20, int32_t(0x80000000u | uint32_t(length))} {}
  RValue Value() {
    RValue v;
    v.str = &m_record;
    v.flags = 0;
    v.kind = VALUE_STRING;
    return v;
  }
  const RefString* Record() const { return &m_record; }

 private:
  char m_bytes[16] = "claimed";
  RefString m_record;
};

// Reports of failed allocations are kept (the game raises them as script
// errors; kept, the paths go on past the report and must still be sound).
std::vector<std::string> g_Reports;

class StringGrowth : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    m_saved = g_PlatformHooks.reportError;
    g_PlatformHooks.reportError = [](const char* message) { g_Reports.push_back(message); };
    g_Reports.clear();
  }
  void TearDown() override { g_PlatformHooks.reportError = m_saved; }

  // The same with reports raised, as the game has them.
  static void RaiseReports() {
    g_PlatformHooks.reportError = [](const char* message) { Code_Error("%s", message); };
  }

 private:
  void (*m_saved)(const char*) = nullptr;
};

std::string GrowthRefused(size_t bytes) {
  return "Memory allocation failed: Attempting to allocate " + std::to_string(bytes) + " bytes\n";
}

}  // namespace

TEST_F(StringGrowth, TheLongestStringIsThirtyOneBits) {
  RaiseReports();
  EXPECT_TRUE(Memory_TextFits(0x7FFFFFFF));
  EXPECT_EQ(ErrorOf([] { Memory_TextFits(0x80000000u); }), GrowthRefused(0x80000001u));
}

// Each way a script makes a text longer, given texts whose sum passes the
// longest string: refused from the lengths, before the heap is asked.
TEST_F(StringGrowth, EveryGrowingTextIsRefusedPastTheLongestString) {
  ClaimedText half(0x40000000);
  ClaimedText whole(0x7FFFFFFF);
  RValue appended = half.Value();
  RValue adopted;
  RValue_SetUndefined(&adopted);
  struct Case {
    const char* what;
    std::function<void()> grow;
    size_t refused;
  };
  const std::vector<Case> cases = {
      {"s += s (compiled code's append)",
       [&] {
         RValue source = half.Value();
         RValue_AddAssign(&appended, &source);
       },
       0x80000001u},
      {"a join of two texts (the interpreter's +)",
       [] {
         size_t total = 0;
         Memory_JoinTexts("a", 0x40000000, "b", 0x40000000, &total);
       },
       0x80000001u},
      {"a builtin's text builder (insert, replace, join, concat, trim, case...)",
       [] {
         TextBuilder out;
         out.Append("x", 0x80000000u);
       },
       0x80000001u},
      {"a builder that grows past the longest string",
       [] {
         TextBuilder out;
         out.Append("abc", 3);
         out.Append("x", 0x7FFFFFFE);
       },
       0x80000002u},
      {"a value's text form (string(), print, QkGetString)",
       [&] {
         TextFormBuffer buffer(16);
         RValue value = whole.Value();
         buffer.Append(&value);
       },
       0x80000000u},
      {"a string record taking over a block",
       [&] {
         auto* block = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true));
         RValue_AdoptString(&adopted, block, 0x80000000u);
       },
       0x80000001u},
      {"an error message's builder",
       [] {
         char bytes[16] = "";
         StringBuilder builder{bytes, INT32_MAX, INT32_MAX - 3};
         StringBuilder_Append(&builder, "abcdef");
       },
       size_t(INT32_MAX) + 4},
  };
  // operator new is the memory manager's too: counted from here.
  const int64_t bytesBefore = MemoryManager::GetBytesInUse();
  {
    CaptureConsole console;  // each report lists the memory in use
    for (const Case& c : cases) {
      g_Reports.clear();
      EXPECT_EQ(ErrorOf(c.grow), "") << c.what;
      EXPECT_EQ(g_Reports, std::vector<std::string>{GrowthRefused(c.refused)}) << c.what;
    }
  }
  g_Reports.clear();
  g_Reports.shrink_to_fit();
  // The append and the taken-over block give records of the empty text, which
  // own what they hold; the block itself is gone.
  for (RValue* made : {&appended, &adopted}) {
    ASSERT_EQ(RValue_Kind(made), VALUE_STRING);
    EXPECT_NE(made->str, half.Record());
    EXPECT_EQ(RefString_Length(made->str), 0);
    EXPECT_TRUE(RefString_OwnsText(made->str));
    RValue_Free(made);
  }
  // Nothing made on the way stays behind.
  EXPECT_EQ(MemoryManager::GetBytesInUse(), bytesBefore);
}

// As the game has it, the report raises: the append's target is left as it was.
TEST_F(StringGrowth, ARaisedReportLeavesTheAppendsTargetAsItWas) {
  RaiseReports();
  ClaimedText half(0x40000000);
  RValue target = half.Value();
  RValue source = half.Value();
  CaptureConsole console;
  EXPECT_EQ(ErrorOf([&] { RValue_AddAssign(&target, &source); }), GrowthRefused(0x80000001u));
  EXPECT_EQ(target.str, half.Record());
}

// Up to the limit texts still join as before.
TEST_F(StringGrowth, ShortTextsJoinAsBefore) {
  RValue target;
  RValue_SetString(&target, "ab");
  RValue source;
  RValue_SetString(&source, "cde");
  RValue_AppendString(&target, &source);
  ASSERT_EQ(RValue_Kind(&target), VALUE_STRING);
  EXPECT_STREQ(target.str->text, "abcde");
  EXPECT_EQ(RefString_Length(target.str), 5);
  RValue_Free(&target);
  RValue_Free(&source);

  TextBuilder out(1);
  out.Append("abc", 3);
  out.Append("de", 2);
  RValue result;
  RValue_SetUndefined(&result);
  out.MoveToResult(result);
  EXPECT_STREQ(result.str->text, "abcde");
  RValue_Free(&result);
}
