// Debug messages (console and the -debugoutput file), the overlay switches,
// debug_event, native-call argument checks and events run by hand.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "builtin_test_support.h"
#include "runtime/audio/audio.h"
#include "runtime/builtins/event_builtins.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/platform/console.h"
#include "runtime/script/vm_context.h"
#include "runtime/value/gc.h"
#include "runtime/world/mp_grid.h"
#include "value/instance_fixture.h"

using namespace builtin_test;

namespace {

// Adds the builtins to the instance fixture. SetUpBuiltins creates the global object and the
// builtin variables only where they are missing, so it keeps what the base SetUp has already made.
class EventAndDebugBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
  }
};

TEST_F(EventAndDebugBuiltins, MessagesAreFormattedAndPrinted) {
  struct Case {
    // A function, not a ready list: Call takes its values over and releases them, so each case
    // builds its arguments just before they are used.
    std::vector<RValue> (*args)();
    const char* printed;
  };
  // Only a string in first place works as a format; after a number the remaining arguments are
  // ignored. A placeholder without a value stays as written, doubled braces print as single ones,
  // and 2.5 comes out with two decimals while whole numbers have none.
  const Case cases[] = {
      {[] { return std::vector<RValue>{Str("{0}+{1}"), Real(1), Real(2)}; }, "1+2\n"},
      {[] { return std::vector<RValue>{Real(5), Str("x")}; }, "5\n"},
      {[] { return std::vector<RValue>{Str("{0}")}; }, "{0}\n"},
      {[] { return std::vector<RValue>{Str("{{}} {0}"), Str("x")}; }, "{} x\n"},
      {[] { return std::vector<RValue>{Real(2.5)}; }, "2.50\n"},
  };
  for (const Case& c : cases) {
    CaptureConsole console;
    Call("show_debug_message", c.args());
    EXPECT_EQ(console.text, c.printed) << "case " << (&c - cases);
  }
  CaptureConsole console;
  Call("show_debug_message_ext", {Str("{1}{0}"), Arr({Str("a"), Str("b")})});
  EXPECT_EQ(console.text, "ba\n");
  EXPECT_EQ(ErrorOf("show_debug_message_ext", {Real(1), Arr({})}), "show_debug_message_ext :: argument 0 is not a string");
  EXPECT_EQ(ErrorOf("show_debug_message_ext", {Str("x"), Real(1)}), "show_debug_message_ext :: argument 1 is not an array");
}

TEST_F(EventAndDebugBuiltins, LongMessagesArePrintedInPieces) {
  CaptureConsole pieces;
  // With the newline the text has 2501 characters: two pieces of 1023 leave 455, which are 454
  // letters and the newline.
  DebugMessage_Print(std::string(2500, 'm').c_str());
  // An assertion that stops the test, because the lines below index the pieces.
  ASSERT_EQ(pieces.calls.size(), 3u);
  EXPECT_EQ(pieces.calls[0].size(), 1023u);
  EXPECT_EQ(pieces.calls[1].size(), 1023u);
  EXPECT_EQ(pieces.calls[2], std::string(454, 'm') + "\n");
}

// show_debug_message reaches the real console and its -debugoutput file.
TEST_F(EventAndDebugBuiltins, MessagesReachTheDebugOutputFile) {
  // A writable array, since mkstemp replaces the X characters with the name it has chosen.
  char path[] = "/tmp/orvolith_debugoutput_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the name is needed from here on: the console is given the path, not this descriptor.
  close(fd);
  const ConsoleFileSetting saved = g_DebugOutputFile;
  g_DebugOutputFile.on = true;
  g_DebugOutputFile.path = path;
  Call("show_debug_message", {Str("hello {0}"), Str("file")});
  // The setting is process-wide, so it is put back at once; otherwise later messages would go to
  // this file too.
  g_DebugOutputFile = saved;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Removed before the comparison, so the file is gone whether or not the text matches.
  std::remove(path);
  EXPECT_EQ(text.str(), "hello file\n");
}

