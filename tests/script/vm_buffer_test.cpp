// Bytecode buffers: preparation (handlers, instruction index, the fast forms),
// code shared between buffers, the write buffer, the disassembly line and the
// breakpoint table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_disassemble.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_operand.h"
#include "vm_test_support.h"

using namespace vm;

namespace {

// A buffer over a copy of the words (the buffer frees it).
VMBuffer* BufferOf(const std::vector<uint32_t>& words) {
  const size_t bytes = words.size() * 4;
  auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(bytes > 0 ? bytes : 4, __FILE__, __LINE__, true));
  if (bytes > 0) std::memcpy(code, words.data(), bytes);
  return new VMBuffer(code, int32_t(bytes), 0, 0);
}

TEST(VMBuffer, AnEmptyBufferGetsOneEntryArrays) {
  VMBuffer* buffer = BufferOf({});
  ASSERT_TRUE(buffer->Prepare());
  ASSERT_NE(buffer->m_handlers, nullptr);
  ASSERT_NE(buffer->m_index, nullptr);
  EXPECT_EQ(buffer->m_prepared->count, 0);
  EXPECT_EQ(buffer->m_index[0], -1);
  delete buffer;
}

TEST(VMBuffer, TheInstructionIndexMarksOperandWords) {
  // push.d (3 words), conv.d.v, push.i.e 5, ret.v
  VMBuffer* buffer = BufferOf({Word(kOpPush, kTypeDouble, 0, 0), 0, 0x3FF00000, Word(kOpConv, kTypeDouble, kTypeVar, 0),
                               Word(kOpPushImmediate, kTypeShort, 0, 5), Word(kOpRet, kTypeVar, 0, 0)});
  ASSERT_TRUE(buffer->Prepare());
  const std::vector<int32_t> expected = {0, -1, -1, 1, 2, 3, -1};
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(buffer->m_index[k], expected[k]) << k;
  delete buffer;
}

TEST(VMBuffer, PreparationChoosesTheFastForms) {
  const struct {
    std::vector<uint32_t> words;
    VMHandler handler;
  } cases[] = {
      {{0x07520000u}, VM_DoConvIntToVar},                        // conv.i.v
      {{0x07520100u}, VM_DoConv},                                // bits 11-8 set: the general form
      {{0x07420000u}, VM_DoConv},                                // conv.i.b
      {{0x4555FFF9u, 0x80000000u}, VM_DoPopLocalFast},           // pop.v.v into a local
      {{0x4555FFFFu, 0x80000000u}, VM_Pop},                      // pop.v.v into self
      {{0x4555FFFFu, 0xA0000005u}, VM_DoPopSelfFast},            //   with self in the word
      {{0x4505FFFFu, 0xA0000005u}, VM_DoPopSelfFast},            // pop.v.d, self in the word
      {{0x4525FFFFu, 0xA0000005u}, VM_Pop},                      // pop.v.i: int32 values take the general form
      {{0x4555FFFEu, 0xA0000005u}, VM_Pop},                      // into other
      {{0x4555FFFFu, 0xE0000005u}, VM_Pop},                      // an instance id, not self
      {{0xC005FFFFu, 0xA0000005u}, VM_DoPushSelfFast},           // push.v of self's member
      {{0xC005FFFFu, 0x20000005u}, VM_Push},                     //   an element (index on the stack)
      {{0xC005FFFFu, 0xB0000005u}, VM_Push},                     //   for writing
      {{0xC005FFFEu, 0xA0000005u}, VM_Push},                     // other's member
      {{0xC0000000u, 0, 0x3FF00000u}, VM_DoPushWide},            // push.d
      {{0xC0030000u, 0, 1}, VM_DoPushWide},                      // push.l
      {{0xC0000000u, 0}, VM_Push},                               // push.d cut short
      {{0xC0020000u, 7}, VM_Push},                               // push.i with an operand word
      {{0xD9020001u, 100000}, VM_DoCallScriptFast},
      {{0xD9020001u, 499998}, VM_DoCallScriptFast},
      {{0xD9020001u, 499999}, VM_DoCall},                        // the script named by an argument
      {{0xD9020001u, 500000}, VM_DoCallScriptFast},              // the last of the script range
      {{0xD9020001u, 500001}, VM_DoCall},                        // an extension function
      {{0xD9020001u, 3}, VM_DoCallBuiltinFast},
      {{0x99050001u}, VM_DoCall},                                // a value call
      {{0xFF0FFFFFu}, VM_DoPopNull},                             // break: through popz's slot
  };
  for (const auto& c : cases) {
    VMBuffer* buffer = BufferOf(c.words);
    ASSERT_TRUE(buffer->Prepare());
    EXPECT_EQ(buffer->m_handlers[0], c.handler) << std::hex << c.words[0];
    delete buffer;
  }
}

