// The interpreter's execution context, frame records and try records, and the
// small helpers its opcode handlers share. Internal to the interpreter.
//
// The VM stack grows towards lower addresses inside one block. Every item is a
// multiple of 8 bytes: 8 for the scalar types and string pointers, 16 for a
// value (RValue), 32 for a with record. A called script's frame record (120
// bytes) lies directly below its argument slots; its items lie below the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_prepared.h"
#include "runtime/value/rvalue.h"

class CCode;
class CInstance;
class QkObjectBase;
class CScript;

constexpr uint32_t kFrameMagic = 0xAABBCCDDu;

// A try statement of an interpreted function (newest first).
struct VMTryRecord {
  VMTryRecord* previous;
  CInstance* self;
  CInstance* other;
  int32_t stackPosition;  // distance of the stack position at the try from the block end
  int32_t catchOffset;    // -1: none (or already entered)
  int32_t finallyOffset;  // -1: none (or already entered)
  int32_t callDepth;      // the frame's call depth at the try
  int32_t frameOffset;    // distance of the frame record from the block end
  int32_t ownerDepth;     // collector owner-stack depth at the try
  bool hasPending;        // an exception waits for the end of the finally block
  RValue pending;
};

// Frame record: 120 bytes directly below the argument slots of a called script.
struct VMFrameRecord {
  uint32_t magic;
  int32_t savedPc;
  int32_t savedCallWord;
  int32_t savedArgumentCount;
  int32_t previousFrame;         // distance from the block end; -1 none
  int32_t savedLocalsBorrowed;
  int32_t savedArguments;        // distance from the block end
  int32_t savedInstruction;      // the caller's call instruction
  CInstance* savedSelf;
  CInstance* savedOther;
  CCode* savedCode;
  VMBuffer* savedBuffer;
  const void* savedLineTable[2];
  const char* savedScriptName;
  VMTryRecord* tryRecords;       // owned; freed with the frame
  QkObjectBase* savedLocals;
  uint8_t returnSlot[16];
};
static_assert(sizeof(VMFrameRecord) == 120, "frame records are 120 bytes of the stack");
static_assert(offsetof(VMFrameRecord, tryRecords) == 88 && offsetof(VMFrameRecord, returnSlot) == 104,
              "positions inside the stack depend on the record layout");

// One entry into the interpreter from native code.
struct VMExec {
  VMExec* newer{};
  VMExec* older{};
  uint8_t* block{};
  int32_t localsBorrowed{};
  QkObjectBase* locals{};
  CInstance* self{};
  CInstance* other{};
  CCode* code{};
  RValue* args{};
  int32_t argc{};
  const uint8_t* codeBytes{};
  uint8_t* frame{};  // the innermost frame record
  VMBuffer* buffer{};
  int32_t callWord{};
  const char* scriptName{};
  const void* lineTable[2]{};
  int32_t stackLength{};
  int32_t pc{};
  int32_t next{};       // instruction number of the next handler
  int32_t callDepth{};
  int32_t codeSize{};
  int32_t currentPc{};
  VMHandler* handlers{};
  int32_t* index{};
  // Beyond the published fields.
  VMPrepared* prepared{};
  int32_t current{};     // instruction number being run
  int32_t count{};       // instructions of the running buffer
  bool leaving{};          // a swallowed fatal error ends the running function
  bool returned{};         // the base function returned (its value is in result)
  RValue* result{};        // where the base function's value goes (null: dropped)
  QkObjectBase* argumentsObject{};  // the base call's "Arguments" object (borrowed), or null
  bool blockFromPool{};
  const RValue* builtinArgs{};  // the arguments of the builtin this context is calling
  int32_t elementCount{};
  uint8_t* lowWater{};          // the lowest address any verified item of the context can take
  const VMPreparedOp* ops{};  // the running buffer's prepared instructions
  // Last and left uninitialised: only the first elementCount count.
  void* elementPointers[8];   // element slots handed out for writing, newest last,
  ArrayRef* elementArrays[8]; //   and the arrays holding them (null: a variable's own slot)
};

// Interpreter state (main thread).
extern VMExec* g_VMCurrent;
extern bool g_VMDebuggerAttached;
extern bool g_VMDumpCode;
// Set by the debug events "VMBadRefsIgnore" / "VMBadRefsCrash".
extern bool g_VMBadRefsIgnore;
// Constructor calls under way (`new`).
extern int32_t g_VMConstructorCalls;

