// The debugger's breakpoints command: breakpoints go only on instructions of
// published bytecode, keep their first condition, come out again even while
// armed, and hold the game only when their condition does; the restart lifts
// them until the run loop has restarted the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "debug_code.h"
#include "debugger_client.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/script/vm_opcodes.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

using namespace debug_test;

namespace {

// push.d 1 (12 bytes), conv.d.v, push.d 2, conv.d.v, add.v.v, ret.v.
const std::string kSum = Num(1) + Num(2) + "add.v.v\nret.v";
constexpr uint32_t kSecondPush = 16;

class DebuggerBreakpoints : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    vm_test::RegisterBuiltins();
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
    client = std::make_unique<DebuggerClient>(port);
    ASSERT_TRUE(client->Login());
    ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
    unit = vm_test::Assemble(kSum, "bp_sum");
    code = unit->m_bytecode->m_code;
  }
  void TearDown() override {
    client.reset();
    DebugLink_Stop();
    g_NewRoom = ROOM_PENDING_NONE;
    InstanceFixture::TearDown();
  }
  uint64_t At(uint32_t offset) const { return reinterpret_cast<uintptr_t>(code + offset); }
  uint32_t Live(uint32_t offset) const {
    uint32_t word;
    std::memcpy(&word, code + offset, 4);
    return word;
  }
  // One breakpoints command: {address, set, condition bytes} per item; ticked until handled.
  void Send(const std::vector<std::tuple<uint64_t, bool, std::vector<uint8_t>>>& items) {
    Args a;
    a.U32(uint32_t(items.size()));
    for (const auto& [address, set, bytes] : items) {
      a.U64(address).U32(set ? 1 : 0).U32(uint32_t(bytes.size())).Raw(bytes.data(), bytes.size());
    }
    client->Send(kDebugCmdBreakpoints, a);
    client->Send(kDebugCmdNotSupported, Args());  // answered once the first is handled
    ASSERT_EQ(client->Receive(16, true).size(), 16u);
  }
  static std::vector<uint8_t> Code(const std::string& text) {
    orvbuild::Assembly a;
    std::string error;
    EXPECT_TRUE(orvbuild::AssembleBytecode(text, &a, &error)) << error;
    return a.code;
  }

  int port = 0;
  std::unique_ptr<DebuggerClient> client;
  vm_test::Unit unit;
  uint8_t* code = nullptr;
  CaptureConsole console;
};

TEST_F(DebuggerBreakpoints, OnlyInstructionsOfPublishedCodeTakeABreakpoint) {
  const uint32_t first = Live(0);
  uint8_t elsewhere[16] = {};
  Send({{At(0), true, {}},
        {At(4), true, {}},  // inside push.d's operand
        {At(uint32_t(unit->m_bytecode->m_size)), true, {}},  // just past the code
        {reinterpret_cast<uintptr_t>(elsewhere), true, {}},
        {0xFFFFFFFFull, true, {}}});
  EXPECT_TRUE(Debug_BreakpointsReceived());
  BreakpointEntry* entry = Breakpoints_Find(At(0));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->savedWord, first);
  EXPECT_EQ(Breakpoints_Find(At(4)), nullptr);
  EXPECT_EQ(Breakpoints_Find(reinterpret_cast<uintptr_t>(elsewhere)), nullptr);
  Debug_Tick();
  EXPECT_EQ(Live(0), vm::kBreakWord);  // armed between frames
  for (uint8_t b : elsewhere) EXPECT_EQ(b, 0);
}

TEST_F(DebuggerBreakpoints, ASecondBreakpointAtAnAddressKeepsTheFirst) {
  const std::vector<uint8_t> condition = Code(Num(1) + "ret.v");
  Send({{At(kSecondPush), true, {}}});
  Send({{At(kSecondPush), true, condition}});
  const BreakpointEntry* entry = Breakpoints_Find(At(kSecondPush));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->data, nullptr);
  EXPECT_EQ(entry->value, 0);
}

