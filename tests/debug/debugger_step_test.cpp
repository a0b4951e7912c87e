// Stepping through interpreted code: a step records where the code stands
// (unit, line, self, call depth) and the debug loop stops where the kind says:
// into at the next line anywhere, over at the next line not deeper, out once
// back in the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "debug_code.h"
#include "debugger_client.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_frame.h"
#include "runtime/script/vm_interpreter.h"
#include "value/instance_fixture.h"

using namespace debug_test;

namespace {

struct Where {
  std::string unit;
  int32_t line;
  bool operator==(const Where& o) const { return unit == o.unit && line == o.line; }
};

std::ostream& operator<<(std::ostream& out, const Where& w) { return out << w.unit << ":" << w.line; }

std::vector<Where> g_stops;
std::deque<int32_t> g_plan;  // the step asked for at each stop; none left: the game runs on

// What the debugger does at a stop: note where, then step as planned.
void AtStop(const uint32_t*, int32_t) {
  VMExec* ctx = VM_CurrentFrame();
  g_stops.push_back({ctx->code->m_name, VM_LineAt(ctx, ctx->currentPc)});
  if (g_plan.empty()) return;
  Debug_Step(g_plan.front());
  g_plan.pop_front();
}

// outer: line 1 sets a, line 2 calls inner, line 3 sets a again, line 4 returns it.
const std::string kInner = ".line 10\n" + Num(5) + "popz.v\n.line 11\n" + Num(6) + "popz.v\n.line 12\n" + Num(0) +
                           "ret.v\n";
const std::string kOuter = ".locals 1\n.line 1\n" + Num(1) + "pop.v.v local.a\n.line 2\n" + CallGlobal("step_inner") +
                           ".line 3\n" + Num(2) + "pop.v.v local.a\n.line 4\npush.v local.a\nret.v\n";

class DebuggerStep : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    vm_test::RegisterBuiltins();
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    m_self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    m_inner = LinedUnit(kInner, "step_inner");
    m_outer = LinedUnit(kOuter, "step_outer");
    ASSERT_NE(m_inner, nullptr);
    ASSERT_NE(m_outer, nullptr);
    StoreFunction("step_inner", m_inner.get());
    g_stops.clear();
    g_plan.clear();
    Breakpoints_Clear();  // as start-up does
    g_VMBreakpointHook = AtStop;
    VM_SetDebuggerAttached(true);
  }
  void TearDown() override {
    VM_SetDebuggerAttached(false);
    g_VMBreakpointHook = nullptr;
    g_VMStepRequest = VMStepRequest{};
    Debug_ClearBreakpoints();
    InstanceFixture::TearDown();
  }
  // A breakpoint on the first instruction of a line of outer.
  void BreakAtOuterLine(int32_t line) {
    orvbuild::Assembly a;
    std::string error;
    ASSERT_TRUE(orvbuild::AssembleBytecode(kOuter, &a, &error)) << error;
    for (const auto& [offset, l] : a.lines) {
      if (l != line) continue;
      ASSERT_GE(Breakpoints_Add(reinterpret_cast<uint32_t*>(m_outer->m_bytecode->m_code + offset), 0, nullptr), 0);
      Breakpoints_Arm();
      return;
    }
    FAIL() << "no line " << line;
  }
  double RunOuter() {
    RValue r = vm_test::RunUnit(m_outer.get(), m_self, m_self);
    const double value = r.real;
    RValue_Free(&r);
    return value;
  }

  QkObjectBase* m_self = nullptr;
  vm_test::Unit m_inner, m_outer;
};

TEST_F(DebuggerStep, EachKindStopsWhereADebuggerUserExpects) {
  const struct {
    const char* what;
    std::vector<int32_t> plan;
    std::vector<Where> stops;
  } cases[] = {
      {"into the call, over, out, over",
       {kDebugStepInto, kDebugStepOver, kDebugStepOut, kDebugStepOver},
       {{"step_outer", 2}, {"step_inner", 10}, {"step_inner", 11}, {"step_outer", 2}, {"step_outer", 3}}},
      {"over the call, over",
       {kDebugStepOver, kDebugStepOver},
       {{"step_outer", 2}, {"step_outer", 3}, {"step_outer", 4}}},
      {"into, then out of the outermost code",
       {kDebugStepInto, kDebugStepOut},
       {{"step_outer", 2}, {"step_inner", 10}, {"step_outer", 2}}},
      {"a kind the interpreter does not know never stops", {7}, {{"step_outer", 2}}},
  };
  for (const auto& c : cases) {
    g_stops.clear();
    g_plan.assign(c.plan.begin(), c.plan.end());
    BreakAtOuterLine(2);
    EXPECT_EQ(RunOuter(), 2) << c.what;  // every instruction still ran once
    EXPECT_EQ(g_stops, c.stops) << c.what;
    EXPECT_TRUE(g_plan.empty()) << c.what;
    Debug_ClearBreakpoints();
  }
}

