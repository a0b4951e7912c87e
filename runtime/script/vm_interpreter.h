// The bytecode interpreter: runs the verified bytecode of a code unit for a self
// and an other. Each entry from native code makes one execution context with its
// own VM stack; calls between bytecode scripts stay inside it as frame records,
// while builtins, extension functions and compiled scripts are called natively
// and may enter the interpreter again with a nested context. A script exception
// travels as a native exception: the innermost try statement of any interpreted
// function on its way, or any compiled catch, takes it. Main thread only.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CCode;
class CInstance;
class QkObjectBase;
struct VMExec;

// Runs the unit's bytecode to its end. result, when given, receives the value
// the unit leaves (its return value); args are borrowed for the run, and so is
// the function call's "Arguments" object when one is given. A unit whose
// bytecode fails verification raises a runtime error naming the fault instead.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, QkObjectBase* locals, int argc,
                RValue* args, QkObjectBase* arguments = nullptr);
// A "Locals" object with room for count variables (no object below 1).
QkObjectBase* VM_CreateLocals(int32_t count);
// Start-up: forgets any state of an earlier run.
void VM_Reset();
// Contexts currently running (nested entries from native code).
int32_t VM_ContextCount();

// The interpreter's stack blocks: 32 KiB from a pool of 1 MiB chunks.
void* VM_AcquireStackBlock(bool clear);
// Gives a block back; false when it is not a pool block (the caller frees it).
bool VM_ReleaseStackBlock(void* block);

// Called by the debug loop at an armed breakpoint (its entry in the breakpoint
// table) and where a step request stops (entry -1); the instruction runs
// afterwards. The debugger link installs it.
using VMBreakpointHook = void (*)(const uint32_t* address, int32_t entry);
extern VMBreakpointHook g_VMBreakpointHook;
// The debugger link sets it while a debugger is attached: the debug loop runs.
void VM_SetDebuggerAttached(bool attached);
// Disassembles every unit before it runs (off in this system).
void VM_SetDumpCode(bool on);
// With the debugger attached: a copy of the context that an exception no frame
// handled last left, taken when it was raised; null before any.
const VMExec* VM_UnhandledExceptionContext();

