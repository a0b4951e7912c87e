// Static structs of running interpreted code: the prototype a bytecode
// constructor gives the structs it builds, and the chain to its parent's
// (`@@SetStatic@@` and `@@CopyStatic@@`, declared with the struct builtins).
#pragma once

#include "runtime/value/struct.h"

class CCode;
class CInstance;
class QkObjectBase;

// The unit's static struct, made on first use with the unit's name as class
// name and stored on the unit and on the script that runs it.
QkObjectBase* VM_CodeStaticStruct(CCode* code);
// The running interpreted unit's static struct; null outside the interpreter.
QkObjectBase* VM_RunningStaticStruct();
