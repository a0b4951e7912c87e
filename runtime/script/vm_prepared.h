// What preparing and verifying a bytecode buffer produces, shared by every
// buffer over the same code bytes. Internal to the interpreter.
//
// The verifier walks the code from each entry offset like an abstract run: it
// knows the type of every item on the stack at every reachable instruction (the
// instruction's shape), refuses anything that could read or write outside the
// stack, the code or its types, and records the shapes. The interpreter uses the
// shapes to free what a function leaves on its stack when an exception or an
// error ends it early.
#pragma once

#include <cstdint>

#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/vm_buffer.h"

// Item types of a shape: the data types of vm_opcodes.h, plus the with record.
constexpr uint8_t kItemWith = 16;
// Bytes of a with record on the stack: saved self, saved other, target list, cursor.
constexpr uint32_t kWithRecordSize = 32;
// No item type (a pair of types no instruction computes).
constexpr uint8_t kNoItemType = 0xFF;
// No verified shape at an instruction.
constexpr int32_t kShapeNone = -1;
// The empty stack.
constexpr int32_t kShapeEmpty = 0;
// The most one function may keep on its stack.
constexpr uint32_t kMaxFunctionDepth = 64 * 1024;

inline uint32_t Item_Size(uint8_t type) { return type == kItemWith ? kWithRecordSize : (type == 5 ? 16u : 8u); }
inline bool Item_IsScalar(uint8_t type) {
  return type <= 4 || type == 15;  // double, float, int32, int64, bool, type-15 immediate
}

// One item of an interned shape: its type, the shape below it, and the bytes of
// the whole stack up to and including it.
struct VMShapeNode {
  uint8_t type;
  int32_t parent;
  uint32_t depth;
};

// A try statement the verifier found: the call of the try hook and its catch
// and finally offsets (-1 none).
struct VMTrySite {
  int32_t instruction;
  int32_t catchOffset;
  int32_t finallyOffset;
};

// One instruction as the normal loop runs it: its handler, its word and where
// it starts, together so that dispatch reads one record.
struct VMPreparedOp {
  VMHandler handler;
  uint32_t word;
  uint32_t offset;
};

struct VMPrepared {
  VMBuffer* owner;          // the buffer that made it
  const uint8_t* source;    // the code bytes it was made from
  int32_t size;
  uint8_t* code;            // a private copy: what runs never changes after verification
  int32_t count;            // instructions
  VMHandler* handlers;      // count + 1
  VMPreparedOp* ops;        // count + 1: the handlers, words and offsets together (the last: the end)
  int32_t* index;           // size / 4 + 1
  uint32_t* offsets;        // count + 1: byte offset of each instruction, then the size
  int32_t* shapes;          // count + 1: verified entry shape (the last: the end of the code)
  VMShapeNode* nodes;
  int32_t nodeCount;
  int32_t nodeCapacity;
  RuntimeHashMap* nodeMap;  // (parent, type) -> node
  uint32_t maxDepth;        // deepest verified shape
  VMTrySite* trySites;
  int32_t trySiteCount;
  int32_t* stackTargetWiths;  // pushenv instructions whose target is the value below a constant -9
  int32_t stackTargetWithCount;
  int32_t* entries;         // verified start offsets
  int32_t entryCount;
  bool truncated;           // the last instruction runs past the end (never verified)
};

// Shapes.
int32_t VMShape_Push(VMPrepared* p, int32_t shape, uint8_t type);
inline int32_t VMShape_Pop(const VMPrepared* p, int32_t shape) { return shape > 0 ? p->nodes[shape].parent : shape; }
inline int32_t VMShape_PopN(const VMPrepared* p, int32_t shape, int n) {
  while (n-- > 0 && shape > 0) shape = p->nodes[shape].parent;
  return shape;
}
inline uint32_t VMShape_Depth(const VMPrepared* p, int32_t shape) { return shape > 0 ? p->nodes[shape].depth : 0; }
inline uint8_t VMShape_Top(const VMPrepared* p, int32_t shape) { return shape > 0 ? p->nodes[shape].type : 0xFF; }

// The instruction number at a byte offset: -1 inside an operand or outside the
// code; count at the end of the code.
inline int32_t VMPrepared_InstructionAt(const VMPrepared* p, int64_t offset) {
  if (offset < 0 || offset > p->size || (offset & 3) != 0) return -1;
  if (offset == p->size) return p->count;
  return p->index[offset / 4];
}

// The shape after instruction i when it falls through (the shape of an early end
// of the function after a swallowed error).
int32_t VMVerify_ShapeAfter(VMPrepared* p, int32_t i);
// Verifies from the entry; false with the message.
bool VMVerify_Entry(VMPrepared* p, int32_t startOffset, char* error, size_t errorSize);
// The static result type of an arithmetic instruction over (top, below), or
// kNoItemType when the interpreter does not compute that pair.
uint8_t VM_ArithmeticResult(uint8_t op, uint8_t top, uint8_t below);
// The try site of a call instruction, or null.
const VMTrySite* VMPrepared_FindTrySite(const VMPrepared* p, int32_t instruction);
// Whether the verifier found the target of this pushenv to be the value below a
// constant -9 (the stack-target form) on every path that reaches it.
bool VMPrepared_IsStackTargetWith(const VMPrepared* p, int32_t instruction);
