// The link between the compiled game code and the runtime. The compiled code is
// native functions in this executable; it hands the runtime one module record
// (its script table, its variable and function reference lists, the head of its
// call stack), and the loader copies that record into a CompiledCodeLink once per
// load. Every code unit of the game data file runs the script-table row whose
// index is the unit's code index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/call_stack.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/rvalue.h"

class CInstance;

// The two native forms of compiled code. Events and creation code take (self,
// other); script functions take the result and an array of argc argument pointers
// and return the result pointer.
using CompiledEventFn = void (*)(CInstance* self, CInstance* other);
using CompiledScriptFn = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
// A row holds either form under one pointer type; the row's name says which.
using CompiledFn = void (*)();

// {identifier form of the row name, id}. The compiled id is 100000 + the row; the
// load-time fix-up rewrites it with the function index of the script the row names.
struct ScriptRef {
  const char* name;
  int32_t id;
};

struct ScriptTableRow {
  const char* name;
  CompiledFn function;
  ScriptRef* ref;
};

// Row builders for hand-written tables: the function's type picks the form.
inline ScriptTableRow KwlRow(const char* name, CompiledEventFn fn, ScriptRef* ref) {
  return ScriptTableRow{name, reinterpret_cast<CompiledFn>(fn), ref};
}
inline ScriptTableRow KwlRow(const char* name, CompiledScriptFn fn, ScriptRef* ref) {
  return ScriptTableRow{name, reinterpret_cast<CompiledFn>(fn), ref};
}
// A row without compiled code: it runs the missing-code stub.
inline ScriptTableRow KwlRow(const char* name, std::nullptr_t, ScriptRef* ref) {
  return ScriptTableRow{name, nullptr, ref};
}

inline CompiledEventFn ScriptRow_EventFn(const ScriptTableRow* row) {
  return reinterpret_cast<CompiledEventFn>(row->function);
}
inline CompiledScriptFn ScriptRow_ScriptFn(const ScriptTableRow* row) {
  return reinterpret_cast<CompiledScriptFn>(row->function);
}
// Whether a row name is a script form ("kwl_Script..." or "kwl_GlobalScript...").
bool ScriptRow_NameIsScript(const char* name);

// What the compiled code supplies. The reference lists are arrays of pointers to
// the compiled code's entries, ending with a null pointer.
struct CompiledCodeModule {
  const uint8_t* embeddedData;
  int32_t embeddedDataSize;
  int32_t globalNameCount;
  int32_t variableNameCapacity;
  int32_t scriptCount;
  VariableRef** variableRefs;
  FunctionRef** functionRefs;
  ScriptTableRow* scriptTable;
  CompiledFrame** callStackHead;
  // Run first by each CompiledCode_InitLink, once the builtin variables are
  // registered: compiled code whose list order (and global name count) follows
  // which names are builtins settles them here. Null when the fields above are
  // final.
  void (*settleLists)() = nullptr;
};

// The loader's copy of the module, filled once per load.
struct CompiledCodeLink {
  const uint8_t* embeddedData = nullptr;
  int32_t embeddedDataSize = 0;
  int32_t globalNameCount = 0;
  int32_t variableNameCapacity = 0;
  int32_t scriptCount = 0;
  VariableRef** variableRefs = nullptr;   // ends with a null pointer
  FunctionRef** functionRefs = nullptr;   // ends with a null pointer
  ScriptTableRow* scriptTable = nullptr;  // scriptCount rows
  CompiledFrame** callStackHead = nullptr;
};

// The compiled code installs its module once (a static registrar of the game code,
// or a test); null removes it. Without a module the link is empty.
void CompiledCode_SetModule(const CompiledCodeModule* module);
const CompiledCodeModule* CompiledCode_GetModule();

// Fills every field of the record from the module; rows without a function get
// the missing-code stub of their form; the call-stack head becomes the runtime's.
// Returns false (the record is always filled).
bool CompiledCode_InitLink(CompiledCodeLink* link);

// The row that runs code index n: the loader's link (GameData_GetLink) row when n
// is inside its table;
// otherwise a stub row named from the game data's code chunk (or "<code n>"),
// made once per load. Null for a negative index. A stub says once per row and
// load that its compiled code is missing.
ScriptTableRow* CompiledCode_GetRow(int32_t codeIndex);
// Forgets the stub rows made for indices outside the table (end of a load).
void CompiledCode_ForgetStubRows();
// Whether the row runs the missing-code stub.
bool ScriptRow_IsStub(const ScriptTableRow* row);
// The row the runtime is about to call through Code_Execute or Script_Perform;
// the missing-code stub names it.
extern const ScriptTableRow* g_CompiledRowCalling;

// After a load: every script row's reference gets the function index of the
// script it names, and the compiled code's variable and function references
// their ids. Does nothing without a link.
void CompiledCode_FixUpReferences(CompiledCodeLink* link);

// Entries of a reference list up to its null pointer.
int32_t CompiledCode_CountVariableRefs(VariableRef* const* refs);
int32_t CompiledCode_CountFunctionRefs(FunctionRef* const* refs);
