#include "runtime/script/code_link_stub.h"

namespace {
CompiledCodeLink s_tables;
}

int g_ScriptStubLoadCount = 0;

// Stub: copies whatever tables were installed; there is no compiled code yet.
bool CompiledCode_InitLink(CompiledCodeLink* link) {
  *link = s_tables;
  return false;
}

void CompiledCodeStub_Install(const CompiledCodeLink& tables) { s_tables = tables; }

// Stub: the script tables land with the compiled-code link.
void Script_Init() { g_ScriptStubLoadCount = 0; }

// Stub: the script chunk is only counted.
bool Script_Load(const uint8_t*, uint32_t, const uint8_t*) {
  ++g_ScriptStubLoadCount;
  return true;
}

int32_t CompiledCode_CountVariableRefs(const VariableRef* refs) {
  int32_t n = 0;
  while (refs != nullptr && refs[n].name != nullptr) ++n;
  return n;
}

int32_t CompiledCode_CountFunctionRefs(const FunctionRef* refs) {
  int32_t n = 0;
  while (refs != nullptr && refs[n].name != nullptr) ++n;
  return n;
}
