/*
 * Checks how script errors and warnings are worded, raised, swallowed and displayed, and exercises
 * the text stream, source line lookup, hash map and string records. The error tests mostly turn
 * raising on, prepare event globals or compiled frames, raise inside a lambda and compare the text
 * taken from the caught exception. Flags and event globals are shared by the whole process, so
 * several tests set or reset them around their checks. The test that ends the game runs in a child
 * process, which keeps its changes away from the others.
 */
#include <gtest/gtest.h>

#include "support/capture_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/error_context.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/error_report.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/value/ref_string.h"
#include "script_test_support.h"

using namespace script_test;

namespace {


// The long message of the error the call raises.
std::string LongMessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (QkKwLException& e) {
    return StringMember(e.value, "longMessage");
  }
  // Reached only when nothing was thrown, so a missing error shows up as a mismatch with the
  // expected text.
  return "";
}

// Sets the globals that the error header is built from for one block. The destructor also runs
// when a block is left early, so the next case does not inherit this event type, number or object.
struct EventContext {
  EventContext(int32_t type, int32_t number, int32_t object, int32_t room) {
    g_CurrentEventType = type;
    g_CurrentEventNumber = number;
    g_CurrentObjectIndex = object;
    g_CurrentRoomIndex = room;
  }
  ~EventContext() { g_CurrentEventType = 0, g_CurrentEventNumber = 0, g_CurrentObjectIndex = -1; }
};

}  // namespace

TEST(RuntimeErrors, LongMessageHeadersByContext) {
  EnableRaising();
  {
    // Type 3 with number 0 gives "Step Event0". Object index 0 has no name here, so the header
    // prints <undefined>.
    EventContext step(3, 0, 0, -1);
    EXPECT_EQ(LongMessageOf([] { Code_Error("bad %d", 7); }),
              "ERROR in action number 1\nof  Step Event0 for object <undefined>:\nbad 7\n");
  }
  {
    // Type -2 selects the room form, which starts with FATAL ERROR and has no action number.
    EventContext room(-2, 0, -1, 0);
    EXPECT_EQ(LongMessageOf([] { Code_Error("oops"); }),
              "FATAL ERROR in Room Creation Code for room <undefined>\n\n\noops\n\n");
  }
  {
    // For type 100000 the event number is the time step, so 12 is printed as "time step12".
    EventContext moment(100000, 12, 0, -1);
    EXPECT_EQ(LongMessageOf([] { Code_Error("late"); }),
              "ERROR in action number 1\nat time step12 of time line <undefined>:\nlate\n");
  }
}

TEST(RuntimeErrors, MessageIsCutAt1023Characters) {
  EnableRaising();
  const std::string longText(3000, 'x');
  // The 3000 characters arrive through %s, so the cut applies to the formatted result and not to
  // the format string.
  EXPECT_EQ(ErrorOf([&] { Code_Error("%s", longText.c_str()); }).size(), 1023u);
  // The one-argument form does not format again.
  EXPECT_EQ(ErrorOf([] { Code_ErrorText("100% sure %d"); }), "100% sure %d");
}

