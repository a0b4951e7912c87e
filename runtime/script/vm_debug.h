// What the debugger holds of the interpreter while it is attached: the step
// request the debug loop compares every instruction with, the service of the
// debugger link from long-running code, and the source line of a position.
// The debugger link (above) fills the request and installs the hooks. Main
// thread only.
#pragma once

#include <cstdint>

class CCode;
struct VMExec;

enum VMStepKind : int32_t { kVMStepNone = -1, kVMStepInto = 0, kVMStepOver = 1, kVMStepOut = 2 };

// Where the code stood when a step was asked for: the debug loop stops at the
// first instruction whose position differs as the kind says.
struct VMStepRequest {
  int32_t kind = kVMStepNone;
  int32_t line = -1;
  const CCode* code = nullptr;
  const void* self = nullptr;
  int32_t depth = 0;
};
extern VMStepRequest g_VMStepRequest;

// The debug loop services the debugger link once every this many instructions,
// when half a second has passed since the link was last serviced.
constexpr int32_t kVMDebuggerServiceInstructions = 20001;
constexpr int64_t kVMDebuggerServiceMicroseconds = 500000;
// Installed by the debugger link: services it (when it is due) from inside
// running code. Null: nothing to service.
extern void (*g_VMDebuggerServiceHook)();

// The strings the debugger's own code pushes with type-7 operands (null
// entries push a null string); installed while such code runs.
extern const char* const* g_VMDebugStrings;
extern int32_t g_VMDebugStringCount;

// The source line of a byte offset of the running unit: from its line table
// when it has one, else the offset itself (each instruction a line of its own);
// -1 before the table's first entry.
int32_t VM_LineAt(const VMExec* ctx, int32_t offset);
// Script calls under way in every context: the sum of call depth + 1.
int32_t VM_TotalDepth();
// Records a step of the kind from where the current context stands (line -1
// and nothing else when no bytecode runs).
void VM_RecordStep(int32_t kind);
// Whether the step request stops the context at its current instruction.
bool VM_StepStopsHere(const VMExec* ctx);