TEST_F(EventAndDebugBuiltins, OverlaySwitches) {
  OverlayFlags = 0x40000002;
  OverlayCollapsedFlags = 0;
  Call("show_debug_overlay", {Bool(false)});
  EXPECT_EQ(OverlayFlags, 0x2u);  // window bits stay
  EXPECT_EQ(Call("is_debug_overlay_open").v.real, 0);
  // Any index other than -1 would do: it makes the reset by the next call visible.
  OverlayGamepadIndex = 3;
  // With the second argument undefined, the windows come up collapsed. The scale of 10 is held to
  // its upper limit of 4, and the gamepad arguments left out fall back to navigation on and index
  // -1.
  Call("show_debug_overlay", {Bool(true), Undef(), Real(10)});
  EXPECT_EQ(OverlayFlags, 0x40000002u);
  EXPECT_EQ(OverlayCollapsedFlags, 0x40000002u);
  EXPECT_EQ(OverlayScale, 4.0f);
  EXPECT_EQ(OverlayGamepadNav, 1);
  EXPECT_EQ(OverlayGamepadIndex, -1);
  // The lower limits: scale 0.1 becomes 0.5 and alpha -3 becomes 0. The gamepad index 2.7 is cut
  // to 2, and only 0x40000000 remains in the collapsed flags.
  Call("show_debug_overlay", {Bool(true), Bool(false), Real(0.1), Real(-3), Bool(false), Real(2.7)});
  EXPECT_EQ(OverlayCollapsedFlags, 0x40000000u);
  EXPECT_EQ(OverlayScale, 0.5f);
  EXPECT_EQ(OverlayAlpha, 0.0f);
  EXPECT_EQ(OverlayGamepadNav, 0);
  EXPECT_EQ(OverlayGamepadIndex, 2);
  Call("show_debug_log", {Bool(true)});
  EXPECT_EQ(OverlayFlags & 0x40000004u, 0x40000004u);
  Call("show_debug_log", {Bool(false)});
  EXPECT_EQ(Call("is_debug_overlay_open").v.real, 0);  // closing the log closes the overlay
  // These flags are globals that the fixture's SetUp shown here does not reset, so the test clears
  // them itself.
  OverlayFlags = 0;
  OverlayCollapsedFlags = 0;
}

// An argument that cannot be read leaves the result off the collector's owner
// stack (else it and what it holds stay rooted for the rest of the run).
TEST_F(EventAndDebugBuiltins, DebugEventArgumentErrorsLeaveNoOwnerBehind) {
  RValue unset;
  RValue_SetUnset(&unset);
  // One call fails on its second argument, after a valid command, and the other on the command
  // itself. Each list serves for one call only, because that call releases the values in it.
  const std::vector<std::vector<RValue>> calls = {{Str("DumpMemory"), Str("yes")}, {unset}};
  for (const std::vector<RValue>& args : calls) {
    // Compared with the count just before the call, not with zero, so owners held elsewhere do not
    // matter.
    const int owners = GC_OwnerCount();
    EXPECT_NE(ErrorOf("debug_event", args), "");
    EXPECT_EQ(GC_OwnerCount(), owners);
  }
}

