// Variable access of the interpreter's pushes and pops: a variable reference
// word decoded, and the read or write chosen by its instance type. Internal.
#pragma once

#include <cstdint>

#include "runtime/script/vm_context.h"
#include "runtime/value/rvalue.h"

struct VMExec;
class QkObjectBase;

struct VMReference {
  int32_t id;
  int32_t index;     // INT_MIN: the whole value
  int32_t type;      // instance type
  bool typeInWord;   // false: it came from the stack
  bool forWrite;
  bool grow;
};

// Reads the array index and instance type items at p as the reference word says;
// the position after them.
uint8_t* VM_DecodeReference(uint32_t word, const uint8_t* operand, uint8_t* p, VMReference* r);
// push.v: reads the variable and pushes its value.
uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx);
// pop.v.T and pop.i.T: stores value (an alias of the item at sp, whose bytes end
// at after) into the variable, then frees the item.
uint8_t* VM_StoreVariable(uint32_t word, uint8_t* sp, uint8_t* after, const uint8_t* operand, VMExec* ctx,
                          uint8_t valueType, RValue* value);

// Inline: the commonest variable instructions ask it first.
inline QkObjectBase* VM_SelfObject(VMExec* ctx) { return reinterpret_cast<QkObjectBase*>(ctx->self); }
// The builtin variable `argument` (argument0 follows it).
int32_t VM_ArgumentVariableId();
// A struct's object, or a pointer that is a live script object; else null.
QkObjectBase* VM_ObjectOfValue(const RValue* v);
// The first active object an object index or instance id names, or null.
QkObjectBase* VM_FirstInstance(VMExec* ctx, int32_t target);
bool VM_IsNumberKind(uint32_t kind);