TEST(VMBuffer, BuffersOverTheSameCodeArePreparedOnce) {
  const uint32_t word = Word(kOpExit, kTypeShort, 0, 0);
  auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(4, __FILE__, __LINE__, false));
  std::memcpy(code, &word, 4);
  const int32_t before = VMBuffer_PreparedCount();
  auto* first = new VMBuffer(code, 4, 0, 0, false);
  auto* second = new VMBuffer(code, 4, 0, 0, false);
  ASSERT_TRUE(first->Prepare());
  ASSERT_TRUE(second->Prepare());
  EXPECT_EQ(VMBuffer_PreparedCount(), before + 1);
  EXPECT_EQ(first->m_handlers, second->m_handlers);
  EXPECT_EQ(first->m_index, second->m_index);
  // The second going leaves the first's arrays and the cache entry.
  delete second;
  auto* third = new VMBuffer(code, 4, 0, 0, false);
  ASSERT_TRUE(third->Prepare());
  EXPECT_EQ(third->m_prepared, first->m_prepared);
  EXPECT_EQ(VMBuffer_PreparedCount(), before + 1);
  // The first going removes the cache entry (a buffer still using the arrays
  // keeps them): the next buffer over the code prepares anew.
  delete first;
  EXPECT_NE(third->m_handlers, nullptr);
  auto* fourth = new VMBuffer(code, 4, 0, 0, false);
  ASSERT_TRUE(fourth->Prepare());
  EXPECT_NE(fourth->m_prepared, third->m_prepared);
  EXPECT_EQ(VMBuffer_PreparedCount(), before + 2);
  delete third;
  delete fourth;
  EXPECT_EQ(VMBuffer_PreparedCount(), before);
  MemoryManager::Free(code);
}

TEST(VMBuffer, ABranchFieldIsASignedWordOffset) {
  EXPECT_EQ(BranchWords(0xB67FFFFFu), -1);
  EXPECT_EQ(BranchWords(0xB6000002u), 2);
  EXPECT_EQ(BranchWords(0xB6400000u), -4194304);
}

TEST(VMBuffer, DisassemblyLines) {
  const struct {
    std::vector<uint32_t> words;
    const char* line;
  } cases[] = {
      {{Word(kOpPushImmediate, kTypeShort, 0, 5)}, "[00000000] 840f0005 : 05000f84                 push.i.e  5\n"},
      {{Word(kOpConv, kTypeInt, kTypeVar, 0)}, "[00000000] 07520000 : 00005207                 conv.i.v  \n"},
      {{Word(kOpPush, kTypeInt, 0, 0), 42}, "[00000000] c0020000 : 000002c02a000000         push.i    42\n"},
      {{0xB67FFFFFu}, "[00000000] b67fffff : ffff7fb6                 b         0xfffffffc\n"},
      {{0xFF0FFFFFu}, "[00000000] ff0fffff : ffff0fff                 chkindex  \n"},
      {{0xFF02FFF5u, 0x0F000003u}, "[00000000] ff02fff5 : f5ff02ff0300000f         pushref   251658243\n"},
      {{0x1F000000u}, "[00000000] 1f000000 : 0000001f                 unknown.d.d\n"},
  };
  for (const auto& c : cases) {
    int32_t next = 0;
    const std::string line =
        VM_DisassembleLine(reinterpret_cast<const uint8_t*>(c.words.data()), int32_t(c.words.size() * 4), 0, &next);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(next, int32_t(c.words.size() * 4));
  }
}

// Type-7 operands index the debugger link's string table.
TEST(VMBuffer, DebuggerStringOperandsPrintTheirText) {
  const char* const strings[] = {"zero", "one"};
  g_VMDebugStrings = strings;
  g_VMDebugStringCount = 2;
  const uint32_t words[] = {Word(kOpPush, kTypeDebugString, 0, 0), 1};
  int32_t next = 0;
  EXPECT_EQ(VM_DisassembleLine(reinterpret_cast<const uint8_t*>(words), 8, 0, &next),
            "[00000000] c0070000 : 000007c001000000         push.ds    \"one\"\n");
  g_VMDebugStrings = nullptr;
  g_VMDebugStringCount = 0;
}

