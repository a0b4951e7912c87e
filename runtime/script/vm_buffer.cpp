/*
 * Prepares bytecode for execution and builds bytecode in memory. Prepare turns a buffer's code
 * into a record holding a private copy, handlers and offset tables, and a cache keyed by code
 * address lets buffers over the same bytes share it. A user count in front of each record decides
 * when it is freed. VerifyEntry prepares on demand and remembers verified start offsets in the
 * record. The write buffer drops its prepared record before its storage grows, since both the
 * address and the size may change.
 */
#include "runtime/script/vm_buffer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/function_registry.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_prepared.h"

namespace {

constexpr const char* kTag = "Files/Code/VMBuffer";

// Code pointer -> the prepared record made for it first.
RuntimeHashMap* s_cache = nullptr;
int32_t s_preparedCount = 0;

uint32_t CacheHash(const void* code) { return uint32_t(reinterpret_cast<uintptr_t>(code) + 1) & 0x7FFFFFFFu; }

// Buffers that use a prepared record: the record goes when the last one does.
struct PreparedUse {
  VMPrepared* prepared;
  int32_t users;
};

// Asking for at least one byte means a null result stands for failure even when the code is empty.
void* Alloc(size_t bytes, bool clear) { return MemoryManager::Alloc(bytes > 0 ? bytes : 1, kTag, __LINE__, clear); }

// Picks a specialised handler where the instruction word and operand allow it, and otherwise the
// general one for the opcode's low five bits. Operands are read or relied on after checking that
// they end inside the code, so a cut-off instruction falls through to the general table.
VMHandler ChooseHandler(uint32_t word, const uint8_t* operand, const uint8_t* end) {
  using namespace vm;
  const uint8_t slot = OpcodeOf(word) & 0x1F;
  if (slot == 5 && HasOperand(word) && (word & 0xFFFFFF) == 0x55FFF9) return VM_DoPopLocalFast;
  if (slot == 7 && (word & 0xFF0F00) == 0x520000) return VM_DoConvIntToVar;
  const uint8_t op = OpcodeOf(word);
  if (op == kOpPush && (FirstType(word) == kTypeDouble || FirstType(word) == kTypeLong) && operand + 8 <= end) {
    return VM_DoPushWide;
  }
  if ((op == kOpPush || op == kOpPop) && FirstType(word) == kTypeVar && operand + 4 <= end &&
      VM_IsSelfMemberReference(word, operand)) {
    if (op == kOpPush) return VM_DoPushSelfFast;
    if (SecondType(word) == kTypeVar || SecondType(word) == kTypeDouble) return VM_DoPopSelfFast;
  }
  if (slot == 25 && FirstType(word) == kTypeInt && HasOperand(word) && operand + 4 <= end) {
    int32_t f;
    std::memcpy(&f, operand, 4);
    // 500000 ends the script range; 499999 reads its script from the stack.
    if (f >= 100000 && f <= 500000 && f != 499999) return VM_DoCallScriptFast;
    if (f >= 0 && f <= 99999) return VM_DoCallBuiltinFast;
  }
  return g_VMHandlers[slot];
}

// Frees what the record points to but not the record, which shares a block with its user count. It
// also serves half-built records, whose unset pointers are null because that block was cleared.
void FreeRecord(VMPrepared* p) {
  MemoryManager::Free(p->code);
  MemoryManager::Free(p->handlers);
  MemoryManager::Free(p->ops);
  MemoryManager::Free(p->index);
  MemoryManager::Free(p->offsets);
  MemoryManager::Free(p->shapes);
  MemoryManager::Free(p->nodes);
  MemoryManager::Free(p->trySites);
  MemoryManager::Free(p->stackTargetWiths);
  MemoryManager::Free(p->entries);
  RuntimeHashMap_Destroy(p->nodeMap);
  --s_preparedCount;
}

// The prepared record with its user count in front of it.
PreparedUse* UseOf(VMPrepared* p) { return reinterpret_cast<PreparedUse*>(p) - 1; }

VMPrepared* MakeRecord(VMBuffer* owner) {
  // One block holds the count and then the record, so UseOf can step back from the record to its
  // count. The block must be freed through the count's address.
  auto* use = static_cast<PreparedUse*>(Alloc(sizeof(PreparedUse) + sizeof(VMPrepared), true));
  if (use == nullptr) return nullptr;
  auto* p = reinterpret_cast<VMPrepared*>(use + 1);
  use->prepared = p;
  use->users = 1;
  // Counted before the first failure exit, because FreeRecord takes one off again.
  ++s_preparedCount;
  p->owner = owner;
  p->source = owner->m_code;
  p->size = owner->m_size > 0 ? owner->m_size : 0;
  const uint8_t* code = owner->m_code;
  const int32_t size = p->size;
  p->code = static_cast<uint8_t*>(Alloc(size_t(size), false));
  if (p->code == nullptr) {
    FreeRecord(p);
    MemoryManager::Free(use);
    return nullptr;
  }
  if (size > 0) std::memcpy(p->code, code, size_t(size));
  // The copy holds the instructions that armed breakpoints replaced; it is
  // walked rather than the live code, whose break words have another length.
  const uint64_t first = reinterpret_cast<uint64_t>(code);
  for (const BreakpointEntry& e : g_Breakpoints) {
    // A saved word is restored where all four of its bytes lie inside this code, and below, where
    // it starts on a word boundary counted from the code's start.
    if (e.address == kBreakpointFree || e.address < first || e.address + 4 > first + uint64_t(size)) continue;
    if ((e.address - first) % 4 == 0) std::memcpy(p->code + (e.address - first), &e.savedWord, 4);
  }

  // A first walk counts the instructions so that the arrays can be sized once; the walk further
  // down must advance in the same way to fill them.
  int32_t count = 0;
  for (int64_t at = 0; at + 4 <= size; ++count) {
    uint32_t word;
    std::memcpy(&word, p->code + at, 4);
    at += vm::InstructionSize(word);
  }
  p->count = count;
  p->handlers = static_cast<VMHandler*>(Alloc(sizeof(VMHandler) * size_t(count + 1), true));
  p->ops = static_cast<VMPreparedOp*>(Alloc(sizeof(VMPreparedOp) * size_t(count + 1), true));
  p->index = static_cast<int32_t*>(Alloc(sizeof(int32_t) * size_t(size / 4 + 1), false));
  p->offsets = static_cast<uint32_t*>(Alloc(sizeof(uint32_t) * size_t(count + 1), false));
  p->shapes = static_cast<int32_t*>(Alloc(sizeof(int32_t) * size_t(count + 1), false));
  // The empty stack is shape 0.
  p->nodes = static_cast<VMShapeNode*>(Alloc(sizeof(VMShapeNode) * 16, true));
  if (p->handlers == nullptr || p->ops == nullptr || p->index == nullptr || p->offsets == nullptr ||
      p->shapes == nullptr || p->nodes == nullptr) {
    FreeRecord(p);
    MemoryManager::Free(use);
    return nullptr;
  }
  // Words that start no instruction keep -1, so an offset into the middle of an operand can be
  // told from a real start.
  for (int32_t k = 0; k <= size / 4; ++k) p->index[k] = -1;
  for (int32_t k = 0; k <= count; ++k) p->shapes[k] = kShapeNone;
  int64_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t word;
    std::memcpy(&word, p->code + at, 4);
    p->index[at / 4] = i;
    p->offsets[i] = uint32_t(at);
    p->handlers[i] = ChooseHandler(word, p->code + at + 4, p->code + size);
    p->ops[i] = VMPreparedOp{p->handlers[i], word, uint32_t(at)};
    at += vm::InstructionSize(word);
  }
  // The last instruction's operand may run past the end: in 12 bytes, a 4-byte instruction
  // followed by a 12-byte one leaves the walk at 16.
  p->truncated = at > size;
  p->offsets[count] = uint32_t(size);
  // The spare last entry has a null handler and the offset of the code's end, marking where the
  // instructions stop.
  p->ops[count] = VMPreparedOp{nullptr, 0, uint32_t(size)};
  p->nodeCapacity = 16;
  p->nodes[0] = VMShapeNode{0xFF, -1, 0};
  p->nodeCount = 1;
  return p;
}

}  // namespace

