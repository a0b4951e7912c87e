// Reading and writing variables by id for compiled code, the interpreter and
// builtins. A target is a kind-6 value (the object itself) or a target number:
// -1 self, -2 other, -3 all, -4 noone, -5 global, 0 .. 99999 an object's
// instances, 100000 and above an instance id. The array index INT_MIN means the
// whole value. Slot storage is the objects' variable maps; element access is
// RValue_GetIndexed / RValue_SetIndexed.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

class CInstance;

// Failure state of the last read (cleared when a read starts): an array index
// outside its array (set by the array access, with the index and the bound) and
// a target number that found no instance.
extern bool g_VariableIndexOutOfRange;
extern int32_t g_VariableOutOfRangeIndex;
extern int32_t g_VariableOutOfRangeBound;
extern bool g_VariableNoInstance;
// The object whose slot is being read: the write-barrier container of arrays
// that a read creates or copies (the global object when null).
extern QkObjectBase* g_VariableCurrentOwner;

// The global object: every global variable is one of its slots. Created during
// game-data loading with max(name capacity, global name count) slots.
extern QkObjectBase* g_GlobalObject;
void Variable_CreateGlobalObject(int32_t slotCount);

// The target number of a target value: reals truncated, int32 and refs their
// low 32 bits, anything else through RValue_ToInt32.
int32_t Variable_TargetNumber(const RValue* target);

// Reads target.variable[index] into out; failures are reported (Code_Error).
bool Variable_GetValue(RValue* target, int32_t id, int32_t index, RValue* out, bool prepareForWrite, bool grow);
bool Variable_GetValueById(int32_t target, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                           bool grow);
// The interpreter's read: no report, the no-instance flag on failure.
bool Variable_GetValueByIdQuiet(int32_t target, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                                bool grow);
// The read by target number that reports its failure ("Variable Index [%d] out
// of range [%d] - ...", "Unable to find any instance for object index ...",
// "Variable Get %d (%d, %d)").
bool Variable_GetByIdChecked(int32_t target, int32_t id, int32_t index, RValue* out);
// A read with -1 and -2 resolved to self's and other's ids.
bool Variable_GetValueSelfOther(RValue* target, int32_t id, int32_t index, RValue* out, CInstance* self,
                                CInstance* other);
// One object's variable: instance builtins, own slot, prototype chain, the
// running code's static struct.
bool Variable_GetFromObject(QkObjectBase* object, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                            bool grow);
// The first live instance of an object (its list, then the changed-object list
// and the pending-instance set).
bool Variable_GetFromFirstInstance(int32_t objectIndex, int32_t id, int32_t index, RValue* out,
                                   bool prepareForWrite, bool grow);

// Script-variable writes straight into slots; no report.
bool Variable_SetValue(RValue* target, int32_t id, int32_t index, RValue* value);
bool Variable_SetValueById(int32_t target, int32_t id, int32_t index, RValue* value);
// Writes through Variable_SetOnObject that report missing instances.
bool Variable_SetValueChecked(RValue* target, int32_t id, int32_t index, RValue* value);
bool Variable_SetValueByIdChecked(int32_t target, int32_t id, int32_t index, RValue* value);
// One object's variable: rollback-managed checks, instance builtin setters,
// own slot or an inherited "Property".
bool Variable_SetOnObject(QkObjectBase* object, int32_t id, int32_t index, RValue* value);

// One instance for a target number, or null after a report.
CInstance* Instance_Resolve(int32_t target);

// Global variables (interpreter, snapshot, variable_global_set).
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool prepareForWrite, bool grow);
void Variable_SetGlobal(int32_t id, int32_t index, RValue* value);

// A printable name of the target for interpreter messages.
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target, int32_t id);

// The global-variable flags: one byte per script-variable index.
bool Variable_IsMarkedGlobal(int32_t id);
void Variable_Global_Init();
void Variable_Global_Free();