TEST_F(DebuggerStep, AStepRecordsTheUnitLineSelfAndDepth) {
  // Without running code there is no position: line -1, nothing else.
  Debug_Step(kDebugStepOver);
  EXPECT_EQ(g_VMStepRequest.kind, kDebugStepOver);
  EXPECT_EQ(g_VMStepRequest.line, -1);
  EXPECT_EQ(g_VMStepRequest.code, nullptr);
  EXPECT_EQ(g_VMStepRequest.depth, 0);
  // A kind the link does not know is kept as sent.
  Debug_Step(7);
  EXPECT_EQ(g_VMStepRequest.kind, 7);
  g_VMStepRequest = VMStepRequest{};

  // Inside inner (called from outer) the depth counts both functions.
  static VMStepRequest seen;
  g_VMBreakpointHook = [](const uint32_t*, int32_t) {
    Debug_Step(kDebugStepOut);
    seen = g_VMStepRequest;
    g_VMStepRequest.kind = kVMStepNone;
  };
  ASSERT_GE(Breakpoints_Add(reinterpret_cast<uint32_t*>(m_inner->m_bytecode->m_code), 0, nullptr), 0);
  Breakpoints_Arm();
  EXPECT_EQ(RunOuter(), 2);
  EXPECT_EQ(seen.kind, kDebugStepOut);
  EXPECT_EQ(seen.line, 10);
  EXPECT_EQ(seen.code, m_inner.get());
  EXPECT_EQ(seen.self, m_self);
  EXPECT_EQ(seen.depth, 2);
}

// Without a line table every instruction is a line of its own: a step into
// stops at the next instruction.
TEST_F(DebuggerStep, WithoutLinesEachInstructionIsALine) {
  vm_test::Unit plain = vm_test::Assemble(Num(1) + Num(2) + "add.v.v\nret.v", "step_plain");
  ASSERT_GE(Breakpoints_Add(reinterpret_cast<uint32_t*>(plain->m_bytecode->m_code), 0, nullptr), 0);
  Breakpoints_Arm();
  g_plan = {kDebugStepInto, kDebugStepInto};
  RValue r = vm_test::RunUnit(plain.get(), m_self);
  EXPECT_EQ(r.real, 3);
  ASSERT_EQ(g_stops.size(), 3u);
  EXPECT_LT(g_stops[0].line, g_stops[1].line);
  EXPECT_LT(g_stops[1].line, g_stops[2].line);
}

// Code that runs long keeps the debugger answered, and a pause asked for
// meanwhile holds the game where that code stands.
std::atomic<bool> g_letItEnd{false};
std::chrono::steady_clock::time_point g_giveUpAt;  // a bound should the code never be held
void ShouldStop(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, g_letItEnd || std::chrono::steady_clock::now() > g_giveUpAt ? 1 : 0);
}

TEST_F(DebuggerStep, LongRunningCodeIsServedAndHeldWhenPaused) {
  if (Function_FindBuiltin("step_should_stop") < 0) Function_Add("step_should_stop", ShouldStop, 0, false);
  const int port = FreePort();
  ASSERT_TRUE(DebugLink_Start(port, false));
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  g_letItEnd = false;
  g_giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  vm_test::Unit loop =
      vm_test::Assemble("top:\ncall.i step_should_stop 0\nconv.v.b\nbt done\nb top\ndone:\n" + Num(7) + "ret.v",
                        "step_loop");
  uint64_t heldAt = 0;
  std::thread debugger([&] {
    client.Command(kDebugCmdPause);
    auto answer = [&] {
      const std::string head = client.Receive(8, false);
      uint32_t size = 0;
      if (head.size() == 8) std::memcpy(&size, head.data() + 4, 4);
      return size > 8 ? head + client.Receive(size - 8, false) : head;
    };
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < g_giveUpAt) {
      client.Packet(kDebugCmdUpdate, {1, 0});
      Reader r(answer());
      r.Skip(12);
      held = r.U32() == 1;
    }
    if (!held) return;
    client.Packet(11, {0});
    Reader state(answer());
    state.Skip(12);
    if (state.U32() == 1) {
      state.U32();
      state.U64();
      heldAt = state.U64();
    }
    client.Command(kDebugCmdResume);
    g_letItEnd = true;
  });
  RValue r = vm_test::RunUnit(loop.get(), m_self);
  debugger.join();
  EXPECT_EQ(r.real, 7);
  const uint64_t code = reinterpret_cast<uintptr_t>(loop->m_bytecode->m_code);
  EXPECT_GE(heldAt, code);  // held inside the loop's code
  EXPECT_LT(heldAt, code + uint64_t(loop->m_bytecode->m_size));
  DebugLink_Stop();
}

}  // namespace