int32_t VMBuffer_PreparedCount() { return s_preparedCount; }

VMBuffer::VMBuffer()
    : m_size(0),
      m_localsCount(0),
      m_argumentsAndFlags(0),
      m_code(nullptr),
      m_handlers(nullptr),
      m_index(nullptr),
      m_prepared(nullptr),
      m_ownsCode(false) {}

VMBuffer::VMBuffer(uint8_t* code, int32_t size, int32_t localsCount, int32_t argumentsAndFlags, bool owned)
    : m_size(size),
      m_localsCount(localsCount),
      m_argumentsAndFlags(argumentsAndFlags),
      m_code(code),
      m_handlers(nullptr),
      m_index(nullptr),
      m_prepared(nullptr),
      m_ownsCode(owned) {}

VMBuffer::~VMBuffer() {
  // The record goes before the code, so the cache has no entry left for this address by the time
  // the memory can be reused.
  FreePrepared();
  // Code inside the loaded game data belongs to that block and is not freed here, even if the
  // buffer is marked as owner.
  if (m_ownsCode && m_code != nullptr && !GameData_Contains(m_code)) MemoryManager::Free(m_code);
  m_code = nullptr;
}

bool VMBuffer::Prepare() {
  if (m_handlers != nullptr) return true;
  const uint32_t hash = CacheHash(m_code);
  if (s_cache == nullptr) s_cache = RuntimeHashMap_Create(64, nullptr);
  if (s_cache != nullptr) {
    if (RuntimeHashSlot* hit = RuntimeHashMap_Find(s_cache, reinterpret_cast<uintptr_t>(m_code), hash)) {
      auto* shared = static_cast<VMPrepared*>(hit->value);
      // Sharing needs the same address and the same size. A buffer with another size over the same
      // address makes its own record, which stays out of the cache because the slot is taken.
      if (shared->size == m_size) {
        ++UseOf(shared)->users;
        m_prepared = shared;
        m_handlers = shared->handlers;
        m_index = shared->index;
        return true;
      }
    }
  }
  VMPrepared* made = MakeRecord(this);
  if (made == nullptr) return false;
  m_prepared = made;
  m_handlers = made->handlers;
  m_index = made->index;
  if (s_cache != nullptr && RuntimeHashMap_Find(s_cache, reinterpret_cast<uintptr_t>(m_code), hash) == nullptr) {
    RuntimeHashMap_Insert(s_cache, reinterpret_cast<uintptr_t>(m_code), hash, made);
  }
  return true;
}