TEST_F(DebuggerBreakpoints, RemovingPutsTheInstructionBackEvenWhileArmed) {
  const uint32_t word = Live(kSecondPush);
  Send({{At(kSecondPush), true, {}}});
  Breakpoints_Arm();  // as while a dialog's thread answers the debugger
  ASSERT_EQ(Live(kSecondPush), vm::kBreakWord);
  Args remove;
  remove.U32(1).U64(At(kSecondPush)).U32(0).U32(0);
  client->Send(kDebugCmdBreakpoints, remove);
  client->Send(kDebugCmdNotSupported, Args());
  // Polled as that thread does: without the lift of a frame's tick.
  for (int tries = 0; tries < 10000 && Breakpoints_Find(At(kSecondPush)) != nullptr; ++tries) {
    DebugLink_Server()->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(Breakpoints_Find(At(kSecondPush)), nullptr);
  EXPECT_EQ(Live(kSecondPush), word);
}

TEST_F(DebuggerBreakpoints, AConditionHoldsAboveOneHalf) {
  const struct {
    const char* what;
    std::vector<uint8_t> condition;
    bool holds;
  } cases[] = {
      {"none", {}, true},
      {"one", Code(Num(1) + "ret.v"), true},
      {"one half", Code(Num(0.5) + "ret.v"), false},
      {"zero", Code(Num(0) + "ret.v"), false},
      {"not code at all", {0xFF, 0xFF, 0xFF, 0x7F}, true},
  };
  for (const auto& c : cases) {
    Debug_ClearBreakpoints();
    Send({{At(0), true, c.condition}});
    BreakpointEntry* entry = Breakpoints_Find(At(0));
    ASSERT_NE(entry, nullptr) << c.what;
    EXPECT_EQ(Debug_BreakpointConditionHolds(int32_t(entry - g_Breakpoints)), c.holds) << c.what;
  }
}

TEST_F(DebuggerBreakpoints, ARestartRunsTheCodeUnbrokenUntilTheGameRestarted) {
  const uint32_t word = Live(0);
  Send({{At(0), true, {}}});
  client->Command(kDebugCmdPause);
  ASSERT_TRUE(TickUntil([] { return Debug_IsPaused(); }));
  client->Command(kDebugCmdRestart);
  ASSERT_TRUE(TickUntil([] { return Debug_RestartPending(); }));
  // game_end sees the restart under way and runs no game-end code meanwhile.
  ASSERT_NE(g_DebuggerRestartPending, nullptr);
  EXPECT_TRUE(g_DebuggerRestartPending());
  EXPECT_TRUE(Game_EndRequest());
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_RESTART);
  for (int i = 0; i < 3; ++i) Debug_Tick();
  EXPECT_EQ(Live(0), word);  // the ticks leave it lifted
  ASSERT_NE(g_RunGameRestartedHook, nullptr);
  g_RunGameRestartedHook();  // as the run loop does once it restarted the game
  EXPECT_FALSE(Debug_RestartPending());
  EXPECT_FALSE(g_DebuggerRestartPending());
  EXPECT_EQ(Live(0), vm::kBreakWord);
}

TEST_F(DebuggerBreakpoints, BreakpointsInCodeFreedMeanwhileAreOnlyForgotten) {
  vm_test::Unit gone = vm_test::Assemble(kSum, "bp_gone");
  Send({{reinterpret_cast<uintptr_t>(gone->m_bytecode->m_code), true, {}}});
  Debug_Tick();
  gone.reset();
  Debug_ClearBreakpoints();  // writes nothing into the freed code (ASan would see it)
  for (const BreakpointEntry& e : g_Breakpoints) EXPECT_EQ(e.address, kBreakpointFree);
}

TEST_F(DebuggerBreakpoints, ALeavingClientTakesItsBreakpointsOut) {
  const uint32_t word = Live(0);
  Send({{At(0), true, Code(Num(1) + "ret.v")}});
  Debug_Tick();
  ASSERT_EQ(Live(0), vm::kBreakWord);
  client->Close();
  ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  EXPECT_EQ(Breakpoints_Find(At(0)), nullptr);
  EXPECT_EQ(Live(0), word);
}

// A unit prepared while one of its instructions with an operand is armed runs
// as written: the prepared copy is walked with the instruction put back.
TEST_F(DebuggerBreakpoints, CodePreparedWhileArmedRunsAsWritten) {
  VM_SetDebuggerAttached(false);
  vm_test::Unit fresh = vm_test::Assemble(kSum, "bp_fresh");
  ASSERT_GE(Breakpoints_Add(reinterpret_cast<uint32_t*>(fresh->m_bytecode->m_code), 0, nullptr), 0);
  Breakpoints_Arm();
  RValue r = vm_test::RunUnit(fresh.get());
  EXPECT_EQ(r.real, 3);
  Breakpoints_Lift();
  Breakpoints_Clear();
}

}  // namespace
