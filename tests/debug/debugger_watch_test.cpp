// Watches: code the debugger compiled, tied to this game's names and run
// where the game stands: in the frame a breakpoint holds (its locals), or on
// the dummy instance when no script runs; anything that cannot be tied or
// fails answers "Unable to evaluate".
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debug_code.h"
#include "debugger_client.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_frame.h"
#include "runtime/script/vm_interpreter.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

using namespace debug_test;

namespace {

// One watch of a request: its code from assembly text, with the names it
// refers to for the game to tie (variables by their instruction word,
// functions and strings by their operand word).
void AddWatch(Args& a, uint32_t id, const std::string& assembly) {
  orvbuild::Assembly code;
  std::string error;
  ASSERT_TRUE(orvbuild::AssembleBytecode(assembly, &code, &error)) << error;
  std::vector<std::string> strings;
  for (const auto& s : code.strings) {
    const uint32_t index = uint32_t(strings.size());
    strings.push_back(s.name);
    std::memcpy(code.code.data() + s.offset, &index, 4);
  }
  a.U32(id).Str(assembly).U32(uint32_t(code.code.size())).Raw(code.code.data(), code.code.size());
  a.U32(uint32_t(code.variables.size()));
  for (const auto& v : code.variables) a.Str(v.name).U32(1).U32(1).U32(v.offset - 4);
  a.U32(uint32_t(code.functions.size()));
  for (const auto& f : code.functions) a.Str(f.name).U32(1).U32(f.offset);
  a.U32(uint32_t(strings.size()));
  for (const auto& s : strings) a.Str(s);
  a.U32(uint32_t(code.strings.size()));
  for (const auto& s : code.strings) a.U32(s.offset);
}

class DebuggerWatch : public InstanceFixture {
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
  }
  void TearDown() override {
    client.reset();
    DebugLink_Stop();
    InstanceFixture::TearDown();
  }
  // The answers to watches {id, assembly}, in order: {id, value}.
  std::vector<std::pair<uint32_t, Reader::Value>> Watch(const std::vector<std::pair<uint32_t, std::string>>& watches,
                                                        bool tick = true) {
    Args a;
    a.U32(uint32_t(watches.size()));
    for (const auto& [id, text] : watches) AddWatch(a, id, text);
    client->Send(10, a);
    const std::string bytes = tick ? client->Answer() : ReceiveAnswer();
    Reader r(bytes);
    r.Skip(12);
    std::vector<std::pair<uint32_t, Reader::Value>> answers;
    for (uint32_t n = r.U32(), k = 0; k < n; ++k) {
      const uint32_t id = r.U32();
      answers.emplace_back(id, r.ReadValue());
    }
    EXPECT_EQ(r.Left(), 0u);
    return answers;
  }
  // An answer while the main thread serves the link itself.
  std::string ReceiveAnswer() {
    const std::string head = client->Receive(8, false);
    uint32_t size = 0;
    if (head.size() == 8) std::memcpy(&size, head.data() + 4, 4);
    return size > 8 ? head + client->Receive(size - 8, false) : head;
  }

  int port = 0;
  std::unique_ptr<DebuggerClient> client;
  CaptureConsole console;
};

TEST_F(DebuggerWatch, WithoutAScriptWatchesRunOnTheDummyInstanceInOrder) {
  const auto answers = Watch({{7, Num(2) + Num(3) + "add.v.v\nret.v"},
                              {9, "push.v self.x\nret.v"},
                              {11, "push.s \"a \\\"quoted\\\" text\"\nconv.s.v\nret.v"}});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].first, 7u);
  EXPECT_EQ(answers[0].second.number, 5);
  EXPECT_EQ(answers[1].first, 9u);
  EXPECT_EQ(answers[1].second.kind, 0u);
  EXPECT_EQ(answers[1].second.number, 0);  // x of an instance at (0, 0)
  EXPECT_EQ(answers[2].second.text, "a \"quoted\" text");
  EXPECT_EQ(VM_CurrentFrame(), nullptr);
}

TEST_F(DebuggerWatch, WhatCannotBeTiedOrFailsIsUnableToEvaluate) {
  const auto answers = Watch({{1, "push.v self.no_variable_has_this_name_at_all\nret.v"},
                              {2, "call.i no_function_has_this_name 0\nret.v"},
                              {3, Num(1) + "call.i @@throw@@ 1\nret.v"},
                              {4, "forever:\nb forever"},  // given up after a second
                              {5, Num(4) + "ret.v"}});
  ASSERT_EQ(answers.size(), 5u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(answers[size_t(k)].second.kind, 1u) << k;
    EXPECT_EQ(answers[size_t(k)].second.text, "Unable to evaluate") << k;
  }
  EXPECT_EQ(answers[4].second.number, 4);  // the next watch runs as ever
  EXPECT_EQ(console.text.find("ERROR"), std::string::npos) << console.text;
}

TEST_F(DebuggerWatch, InAHeldFrameAWatchReadsItsLocals) {
  // push.d (12 bytes), conv.d.v (4), pop.v.v (8), then the push the breakpoint holds.
  const std::string text = ".locals 1\n" + Num(41) + "pop.v.v local.held_a\npush.v local.held_a\nret.v";
  vm_test::Unit unit = vm_test::Assemble(text, "watch_held");
  ASSERT_GE(Breakpoints_Add(reinterpret_cast<uint32_t*>(unit->m_bytecode->m_code + 24), 0, nullptr), 0);
  Breakpoints_Arm();

  std::atomic<bool> done{false};
  std::vector<std::pair<uint32_t, Reader::Value>> answers;
  std::thread debugger([&] {
    // The main thread is held in the breakpoint: it serves the link there.
    for (;;) {
      client->Packet(1, {1, 0});
      Reader r(ReceiveAnswer());
      r.Skip(12);
      if (r.U32() == 1) break;
    }
    answers = Watch({{5, "push.v local.held_a\n" + Num(1) + "add.v.v\nret.v"}}, false);
    client->Command(kDebugCmdResume);
    done = true;
  });
  QkObjectBase* self = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue r = vm_test::RunUnit(unit.get(), self, self);
  debugger.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(r.real, 41);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].second.number, 42);
}

}  // namespace