TEST(RuntimeErrors, CompiledCallStackGoesIntoTheErrorStruct) {
  EnableRaising();
  RValue caught;
  // If nothing is thrown the value stays undefined, and the kind check below stops the test before
  // obj is read.
  RValue_SetUndefined(&caught);
  CompiledFrame* headAtCatch = nullptr;
  {
    CompiledFrameScope outer("kwl_Script_outer", 4);
    try {
      // These two frames live inside the try block, so unwinding removes them before the handler
      // body runs. The top frame is then the outer one again, while the trace built at the raise
      // still names all three.
      CompiledFrameScope middle("kwl_Script_middle", 10);
      CompiledFrameScope inner("kwl_Script_inner", -1);
      Code_Error("deep");
    } catch (QkKwLException& e) {
      // Copied because the checks below run after the exception object is gone.
      caught = *Code_GetCaughtValue(e);
      headAtCatch = CallStack_Top();
    }
    EXPECT_STREQ(headAtCatch->name, "kwl_Script_outer");
  }
  EXPECT_EQ(CallStack_Top(), nullptr);
  ASSERT_EQ(RValue_Kind(&caught), VALUE_OBJECT);
  EXPECT_STREQ(caught.obj->m_className, "QkKwLException");
  EXPECT_EQ(StringMember(caught, "message"), "deep");
  EXPECT_EQ(StringMember(caught, "script"), "kwl_Script_inner");
  const RValue* line = Member(caught, "line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(RValue_Kind(line), VALUE_REAL);
  // The line member is 0 for this error; the frames' own line numbers appear in the trace texts
  // instead.
  EXPECT_EQ(line->real, 0.0);
  const RValue* trace = Member(caught, "stacktrace");
  ASSERT_NE(trace, nullptr);
  ASSERT_EQ(RValue_Kind(trace), VALUE_ARRAY);
  ASSERT_EQ(trace->arr->length, 3);
  EXPECT_STREQ(trace->arr->items[0].str->text, "kwl_Script_inner");
  EXPECT_STREQ(trace->arr->items[1].str->text, "kwl_Script_middle (line 10)");
  EXPECT_STREQ(trace->arr->items[2].str->text, "kwl_Script_outer (line 4)");
  // Without frames the script is "unknown".
  try {
    Code_Error("flat");
  } catch (QkKwLException& e) {
    EXPECT_EQ(StringMember(e.value, "script"), "unknown");
  }
}

TEST(RuntimeErrors, SwallowingLeavesNothingBehind) {
  EnableRaising();
  g_CodeErrorFlag = false;
  {
    CodeErrorSwallowScope probe;
    // While swallowing, the error only sets the flag and nothing is thrown, hence the empty text.
    EXPECT_EQ(ErrorOf([] { Code_Error("hidden"); }), "");
    EXPECT_TRUE(g_CodeErrorFlag);
  }
  EXPECT_FALSE(g_CodeErrorFlag);
  EXPECT_FALSE(g_CodeErrorSwallow);
}

TEST(RuntimeErrors, WarningsPrintOrRaise) {
  EnableRaising();
  {
    CaptureConsole console;
    Code_Warning("careful %d", 1);
    EXPECT_EQ(console.text, "Warning! - <unknown>(0) : careful 1\n");
  }
  {
    CaptureConsole console;
    // A warning prints the frame line plus one, so 6 becomes 7, unlike the stack trace, which
    // prints the frame line unchanged.
    CompiledFrameScope frame("kwl_Script_w", 6);
    Code_Warning("again");
    EXPECT_EQ(console.text, "Warning! - kwl_Script_w(7) : again\n");
  }
  g_WarningsAreErrors = true;
  EXPECT_EQ(ErrorOf([] { Code_Warning("now %s", "fatal"); }), "now fatal");
  g_WarningsAreErrors = false;
}

TEST(RuntimeErrors, ErrorDialogLayout) {
  g_CodeErrorAbort = false;
  Code_ErrorDialog("first line\r\nsecond\tline\n\nthird");
  ASSERT_NE(g_ErrorForm.text, nullptr);
  // The text follows a ruled line. Both "\r\n" and the doubled "\n\n" end up as one "\r\n", and
  // the tab is replaced by spaces.
  EXPECT_STREQ(g_ErrorForm.text,
               "\r\n___________________________________________\r\n"
               "first line\r\nsecond       line\r\nthird");
  EXPECT_FALSE(g_ErrorForm.allowIgnore);
}

TEST(RuntimeErrorsDeathTest, ShownErrorsEndTheGameOnce) {
  // Off the main thread's raising path (no variable tables): shown, not thrown.
  EXPECT_EXIT(
      {
        CaptureConsole console;
        Thread_MarkMainThread();
        Code_SetVariableTablesReady(false);
        g_CommandLine.headless = true;
        Code_Error("first %s", "problem");
        bool ok = g_ErrorOccurred && g_CodeErrorAbort && g_NewRoom == -400 && g_ErrorLast != nullptr &&
                  std::strstr(g_ErrorLast->text, "first problem") != nullptr &&
                  console.text.find("ERROR!!! :: ERROR in action number 1\n") == 0;
        const std::string before = console.text;
        Code_Error("second");  // ignored while the abort flag is set
        ok = ok && console.text == before && std::strstr(g_ErrorLast->text, "second") == nullptr;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(TErrStream, GrowsPastItsCapacity) {
  TErrStreamConsole stream;
  const std::string chunk(10000, 'a');
  // Ten chunks make 100000 characters, so the eleventh takes the text past 102400 and the stream
  // has to grow while keeping what it holds.
  for (int i = 0; i < 12; ++i) stream.Output("%s", chunk.c_str());
  EXPECT_EQ(std::strlen(stream.Text()), 120000u);
  EXPECT_GT(stream.m_capacity, 102400u);
}

TEST(SourceLines, DirectivesAndPositions) {
  const char* source = "a = 1;\n#line other.gml 40\nb = 2;\nc = 3;\n";
  int32_t line = 0;
  char* file = nullptr;
  // Offset 2 lies before the directive, so lines count from 1 and there is no file name.
  ASSERT_TRUE(VM_FindSourceLine(source, 2, &line, &file));
  EXPECT_EQ(line, 1);
  EXPECT_EQ(file, nullptr);
  ASSERT_TRUE(VM_FindSourceLine(source, 30, &line, &file));  // inside "b = 2;"
  // The directive's number belongs to its own line, so the line below it is 40 + 1 = 41.
  EXPECT_EQ(line, 41);
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file, "other.gml");
  // The returned name is allocated for the caller, who must free it.
  MemoryManager::Free(file);
  char text[255];
  VM_CopySourceLine(source, 30, text, sizeof text);
  EXPECT_STREQ(text, "b = 2;");
  VM_CopySourceLine(nullptr, 0, text, sizeof text);
  EXPECT_STREQ(text, "<unknown source line>");
}

TEST(RuntimeHashMapTest, GrowsAtThresholdAndFinds) {
  RuntimeHashMap* map = RuntimeHashMap_Create(8, nullptr);
  int values[40];
  // The keys 0, 8, 16, 24 and 32 are equal modulo the capacity of 8. Five entries still fit; the
  // sixth, key 99, doubles the table.
  for (int i = 0; i < 5; ++i) RuntimeHashMap_InsertInt(map, i * 8, &values[i]);
  EXPECT_EQ(map->capacity, 8);
  RuntimeHashMap_InsertInt(map, 99, &values[5]);
  EXPECT_EQ(map->capacity, 16);
  // Only the addresses of the array elements are used, so the values need no initialisation.
  for (int i = 6; i < 40; ++i) RuntimeHashMap_InsertPtr(map, &values[i], &values[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RuntimeHashMap_FindInt(map, i * 8), &values[i]);
  for (int i = 6; i < 40; ++i) EXPECT_EQ(RuntimeHashMap_FindPtr(map, &values[i]), &values[i]);
  EXPECT_EQ(RuntimeHashMap_FindInt(map, 7), nullptr);
  RuntimeHashMap_InsertInt(map, 0, &values[1]);  // overwrite
  EXPECT_EQ(RuntimeHashMap_FindInt(map, 0), &values[1]);
  // 5 + 1 + 34 inserts make 40; overwriting key 0 adds nothing.
  EXPECT_EQ(map->count, 40);
  RuntimeHashMap_Destroy(map);
}

// A table that cannot grow keeps taking entries into its free slots; a full
// one refuses a new key and says so, and still overwrites a key it holds.
TEST(RuntimeHashMapTest, EntriesSurviveAFailedGrowth) {
  // The failed allocations are reported as script errors, swallowed here.
  g_CodeErrorSwallow = true;
  RuntimeHashMap* map = RuntimeHashMap_Create(8, nullptr);
  int values[9];
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(RuntimeHashMap_InsertInt(map, i, &values[i]));
  for (int i = 5; i < 8; ++i) {
    // From the sixth entry on the table tries to grow, so a failure is armed before each of these
    // inserts.
    MemoryManager::FailAllocation(0);
    EXPECT_TRUE(RuntimeHashMap_InsertInt(map, i, &values[i])) << i;
  }
  EXPECT_EQ(map->capacity, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(RuntimeHashMap_FindInt(map, i), &values[i]) << i;
  MemoryManager::FailAllocation(0);
  // All eight slots are taken, so the new key 8 is refused, while key 3 below needs no new slot.
  EXPECT_FALSE(RuntimeHashMap_InsertInt(map, 8, &values[8]));
  MemoryManager::FailAllocation(0);
  EXPECT_TRUE(RuntimeHashMap_InsertInt(map, 3, &values[8]));
  EXPECT_EQ(RuntimeHashMap_FindInt(map, 3), &values[8]);
  // Both settings outlast this test, so they are put back before the next one.
  MemoryManager::FailAllocation(-1);
  g_CodeErrorSwallow = false;
  RuntimeHashMap_Destroy(map);
}

TEST(StringHelpers, LiteralsAppendAndShare) {
  RValue literal;
  RValue_SetConstString(&literal, "abc");
  EXPECT_EQ(RefString_Length(literal.str), 3);
  EXPECT_FALSE(RefString_OwnsText(literal.str));
  RValue empty;
  RValue_SetString(&empty, "");
  RValue_AppendString(&empty, &literal);
  EXPECT_EQ(empty.str->size, 3);
  EXPECT_STREQ(empty.str->text, "abc");
  // Appending to an empty string must copy the text, not point at the literal.
  EXPECT_NE(empty.str->text, literal.str->text);
  RValue shared;
  RValue_SetUndefined(&shared);
  RValue_SetStringShared(&shared, empty.str);
  EXPECT_EQ(empty.str->refcount, 2);
  // Drops the count from 2 to 1, so the text stays alive until the next call releases the last
  // reference.
  RValue_Free(&shared);
  RValue_Free(&empty);
  RValue_Free(&literal);  // the literal text is not freed with its record
  // The result is the smaller of the text length and the limit: 6 is capped at 4, while 2 stays 2.
  EXPECT_EQ(Memory_BoundedLength("abcdef", 4), 4u);
  EXPECT_EQ(Memory_BoundedLength("ab", 4), 2u);
}
