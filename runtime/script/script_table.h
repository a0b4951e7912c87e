// The game's scripts: the script list of the game data file (its SCPT chunk), each
// entry bound to its compiled script-table row, the global scripts that run once
// at start, the lookups by index, id, name, code index and compiled function, and
// Script_Perform, which runs a script or builtin by function index for builtins,
// extensions and engine callbacks. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/code_link.h"
#include "runtime/value/rvalue.h"

class CCode;
class CInstance;
class QkObjectBase;
struct ChunkBudget;

class CScript {
 public:
  CScript();
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Name and code index from a SCPT record {u32 name offset, u32 code index} that
  // lies inside the block, the name paid for from `names` (none when it cannot
  // be); true.
  bool LoadFromChunk(const uint8_t* record, const uint8_t* block, size_t blockSize, ChunkBudget& names);
  // Binds the row of (code index with bit 31 cleared); false when there is none.
  bool Prepare();
  CCode* GetCode() const { return m_code; }
  bool IsConstructor() const { return (static_cast<uint32_t>(m_codeIndex) & 0x80000000u) != 0; }

  // Fields, in this order.
  CCode* m_code;               // bytecode form; always null with compiled code
  ScriptTableRow* m_row;
  QkObjectBase* m_staticStruct;
  int32_t m_codeIndex;         // bit 31: constructor
  const char* m_name;          // points into the game data
};

// Empties the script tables (nothing to do before the first load).
void Script_Init();
// Builds the script array and the names list from the SCPT chunk; true.
bool Script_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Binds every script, makes the method prototype once and runs the global scripts
// in GLOB order (until one ends the game); false when a script cannot be bound.
bool Script_Prepare();
// Destroys every script and the global-script units.
void Script_Free();

CScript* Script_Get(int32_t index);
int32_t Script_GetCount();
bool Script_Exists(int32_t idOrIndex);
// Index from the name map; -1 when absent.
int32_t Script_FindIndex(const char* name);
// 100000 + the last index whose name is "kwl_Script_<name>" or the name; -1.
int32_t Script_FindId(const char* name);
// The name without a leading "kwl_Script_"; "<undefined>" for an empty index.
const char* Script_GetName(int32_t idOrIndex);
CScript* Script_FindByCodeIndex(int32_t codeIndex);
CScript* Script_FindByFunction(CompiledFn function);
// The number of global scripts of the last Script_Prepare.
int32_t Script_GetGlobalCount();
// The shared prototype of method values (class "[[Method]]"), or null before
// the first Script_Prepare.
QkObjectBase* Script_GetMethodPrototype();
// Shutdown: the collector frees the prototype; the next pass makes a new one.
void Script_ForgetMethodPrototype();

// Runs a script (100000 + index) or builtin (0 .. count - 1) with the values as its
// arguments; false when the index names neither. The current argument block is
// the values for the call and is restored on every path.
bool Script_Perform(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
struct ScriptArgumentRecord {
  int32_t count;
  RValue* values;
};
bool Script_PerformArgs(int32_t index, CInstance* self, CInstance* other, int argc, RValue* result,
                        const ScriptArgumentRecord* record);

// value unchanged when modulus <= 0 or value already in [0, modulus); otherwise
// the positive remainder (computed in double).
float Math_FModPositive(float value, float modulus);
