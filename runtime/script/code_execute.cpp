/*
 * Creates, registers and runs code units. A unit gets either bytecode or a compiled row when it is
 * constructed, and Code_Execute later picks the interpreter or a direct call from that. Each unit
 * joins a linked list on construction, while Code_Add also gives it a position in a growing table,
 * which owns it. Code_FreeTable deletes the table's units, and each destructor takes its unit off
 * the list.
 */
#include "runtime/platform/profile_hooks.h"
#include "runtime/script/code_execute.h"

#include <cstring>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/gamedata/debug_side_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_code_entry.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"

namespace {

CCode* s_listHead = nullptr;
int32_t s_listedCount = 0;

CCode** s_table = nullptr;
int32_t s_tableCount = 0;
int32_t s_tableCapacity = 0;

}  // namespace

// The kind is stored one higher than it is passed. The index loses its top bit before any lookup,
// while m_flags takes the constructor bit from the unmasked value.
CCode::CCode(int32_t codeIndex, int32_t kind)
    : m_next(nullptr),
      m_kind(kind + 1),
      m_source(""),
      m_bytecode(nullptr),
      m_debugLines(nullptr),
      m_currentSource(nullptr),
      m_name(nullptr),
      m_codeIndex(codeIndex & 0x7FFFFFFF),
      m_row(nullptr),
      m_unlisted(false),
      m_isScript(0),
      m_localsCount(0),
      m_argumentCount(0),
      m_flags(static_cast<uint32_t>(codeIndex) & kCodeFlagConstructor),
      m_staticStruct(nullptr) {
  // A unit whose code entry carries bytecode runs it: the data file then holds a game
  // of its own, whose code indices mean nothing to the compiled table. Otherwise it
  // runs its compiled row, or the row's not-built stub.
  m_row = CompiledCode_GetRow(m_codeIndex);
  BytecodeEntry entry;
  if (Code_ReadBytecodeEntry(m_codeIndex, &entry)) {
    // A null row is what makes Code_Execute take the interpreter path, so it must be cleared even
    // if the compiled table has a row at this index.
    m_row = nullptr;
    m_name = entry.name;
    m_bytecode = new VMBuffer(entry.code, entry.length, entry.localsCount, entry.argumentsAndFlags, false);
    m_isScript = entry.startOffset;  // the start offset, for bytecode units
    m_localsCount = entry.localsCount;
    // The low 13 bits are the argument count and the bits above them are flags: 0x4002 gives 2
    // arguments and a flags value of 2.
    m_argumentCount = entry.argumentsAndFlags & 0x1FFF;
    m_flags |= uint32_t(entry.argumentsAndFlags) >> 13;
    uint32_t lineWords = 0;
    if (const uint8_t* lines = GameData_DebugLineTable(m_codeIndex, &lineWords)) {
      // The line table is measured in 32-bit words and the buffer in bytes, so 10 words become 40.
      m_debugLines = new VMBuffer(const_cast<uint8_t*>(lines), int32_t(4 * lineWords), 0, 0, false);
    }
  } else {
    m_name = m_row != nullptr ? m_row->name : nullptr;
    // Here the field is a plain 0 or 1 that selects the script or the event signature when the row
    // is called.
    m_isScript = ScriptRow_NameIsScript(m_name) ? 1 : 0;
  }
  m_currentSource = m_source;
  RValue_SetUnset(&m_constant);
  m_next = s_listHead;
  s_listHead = this;
  ++s_listedCount;
}

CCode::~CCode() {
  if (!m_unlisted) {
    // Walking the links rather than the units lets the head be removed like any other unit.
    for (CCode** link = &s_listHead; *link != nullptr; link = &(*link)->m_next) {
      if (*link == this) {
        *link = m_next;
        --s_listedCount;
        break;
      }
    }
  }
  RValue_Free(&m_constant);
  delete m_bytecode;
  m_bytecode = nullptr;
  delete m_debugLines;
  m_debugLines = nullptr;
}

// The unit takes over the buffer and deletes it in its destructor. The name is kept as a pointer,
// so it must outlive the unit.
CCode::CCode(VMBuffer* bytecode, const char* name, int32_t startOffset)
    : m_next(nullptr),
      m_kind(kCodeKindCompiled),
      m_source(""),
      m_bytecode(bytecode),
      m_debugLines(nullptr),
      m_currentSource(nullptr),
      m_name(name),
      m_codeIndex(0),
      m_row(nullptr),
      m_unlisted(false),
      m_isScript(startOffset),
      m_localsCount(bytecode != nullptr ? bytecode->m_localsCount : 0),
      m_argumentCount(bytecode != nullptr ? (bytecode->m_argumentsAndFlags & 0x1FFF) : 0),
      m_flags(bytecode != nullptr ? uint32_t(bytecode->m_argumentsAndFlags) >> 13 : 0),
      m_staticStruct(nullptr) {
  m_currentSource = m_source;
  RValue_SetUnset(&m_constant);
  m_next = s_listHead;
  s_listHead = this;
  ++s_listedCount;
}