// Stack item access: items are 8-byte aligned.
template <class T>
inline T Item_Get(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void Item_Set(uint8_t* p, T v) {
  std::memset(p, 0, 8);
  std::memcpy(p, &v, sizeof v);
}
inline RValue* Item_Value(uint8_t* p) { return reinterpret_cast<RValue*>(p); }
inline RefString* Item_String(const uint8_t* p) { return Item_Get<RefString*>(p); }

inline VMFrameRecord* VM_Frame(VMExec* ctx) { return reinterpret_cast<VMFrameRecord*>(ctx->frame); }
inline int32_t VM_DistanceFromEnd(const VMExec* ctx, const void* p) {
  return int32_t(ctx->block + ctx->stackLength - static_cast<const uint8_t*>(p));
}
inline uint8_t* VM_FromEnd(const VMExec* ctx, int32_t distance) { return ctx->block + ctx->stackLength - distance; }

// Frees one stack item by type (strings released, values freed, with records
// give up their target list).
void VM_FreeItem(uint8_t type, uint8_t* p);
// Frees the items of a shape above `keepDepth` bytes, for a frame whose record is at base.
void VM_FreeItems(VMPrepared* p, int32_t shape, uint32_t keepDepth, uint8_t* base);

// What the running function (innermost) or a caller waiting in a call owns on
// its stack; the innermost called script popped after freeing it.
int32_t VM_LiveShape(VMExec* ctx, bool innermost);
void VM_UnwindFrame(VMExec* ctx, bool innermost);

// The frame and call machinery (vm_interpreter.cpp).
uint8_t* VM_CallScript(CScript* script, int argc, uint8_t* sp, VMExec* ctx, QkObjectBase* locals);
// Enters a bytecode unit with the top argc values as its arguments (padded to
// `declared`), running as self and other; the script trace names it `name`.
uint8_t* VM_CallCode(CCode* code, int argc, uint8_t* sp, VMExec* ctx, QkObjectBase* locals, CInstance* self,
                     CInstance* other, int32_t declared, const char* name);
// Replaces the top argc value items by the result (moved in).
uint8_t* VM_ReplaceArguments(uint8_t* sp, int argc, RValue* result);
uint8_t* VM_PopFrame(VMExec* ctx);
uint8_t* VM_GrowStack(uint8_t* sp, VMExec* ctx, int32_t bytes);
// Makes the buffer the running one: prepared arrays, instruction at pc.
void VM_SwitchBuffer(VMExec* ctx, VMBuffer* buffer, int32_t pc);
// Ends the running function early (errors swallowed): pc to the end.
void VM_LeaveFunction(VMExec* ctx);
// The start offset of a bytecode unit inside its buffer.
int32_t VM_StartOffset(const CCode* code);

// Element slots handed out for writing (push for write, pushac): only those are
// written through later, and only while they still lie inside their array.
void VM_NoteElementPointer(VMExec* ctx, void* pointer, ArrayRef* array);
bool VM_IsElementPointer(const VMExec* ctx, const void* pointer);

// Handlers of the 32 slots, and the fast forms Prepare may choose.
extern const VMHandler g_VMHandlers[32];
uint8_t* VM_DoPopLocalFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
// A push or pop of a whole member of self named in the instruction (vm_ops_self.cpp).
bool VM_IsSelfMemberReference(uint32_t word, const uint8_t* operand);
uint8_t* VM_DoPushSelfFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
uint8_t* VM_DoPopSelfFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
uint8_t* VM_DoConvIntToVar(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
uint8_t* VM_DoCallScriptFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
uint8_t* VM_DoCallBuiltinFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);

// Handler groups (one file each).
uint8_t* VM_Push(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPushI(uint32_t, uint8_t*, const uint8_t*, VMExec*);
// A push of a double or int64 constant (what VM_Push does for those types).
uint8_t* VM_DoPushWide(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_Pop(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoDup(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoConv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoMul(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoDiv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoRem(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoMod(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoAdd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoSub(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoAnd(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoOr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoXor(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoNeg(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoNot(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoShl(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoShr(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoSet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoB(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoBT(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoBF(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoCall(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoRet(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoExit(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMExec*);
uint8_t* VM_DoBreak(uint32_t, uint8_t*, const uint8_t*, VMExec*);

// The byte offsets of the instruction being run and of the one after it. The
// dispatch keeps the instruction's number (current); the offsets follow from it
// (the debugging dispatch also stores them in currentPc and pc as it goes).
inline int32_t VM_RunningPc(const VMExec* ctx) {
  if (ctx->ops == nullptr || ctx->current < 0 || ctx->current > ctx->count) return ctx->currentPc;
  return int32_t(ctx->ops[ctx->current].offset);
}
inline int32_t VM_FollowingPc(const VMExec* ctx) {
  if (ctx->ops == nullptr || ctx->current < 0 || ctx->current >= ctx->count) return ctx->pc;
  return int32_t(ctx->ops[ctx->current + 1].offset);
}

// Branch: pc and the next instruction from a byte offset the verifier checked.
inline void VM_JumpTo(VMExec* ctx, int32_t offset) {
  ctx->pc = offset;
  ctx->next = offset >= ctx->codeSize ? ctx->count : ctx->index[offset / 4];
}
