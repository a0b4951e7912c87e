// Method values: struct values (kind 6) whose object is a function object
// (CScriptRef, object kind 3) running a compiled script, a native builtin or an
// extension function, optionally bound to a self. How they are made, how a call
// picks self and other, and how the call reaches the code.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

class CCode;
class CInstance;
class CScript;
class CScriptRef;

// Builtin signature (native functions of method values).
using NativeFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Compiled script signature.
using CompiledScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int argc,
                                           RValue** args);
// `@@instanceof@@`'s question to a function: 0 no, 1 yes, 2 the left side is
// not an object.
using HasInstanceHook = int32_t (*)(QkObjectBase* function, const RValue* value);
// `@@new@@`'s construction through a function.
using ConstructHook = void (*)(RValue* result, QkObjectBase* function, CInstance* other, int argc, RValue* args);

// out becomes a struct value holding a new, empty function object.
void CScriptRef_CreateEmpty(RValue* out);
// A method value for a compiled script, bound to boundSelf when not null. The
// script's constructor flag and static struct come from the script table.
void CScriptRef_CreateMethod(RValue* out, CompiledScriptFunction function, QkObjectBase* boundSelf);
// A method value for a bytecode unit (interpreted), bound to boundSelf when not
// null; its "length" is the unit's declared argument count.
void CScriptRef_CreateBytecode(RValue* out, CCode* code, QkObjectBase* boundSelf);
// A native "Function" object (prototype the Function prototype, member "length").
QkObjectBase* Function_CreateNative(NativeFunction function, uint32_t length, bool constructible);
// The shared prototype of function objects (class "[[Method]]", object kind 29).
QkObjectBase* Function_GetPrototype();
// Forgets the Function prototype (the collector's tables are torn down).
void Function_ResetPrototype();

bool IsScriptRefObject(const QkObjectBase* object);
// A struct holding a function object. Arrays, pointers, vectors, accessors and
// iterators raise "unhandled type for JS_IsCallable %d" and answer false.
bool JS_IsCallable(const RValue* value);
// Whether the value is a struct holding a function object (no error).
bool Method_IsMethod(const RValue* value);


// Runs the function with self and other as given: native, compiled, bytecode
// (in the interpreter) or a native extension function. 0 (an exception that
// unwinds leaves as a native exception).
int32_t CScriptRef_Call(CScriptRef* function, CInstance* self, CInstance* other, RValue* result, int argc,
                        RValue* args);
// The binding rule: a bound method runs with its bound self, other becomes the
// caller's self. 1 without calling when callee is not a method.
// Method-call other option (on unless the game's options turn it off): a bound
// method sees its caller's self as other; off, it keeps the caller's other.
extern bool g_MethodCallOther;
int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callee, int argc,
                    RValue* args);
int32_t Method_CallIfCallable(CInstance* self, RValue* result, const RValue* callee, int argc, RValue* args);

// Has-instance hook of function objects: slot 0 holds the prototype object
// that the value's prototype chain is searched for.
int32_t Function_HasInstance(QkObjectBase* function, const RValue* value);

// Accessor pairs (object kind 2): slot 0 getter, slot 1 setter.
QkObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter);
// Runs the getter of an accessor property with the object as self and other
// (undefined without a getter); the setter with one argument.
void Accessor_Get(QkObjectBase* object, RValue* out, const RValue* property);
void Accessor_Set(QkObjectBase* object, const RValue* value, const RValue* property);
// Whether an accessor property has a setter.
bool Accessor_HasSetter(const RValue* property);

// The most arguments a function declares: a code unit's count has 13 bits.
constexpr int32_t kMaxDeclaredArguments = 0x1FFF;
// The function's "length" member as a call pads to it: 0 when absent or not a
// number, else the number made whole and kept within 0 .. kMaxDeclaredArguments
// (a script may have overwritten it with anything).
int32_t Method_DeclaredLength(CScriptRef* function);

// Parts of a function object that calls read (null / none when absent).
QkObjectBase* Method_StaticStruct(CScriptRef* function);
QkObjectBase* Method_BoundSelf(CScriptRef* function);
CompiledScriptFunction Method_CompiledFunction(CScriptRef* function);
NativeFunction Method_NativeFunction(CScriptRef* function);
ConstructHook Method_ConstructHook(CScriptRef* function);
HasInstanceHook Method_HasInstanceHook(CScriptRef* function);
CCode* Method_BytecodeUnit(CScriptRef* function);
// The native extension function id, -1 when none.
int32_t Method_ExtensionIndex(CScriptRef* function);
// The script a compiled function value runs (its index), or -1.
int32_t Method_ScriptIndex(CScriptRef* function);

// Binds a function object to self (null unbinds), with the write barrier.
void Method_SetBoundSelf(CScriptRef* function, QkObjectBase* self);
// Gives a function object a native function (a call passes the arguments as
// given: nothing pads them).
void Method_SetNativeFunction(CScriptRef* function, NativeFunction native);
// A new function object with every field of the source (code pointers, bound
// self, captured scope, static struct, hooks, class name and prototype).
QkObjectBase* Method_Clone(QkObjectBase* source);

// A new, unbound method value for native extension function id (out undefined
// when no function has that id); not cached.
void Method_CreateExtension(RValue* out, int32_t id);
// The same for any id, one that no function has included: that method has no
// name, and a call of it finds no function and does nothing.
void Method_CreateExtensionForId(RValue* out, int32_t id);
// The name a function object was made with (a script's or an extension
// function's); null when it has none.
const char* Method_StoredName(CScriptRef* function);

// A method for a script, as `method` makes it: class "method", the script's static
// struct (shared with its unit, made when neither has one), flagged a constructor
// by the script's code index, running the unit's bytecode or else the compiled
// function; bound to `bound` when it is given.
void Method_CreateForScript(RValue* out, CScript* script, QkObjectBase* bound);

// What the `method` builtin does with (undefined, index): an unbound method for
// a function index (builtin, compiled or bytecode script, or extension function
// above 500000); out is undefined when the index names nothing callable.
void Method_CreateForIndex(RValue* out, int32_t functionIndex);
// Keeps an unbound method made for a function index (as `method` was given it)
// for the rest of the run: Method_CreateForIndex of that index hands it out.
void Method_CacheForIndex(int32_t functionIndex, QkObjectBase* function);
// The method kept for a function index, or null.
QkObjectBase* Method_FindCachedForIndex(int32_t functionIndex);