// The unit is listed but gets no table position, so Code_FreeTable does not delete it.
CCode* Code_NewBytecodeUnit(const char* name, VMBuffer* bytecode, int32_t startOffset) {
  return new CCode(bytecode, name, startOffset);
}

QkObjectBase* CCode::GetStaticStruct() {
  // Created on first use; later calls return the same struct.
  if (m_staticStruct == nullptr) m_staticStruct = Struct_CreateStatic();
  return m_staticStruct;
}

bool Code_IndexInTable(int32_t codeIndex) { return codeIndex >= 0 && codeIndex < g_GameData.codeCount; }

// Returns the new unit's position, which need not equal its code index. An index of -1, or one
// outside the code table, still takes a position, holding null, so later positions do not shift.
int32_t Code_Add(int32_t codeIndex, int32_t kind) {
  if (codeIndex != -1 && !Code_IndexInTable(codeIndex)) {
    g_Console->Output("Damaged game data: code index %d is not in the code table\n", static_cast<int>(codeIndex));
    codeIndex = -1;
  }
  if (s_tableCount >= s_tableCapacity) {
    int32_t capacity = s_tableCapacity;
    if (capacity == 0) capacity = g_GameData.codeCount;
    // Grows by half, starting from the code count: 100 entries give room for 150, then 225. With
    // no entries the formula yields 0, which the next check raises to 1.
    capacity = (3 * capacity + 1) / 2;
    // A game without code entries still needs room for the one being added.
    if (capacity <= s_tableCount) capacity = s_tableCount + 1;
    auto* grown = static_cast<CCode**>(
        MemoryManager::ReAlloc(s_table, sizeof(CCode*) * size_t(capacity), __FILE__, __LINE__, false));
    if (grown == nullptr) return 0;
    s_table = grown;
    s_tableCapacity = capacity;
  }
  CCode* code = codeIndex == -1 ? nullptr : new CCode(codeIndex, kind);
  s_table[s_tableCount] = code;
  return s_tableCount++;
}

CCode* Code_Get(int32_t position) {
  // An empty slot also reads as null, so callers cannot tell it from a position out of range.
  if (position < 0 || position >= s_tableCount) return nullptr;
  return s_table[position];
}

int32_t Code_GetCount() { return s_tableCount; }

void Code_FreeTable() {
  for (int32_t i = 0; i < s_tableCount; ++i) delete s_table[i];
  MemoryManager::Free(s_table);
  s_table = nullptr;
  s_tableCount = 0;
  s_tableCapacity = 0;
}

int32_t Code_ListedCount() { return s_listedCount; }
CCode* Code_ListHead() { return s_listHead; }

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int /*flag*/) {
  if (!g_CommandLine.codeExecution || code == nullptr) return true;
  // The flag event dispatch reads tells about the unit run last.
  g_CodeErrorFlag = false;
  // Every path returns true, so failure shows only in g_CodeErrorFlag or in an error that is
  // raised.
  switch (code->m_kind) {
    case kCodeKindCompiled:
    case kCodeKindCompiledAlt: {
      const ScriptTableRow* row = code->m_row;
      if (row == nullptr) {
        // Interpreted: the unit sees the current argument block, whoever runs
        // it; the profiler times it as code (compiled units are not sections).
        if (code->m_bytecode != nullptr && code->m_bytecode->m_size > 0) {
          // The block is copied before the run, so the count and values passed on belong together.
          const ArgumentBlock args = g_CurrentArguments;
          const ProfileScope section(kProfileCode, code->m_codeIndex);
          VM_Execute(code, self, other, result, nullptr, args.count, args.values);
        }
        return true;
      }
      if (g_CommandLine.trace) g_Console->Output("script = %s\n", code->m_name != nullptr ? code->m_name : "");
      g_CompiledRowCalling = row;
      if (code->m_isScript) {
        // A caller without a result still gives the script somewhere to write.
        // It goes however the script ends, a raised error included.
        RValueTemp scratch;
        // A compiled script run this way gets an argument count of 0 and no argument array.
        ScriptRow_ScriptFn(row)(self, other, result != nullptr ? result : &scratch.v, 0, nullptr);
      } else {
        ScriptRow_EventFn(row)(self, other);
      }
      return true;
    }
    case kCodeKindConstant:
      // A constant unit runs nothing: it hands over its stored value, or does nothing when the
      // caller wants no result.
      if (result != nullptr) RValue_Assign(result, &code->m_constant);
      return true;
    default:
      return true;
  }
}
