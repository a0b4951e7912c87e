// The debugger's breakpoints and its restart. A breakpoint names the address
// of an instruction word in the bytecode the game-data packet published; an
// address that is not the start of an instruction of some code unit is never
// written. A breakpoint may carry a condition: bytecode that must leave a
// number above 0.5 for the game to stop there.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_out.h"
#include "runtime/debug/debugger_watch.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_prepared.h"
#include "runtime/value/arguments.h"

namespace {

bool s_breakpointsReceived = false;
bool s_restartPending = false;

// The code unit whose bytecode holds an address, or null (code freed since).
VMBuffer* BufferHolding(uint64_t address) {
  for (CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) {
    VMBuffer* buffer = code->m_bytecode;
    if (buffer == nullptr || buffer->m_code == nullptr || buffer->m_size <= 0) continue;
    const uint64_t first = reinterpret_cast<uintptr_t>(buffer->m_code);
    if (address >= first && address < first + uint64_t(buffer->m_size)) return buffer;
  }
  return nullptr;
}

// The verified copy's word at an instruction of published bytecode: the
// instruction itself, whatever the live code holds there now. False when the
// address is no instruction of any code unit.
bool InstructionAt(uint64_t address, uint32_t* word) {
  VMBuffer* buffer = BufferHolding(address);
  if (buffer == nullptr || !buffer->Prepare()) return false;
  const VMPrepared* p = buffer->m_prepared;
  const int64_t offset = int64_t(address - reinterpret_cast<uintptr_t>(buffer->m_code));
  const int32_t i = VMPrepared_InstructionAt(p, offset);
  if (i < 0 || i >= p->count) return false;
  std::memcpy(word, p->code + offset, 4);
  return true;
}

void FreeEntry(BreakpointEntry& e) {
  MemoryManager::Free(e.data);
  e.data = nullptr;
  e.value = 0;
  e.address = kBreakpointFree;
  e.savedWord = 0;
}

// A new entry takes the instruction's word; an address with an entry already
// keeps that entry (and its condition). The block is the entry's or freed.
void Breakpoint_Add(uint64_t address, int32_t byteCount, void* data) {
  uint32_t word = 0;
  if (address == kBreakpointFree || Breakpoints_Find(address) != nullptr || !InstructionAt(address, &word)) {
    MemoryManager::Free(data);
    return;
  }
  for (int32_t i = 0; i < kBreakpointSearchable; ++i) {
    BreakpointEntry& e = g_Breakpoints[i];
    if (e.address != kBreakpointFree) continue;
    e.savedWord = word;
    e.address = address;
    e.value = byteCount;
    e.data = data;
    return;
  }
  MemoryManager::Free(data);  // the table is full
}

// The instruction goes back in place even while the breakpoint is armed.
void Breakpoint_Remove(uint64_t address) {
  BreakpointEntry* e = address != kBreakpointFree ? Breakpoints_Find(address) : nullptr;
  if (e == nullptr) return;
  uint32_t live;
  std::memcpy(&live, reinterpret_cast<void*>(uintptr_t(address)), 4);
  if (live == vm::kBreakWord) std::memcpy(reinterpret_cast<void*>(uintptr_t(address)), &e->savedWord, 4);
  FreeEntry(*e);
}

}  // namespace

void Debug_SetBreakpoints(const uint8_t* data, int32_t length) {
  DebugRequest request(data, length);
  request.Skip(16);
  const uint32_t count = request.U32();
  s_breakpointsReceived = true;
  for (uint32_t k = 0; k < count && !request.AtEnd(); ++k) {
    const uint64_t address = request.U64();
    const bool set = request.U32() != 0;
    const std::vector<uint8_t> bytes = request.Bytes(request.U32());
    if (!set) {
      Breakpoint_Remove(address);
      continue;
    }
    void* block = nullptr;
    if (!bytes.empty()) {
      block = MemoryManager::Alloc(bytes.size(), kDebugLinkMemoryTag, __LINE__, false);
      if (block != nullptr) std::memcpy(block, bytes.data(), bytes.size());
    }
    Breakpoint_Add(address, block != nullptr ? int32_t(bytes.size()) : 0, block);
  }
}

bool Debug_BreakpointsReceived() { return s_breakpointsReceived; }

bool Debug_BreakpointConditionHolds(int32_t entry) {
  if (entry < 0 || entry >= kBreakpointCount) return true;
  const BreakpointEntry& e = g_Breakpoints[entry];
  if (e.data == nullptr || e.value <= 0) return true;
  RValue result;
  // A condition that cannot be evaluated stops the game: the debugger shows why.
  if (!Debug_EvaluateCode(static_cast<const uint8_t*>(e.data), e.value, {}, &result)) return true;
  const bool holds = RValue_ToReal(&result) > 0.5;
  RValue_Free(&result);
  return holds;
}

void Debug_ClearBreakpoints() {
  // Instructions go back only into code still loaded: at shutdown the code
  // may have gone before the link.
  for (BreakpointEntry& e : g_Breakpoints) {
    if (e.address != kBreakpointFree && BufferHolding(e.address) != nullptr) {
      std::memcpy(reinterpret_cast<void*>(uintptr_t(e.address)), &e.savedWord, 4);
    }
    if (e.address != kBreakpointFree || e.data != nullptr) FreeEntry(e);
  }
  Breakpoints_ClearEntries();
}

void Debug_Restart() {
  s_restartPending = true;
  // The code runs unbroken until the run loop has restarted the game.
  g_BreakpointsSuspended = true;
  Breakpoints_Lift();
  Command_GameRestart();
  if (Debug_IsPaused()) Debug_SetPaused(false);
}

bool Debug_RestartPending() { return s_restartPending; }

void Debug_OnGameRestarted() {
  if (DebugLink_Server() == nullptr || !s_restartPending) return;
  s_restartPending = false;
  g_BreakpointsSuspended = false;
  Breakpoints_Arm();
}

void Debug_ResetBreakpointState() {
  s_breakpointsReceived = false;
  s_restartPending = false;
  g_BreakpointsSuspended = false;
}