void VMBuffer::FreePrepared() {
  VMPrepared* p = m_prepared;
  if (p == nullptr) return;
  m_prepared = nullptr;
  m_handlers = nullptr;
  m_index = nullptr;
  // The cache forgets the code when the buffer that prepared it goes; a buffer
  // still using the arrays keeps them until it goes too.
  if (p->owner == this) {
    p->owner = nullptr;
    const uint32_t hash = CacheHash(p->source);
    RuntimeHashSlot* slot = RuntimeHashMap_Find(s_cache, reinterpret_cast<uintptr_t>(p->source), hash);
    // The slot may hold a different record for the same address, so it is removed just when it is
    // this one.
    if (slot != nullptr && slot->value == p) RuntimeHashMap_Remove(s_cache, reinterpret_cast<uintptr_t>(p->source), hash);
  }
  PreparedUse* use = UseOf(p);
  // Each buffer gives back one use, whether or not it made the record.
  if (--use->users == 0) {
    FreeRecord(p);
    MemoryManager::Free(use);
  }
}

// Verified offsets sit in the shared record, so a check made through one buffer counts for the
// others. A failed check is not remembered and runs again next time.
bool VMBuffer::VerifyEntry(int32_t startOffset, char* error, size_t errorSize) {
  if (!Prepare()) {
    std::snprintf(error, errorSize, "out of memory");
    return false;
  }
  VMPrepared* p = m_prepared;
  for (int32_t k = 0; k < p->entryCount; ++k) {
    if (p->entries[k] == startOffset) return true;
  }
  if (!VMVerify_Entry(p, startOffset, error, errorSize)) return false;
  auto* entries = static_cast<int32_t*>(
      MemoryManager::ReAlloc(p->entries, sizeof(int32_t) * size_t(p->entryCount + 1), kTag, __LINE__, false));
  // Without memory to note the offset the result is still true; the next call merely verifies
  // again.
  if (entries != nullptr) {
    p->entries = entries;
    p->entries[p->entryCount++] = startOffset;
  }
  return true;
}

