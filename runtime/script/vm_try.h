// Try statements of interpreted code. A try compiles to calls of four builtins:
//
//   push.i <finally or -1>; conv.i.v; push.i <catch or -1>; conv.i.v
//   call.i @@try_hook@@ 2; popz.v          ; a try record on the running frame
//   <body>
//   call.i @@try_unhook@@ 0; popz.v        ; no finally: the record goes;
//   b <after catch, or finally>            ;   with one: the record is kept, spent
// catch:                                   ; entered with the thrown value on the stack
//   pop.v.v <catch variable>; call.i @@finish_catch@@ 0; popz.v
//   <catch body>
//   call.i @@try_unhook@@ 0; popz.v
// finally:
//   <finally body>
//   call.i @@finish_finally@@ 0; popz.v    ; the spent record goes; a pending
//                                          ;   exception travels on
//
// The verifier only accepts try statements whose positions are constants, and
// checks the stack at both positions. A script exception in the body (or the
// catch block) unwinds to the newest record that still has a catch (or a
// finally): the stack goes back to where it stood at the try, self and other
// are restored, and the code resumes there. A record that has entered its catch
// keeps only its finally; one that has entered its finally holds the exception
// until finish_finally throws it on. Internal to the interpreter.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

struct VMExec;
struct VMTryRecord;
class CInstance;

// Resumes the innermost function of the context that has a try record able to
// take the exception (the value moves to the catch variable or the record):
// the new stack pointer. Null when none of the context's functions can: every
// frame of the context is then freed and the exception goes on outward.
uint8_t* VMTry_Unwind(VMExec* ctx, RValue* value);
// Frees every frame of a context that an exception leaves.
void VMTry_UnwindAll(VMExec* ctx);
void VMTry_FreeRecord(VMTryRecord* record);
// Whether a try statement of some running interpreted function could take a throw.
bool VMTry_AnyHandler();

void F_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Registers the four builtins above.
void VMTry_RegisterBuiltins();