TEST(VMBuffer, TypeAndOpcodeTables) {
  const int operand[] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0};
  for (int t = 0; t < 10; ++t) EXPECT_EQ(VM_OperandSize(t), operand[t]) << t;
  EXPECT_EQ(VM_TypeSlotSize(5), 16);
  EXPECT_EQ(VM_TypeSlotSize(2), 4);
  EXPECT_EQ(VM_TypeSlotSize(0), 8);
  EXPECT_EQ(VM_TypeSlotSize(8), 0);
  EXPECT_STREQ(VM_TypeSuffix(7), ".ds");
  EXPECT_STREQ(VM_OpcodeName(0xFF, 0xFF00FFF5u), "pushref");
  EXPECT_STREQ(VM_OpcodeName(0xFF, 0xFF00FFF0u), "break");
  EXPECT_STREQ(VM_OpcodeName(0x99, 0), "call");
  EXPECT_STREQ(VM_OpcodeName(0x1E, 0), "unknown");
  // Line tables: the last entry at or before the offset.
  const uint32_t table[] = {0, 1, 8, 2, 20, 3};
  const auto* bytes = reinterpret_cast<const uint8_t*>(table);
  EXPECT_EQ(VM_FindLineEntry(bytes, sizeof table, 12), bytes + 8);
  EXPECT_EQ(VM_FindLineEntry(bytes, sizeof table, 20), bytes + 16);
  EXPECT_EQ(VM_FindLineEntry(bytes, 7, 12), nullptr);
  EXPECT_EQ(VM_FindLineEntry(nullptr, 8, 0), nullptr);
}

TEST(VMBuffer, TheWriteBufferEmitsWordsLowHalfFirst) {
  VMWriteBuffer w(4);
  w.EmitWords(1, 0x11223344u);
  w.EmitDouble(1.0);
  w.EmitInt64(-2);
  w.EmitBool(true);
  w.EmitFloat(1.0f);
  ASSERT_EQ(w.Written(), 4 + 8 + 8 + 4 + 4);
  EXPECT_GE(w.m_size, w.Written());  // grew by doubling
  uint32_t words[7];
  std::memcpy(words, w.m_code, sizeof words);
  EXPECT_EQ(words[0], 0x11223344u);
  EXPECT_EQ(words[1], 0u);
  EXPECT_EQ(words[2], 0x3FF00000u);
  EXPECT_EQ(words[3], 0xFFFFFFFEu);
  EXPECT_EQ(words[4], 0xFFFFFFFFu);
  EXPECT_EQ(words[5], 1u);
  EXPECT_EQ(words[6], 0x3F800000u);
}

TEST(Breakpoints, ArmLiftAndSuspend) {
  uint32_t code[2] = {0x12345678u, 0x9ABCDEF0u};
  Breakpoints_Clear();
  EXPECT_EQ(Breakpoints_Find(reinterpret_cast<uint64_t>(&code[0])), nullptr);
  ASSERT_EQ(Breakpoints_Add(&code[1], 7, nullptr), 0);
  // Adding the same address again reuses its entry.
  EXPECT_EQ(Breakpoints_Add(&code[1], 8, nullptr), 0);
  BreakpointEntry* entry = Breakpoints_Find(reinterpret_cast<uint64_t>(&code[1]));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->value, 8);
  EXPECT_EQ(entry->savedWord, 0x9ABCDEF0u);
  Breakpoints_Arm();
  EXPECT_EQ(code[1], kBreakWord);
  EXPECT_EQ(code[0], 0x12345678u);
  Breakpoints_Lift();
  EXPECT_EQ(code[1], 0x9ABCDEF0u);
  g_BreakpointsSuspended = true;
  Breakpoints_Arm();
  EXPECT_EQ(code[1], 0x9ABCDEF0u);
  g_BreakpointsSuspended = false;
  g_BreakpointsPending = 3;
  Breakpoints_ClearEntries();
  EXPECT_EQ(g_BreakpointsPending, 3);
  Breakpoints_Clear();
  EXPECT_EQ(g_BreakpointsPending, 0);
  EXPECT_EQ(Breakpoints_Find(reinterpret_cast<uint64_t>(&code[1])), nullptr);
}

TEST(Breakpoints, AFullTableRefusesTheNextOne) {
  Breakpoints_Clear();
  std::vector<uint32_t> words(kBreakpointSearchable + 1, 0);
  for (int32_t k = 0; k < kBreakpointSearchable; ++k) ASSERT_EQ(Breakpoints_Add(&words[size_t(k)], 0, nullptr), k);
  EXPECT_EQ(Breakpoints_Add(&words.back(), 0, nullptr), -1);
  Breakpoints_Clear();
}

}  // namespace