TEST_F(EventAndDebugBuiltins, DebugEventCommands) {
  {
    CaptureConsole console;
    Held empty = Call("debug_event", {Str("nothing")});
    ASSERT_EQ(empty.v.kind, VALUE_OBJECT);
    // A counted copy, because Call releases its arguments and empty releases its own value at the
    // end of the block. Passing empty.v itself would release the struct twice.
    EXPECT_EQ(Call("variable_struct_names_count", {empty.Copy()}).v.real, 0);
    Held memory = Call("debug_event", {Str("DumpMe"), Bool(true)});
    EXPECT_NE(memory.v.obj->FindMember("totalUsed"), nullptr);
    EXPECT_EQ(console.text, "");  // quiet
  }
  Call("debug_event", {Str("VMBadRefsIgnore")});
  EXPECT_TRUE(g_VMBadRefsIgnore);
  Call("debug_event", {Str("VMBadRefsCrash")});
  EXPECT_FALSE(g_VMBadRefsIgnore);
  Held used = Call("debug_event", {Str("GetUsedMem")});
  EXPECT_EQ(used.v.obj->FindMember("usedMem")->real, -1);
  {
    // A runner without audio: the emitter count is asked quietly.
    g_NoAudio = true;
    CaptureConsole console;
    // The second argument silences the report. The next call leaves it out, and the same capture,
    // still empty, then receives the text.
    Held counts = Call("debug_event", {Str("ResourceCounts"), Bool(true)});
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(counts.v.obj->FindMember("listCount")->real, 0);
    EXPECT_EQ(counts.v.obj->FindMember("listMaxIndex")->real, -1);
    EXPECT_NE(counts.v.obj->FindMember("surfaceCount"), nullptr);
    EXPECT_NE(counts.v.obj->FindMember("timelineCount"), nullptr);
    Call("debug_event", {Str("ResourceCounts")});
    // rfind with position 0 matches only at the very start, so the counts that follow in the
    // report are left open.
    EXPECT_EQ(console.text.rfind("Resource Counts\nDS Lists: 0 (Max Index -1 Allocated Size 0)\n", 0), 0u);
    g_NoAudio = false;
  }
  {
    // Motion-planning grids count from their table: three made, the first destroyed.
    MPGrid_FreeAll();
    for (int i = 0; i < 3; ++i) MPGrid_Create(0, 0, 4, 4, 8, 8);
    // Destroying a grid frees its slot without closing the gap: the count falls to 2, while the
    // highest index stays 2 and the table keeps its 3 entries.
    MPGrid_Destroy(0);
    g_NoAudio = true;
    CaptureConsole console;
    Held counts = Call("debug_event", {Str("ResourceCounts")});
    g_NoAudio = false;
    EXPECT_EQ(counts.v.obj->FindMember("mpGridCount")->real, 2);
    EXPECT_EQ(counts.v.obj->FindMember("mpGridMaxIndex")->real, 2);
    EXPECT_EQ(counts.v.obj->FindMember("mpGridArrayAllocatedSize")->real, 3);
    EXPECT_NE(console.text.find("MPGrids : 2 (Max Index 2 Allocated Size 3)\n"), std::string::npos);
    MPGrid_FreeAll();
  }
  AddObject(2)->SetName("obj_a");
  CInstance* a = Make(2);
  InRoom(a);
  CaptureConsole console;
  Call("debug_event", {Str("DumpInstances")});
  EXPECT_EQ(console.text, "Instance 0 of type obj_a\n");
  // Takes the instance out of the room's list again now that the dump has been checked.
  m_room.UnlinkInstance(a);
  Call("debug_event", {Str("ErrorOnWarning")});
  EXPECT_TRUE(g_WarningsAreErrors);
  // Reset at once, as the switch is global and would otherwise carry over into the tests that
  // follow.
  g_WarningsAreErrors = false;
}

TEST_F(EventAndDebugBuiltins, ExternalDefineChecksItsArguments) {
  // The fifth argument says how many argument types follow. Here it is missing altogether; in the
  // next call it says 2 but only one type is given.
  EXPECT_EQ(ErrorOf("external_define", {Str("lib"), Str("f"), Real(0), Real(0)}),
            "Wrong number of arguments to external_define()");
  EXPECT_EQ(ErrorOf("external_define", {Str("lib"), Str("f"), Real(0), Real(0), Real(2), Real(0)}),
            "Wrong number of arguments to external_define()");
  std::vector<RValue> withString = {Str("lib"), Str("f"), Real(0), Real(0), Real(6)};
  // Type 1 marks a string argument. A single one among six is enough to be refused, since strings
  // are allowed only with up to four arguments.
  for (int i = 0; i < 6; ++i) withString.push_back(Real(i == 3 ? 1 : 0));
  EXPECT_EQ(ErrorOf("external_define", withString), "DLL functions with more than 4 arguments cannot have string arguments");
  std::vector<RValue> tooMany = {Str("lib"), Str("f"), Real(0), Real(0), Real(17)};
  // All of them numeric, so the string rule cannot apply and the limit of 16 is what refuses the
  // call.
  for (int i = 0; i < 17; ++i) tooMany.push_back(Real(0));
  EXPECT_EQ(ErrorOf("external_define", tooMany), "DLL functions can have at most 16 arguments");
  // The counts agree here, so the argument checks pass and the error comes from the definition
  // itself.
  EXPECT_EQ(ErrorOf("external_define", {Str("lib"), Str("f"), Real(0), Real(0), Real(0)}),
            "Error defining an external function.");
  // An id that names no function gives -1 and raises nothing.
  EXPECT_EQ(Call("external_call", {Real(-1)}).v.real, -1);
}

}  // namespace
