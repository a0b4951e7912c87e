// The compiled-code link record and the script table as the game-data loader sees
// them. Stub until the compiled-code link lands: the record is filled from tables
// that tests (or nothing) install, and the script-table services only count calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/variable_ids.h"

struct ScriptRef {
  const char* name;
  int32_t id;
};

struct ScriptTableRow {
  const char* name;
  void* function;
  ScriptRef* ref;
};

struct CompiledCodeLink {
  const uint8_t* embeddedData = nullptr;
  int32_t embeddedDataSize = 0;
  int32_t globalNameCount = 0;
  int32_t variableNameCapacity = 0;
  int32_t scriptCount = 0;
  VariableRef* variableRefs = nullptr;   // ends with a null name
  FunctionRef* functionRefs = nullptr;   // ends with a null name
  ScriptTableRow* scriptTable = nullptr; // scriptCount rows
  void* callStackHead = nullptr;
};

// Fills the record from the compiled code's tables; returns false.
bool CompiledCode_InitLink(CompiledCodeLink* link);
// Stub only: the tables CompiledCode_InitLink copies (a zeroed record by default).
void CompiledCodeStub_Install(const CompiledCodeLink& tables);

// Script table services the loader calls (stubs).
void Script_Init();
bool Script_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
extern int g_ScriptStubLoadCount;

// Entries of a chunk reference list counted up to the null name.
int32_t CompiledCode_CountVariableRefs(const VariableRef* refs);
int32_t CompiledCode_CountFunctionRefs(const FunctionRef* refs);