// ---- VMWriteBuffer ---------------------------------------------------------------

VMWriteBuffer::VMWriteBuffer(int32_t capacity) : VMBuffer() {
  if (capacity < 4) capacity = 4;
  m_code = static_cast<uint8_t*>(Alloc(size_t(capacity), true));
  m_size = m_code != nullptr ? capacity : 0;
  m_ownsCode = true;
  m_cursor = m_code;
}

VMWriteBuffer::~VMWriteBuffer() = default;

// With capacity 16, 12 bytes written and 8 wanted, 4 free bytes are too few, so the capacity
// becomes 32. If reallocation fails, the old storage and cursor stay as they were.
void VMWriteBuffer::Reserve(int32_t n) {
  const int32_t used = Written();
  int32_t capacity = m_size > 0 ? m_size : 4;
  while (capacity - used < n) capacity *= 2;
  if (capacity == m_size) return;
  FreePrepared();
  auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_code, size_t(capacity), kTag, __LINE__, false));
  if (grown == nullptr) return;
  std::memset(grown + used, 0, size_t(capacity - used));
  m_code = grown;
  m_size = capacity;
  // The storage may have moved, so the cursor is rebuilt from the byte count taken at the start.
  m_cursor = m_code + used;
}

void VMWriteBuffer::EmitWords(int count, ...) {
  Reserve(4 * count);
  // Reserve reports no failure, so the room is checked again; either all the words are written or
  // none.
  if (m_size - Written() < 4 * count) return;
  va_list args;
  va_start(args, count);
  for (int k = 0; k < count; ++k) {
    // Every argument must be 32 bits wide, which is why wider values are split by the caller.
    const uint32_t word = va_arg(args, uint32_t);
    std::memcpy(m_cursor, &word, 4);
    m_cursor += 4;
  }
  va_end(args);
}

void VMWriteBuffer::EmitInt64(int64_t value) {
  const uint64_t bits = uint64_t(value);
  // The low word goes first: 0x0000000100000002 is written as 2, then 1.
  EmitWords(2, uint32_t(bits), uint32_t(bits >> 32));
}

void VMWriteBuffer::EmitDouble(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, 8);
  EmitInt64(bits);
}

void VMWriteBuffer::EmitInt(int32_t value) { EmitWords(1, uint32_t(value)); }
void VMWriteBuffer::EmitBool(bool value) { EmitWords(1, uint32_t(value ? 1 : 0)); }

void VMWriteBuffer::EmitFloat(float value) {
  // Passed directly through the variable arguments, a float would be promoted to double, so its
  // bits are sent as an integer.
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  EmitWords(1, bits);
}
