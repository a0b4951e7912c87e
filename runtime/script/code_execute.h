// Code units: one event, script, room creation code or instance creation code of
// the game, bound to its compiled script-table row, and Code_Execute, which runs a
// unit for a self and an other. Also the code table that rooms and room instances
// refer to by position, and the list of every live unit. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/script/code_link.h"
#include "runtime/value/rvalue.h"

class CInstance;
class QkObjectBase;
class VMBuffer;

// Unit kinds: every loader makes kind 1; 2 runs the same way; 3 yields a constant.
constexpr int32_t kCodeKindCompiled = 1;
constexpr int32_t kCodeKindCompiledAlt = 2;
constexpr int32_t kCodeKindConstant = 3;
// Bit 31 of a code index given to the constructor: the unit is a constructor.
constexpr uint32_t kCodeFlagConstructor = 0x80000000u;

class CCode {
 public:
  // A unit for code index (codeIndex & 0x7FFFFFFF) of kind kind + 1.
  CCode(int32_t codeIndex, int32_t kind);
  // A bytecode unit not from the game data (it owns the buffer).
  CCode(VMBuffer* bytecode, const char* name, int32_t startOffset);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  // The unit's static struct, made on first use (never collected).
  QkObjectBase* GetStaticStruct();

  // Fields, in this order.
  CCode* m_next;             // list of code units, newest first
  int32_t m_kind;
  const char* m_source;      // "" for compiled units
  RValue m_constant;         // kind 3 only; unset at construction
  VMBuffer* m_bytecode;      // null: compiled units have no bytecode (owned)
  VMBuffer* m_debugLines;
  const char* m_currentSource;
  const char* m_name;        // the row name
  int32_t m_codeIndex;
  ScriptTableRow* m_row;
  bool m_unlisted;           // set: destruction leaves the list alone
  int32_t m_isScript;        // compiled: 1 for "kwl_Script..." / "kwl_GlobalScript..." rows;
                             // bytecode: the unit's start offset inside its buffer
  int32_t m_localsCount;
  int32_t m_argumentCount;
  uint32_t m_flags;          // bit 31 constructor; bits 2-0 the code entry's flags (bit 2: shares its caller's locals)
  QkObjectBase* m_staticStruct;
};

// Whether a code index read from the game file names an entry of its code table.
bool Code_IndexInTable(int32_t codeIndex);
// A bytecode unit not from the game data (the debugger link's code, tests): it
// owns the buffer; locals, argument count and flags come from the buffer.
CCode* Code_NewBytecodeUnit(const char* name, VMBuffer* bytecode, int32_t startOffset);

// Code table: position -> unit (null entries are places without code).
// Appends a unit for codeIndex (a null entry for -1 and, after a note on the
// console, for an index outside the game file's code table) and returns its
// position; 0 and nothing added when the table cannot grow.
int32_t Code_Add(int32_t codeIndex, int32_t kind);
// The unit at a position; null outside the table.
CCode* Code_Get(int32_t position);
int32_t Code_GetCount();
// Destroys every unit of the table and empties it (end of a load).
void Code_FreeTable();

// Units alive, and the head of their list.
int32_t Code_ListedCount();
CCode* Code_ListHead();

// Runs a unit; always true. A compiled script unit is called with no arguments;
// events and creation code as fn(self, other); a bytecode unit in the
// interpreter, with the current argument block, as a profiled code section. A
// kind-3 unit copies its constant into result. flag (self given, by script runs)
// is for the interpreter, which reads none.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int flag);
