/*
 * Implements the function objects behind method values, from creation to calls, and the accessor
 * pairs built from them. An object can carry native, compiled or bytecode code or an extension
 * index, and CScriptRef_Call runs the first it finds, in that order. Apart from Method_Clone, the
 * makers start from CScriptRef_CreateEmpty, which supplies the prototype, then fill in code, bound
 * self and static struct. Method_Call applies the bound self before CScriptRef_Call, while
 * RunAccessor picks the code itself. Methods made for a function index are shared through a rooted
 * cache until Function_ResetPrototype drops it.
 */
#include "runtime/value/method_value.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/script_table.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/value/argument_pointers.h"
#include "runtime/value/arguments_object.h"
#include "runtime/value/arguments.h"
#include "runtime/value/code_error.h"
#include "runtime/value/extension_calls.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace {

// A function object (object kind 3): what a method value holds, and what the
// CScriptRef pointers of the interface point at. Fields in the collector's order
// for function values; marking covers the captured scope and the bound self as
// values and queues the static struct.
class FunctionObject final : public QkObjectBase {
 public:
  FunctionObject(int32_t slotCount, uint32_t defaultKind) : QkObjectBase(slotCount, defaultKind) {
    m_objectKind = OBJECT_KIND_SCRIPTREF;
    m_tableSlot = GCObjectTable_Add(this);
    m_generation = GC_AllocGeneration();
    GCGeneration_NoteSlot(m_generation, m_tableSlot);
    // Unset means that nothing is captured or bound: Method_BoundSelf and CallBytecode act on
    // these values only when they hold an object.
    RValue_SetUnset(&m_capturedScope);
    RValue_SetUnset(&m_boundSelf);
  }
  ~FunctionObject() override { GCObjectTable_Remove(this); }

  bool Mark(uint32_t* markBits, int32_t bitCount) override {
    // When the base returns false, the references of this class are not followed. A new field that
    // refers to a collected object must be marked after this test, or the collector may free its
    // target.
    if (!QkObjectBase::Mark(markBits, bitCount)) return false;
    GC_MarkValue(&m_capturedScope, this);
    GC_MarkValue(&m_boundSelf, this);
    if (m_staticStruct != nullptr) GC_QueueMark(m_staticStruct, false);
    return true;
  }
  void Free(bool keepMap) override {
    ClearWeakRefs();
    FreeVariables(this, keepMap, nullptr);
    // The object deletes itself, so it must come from new and the caller must not touch it
    // afterwards. The destructor then takes it out of the object table.
    delete this;
  }
  void FreeDeferred(bool keepMap, GCDeferredList* list) override {
    FreeVariables(this, keepMap, list);
    delete this;
  }

  // The code pointers are untyped here and cast back to their real types by the Method_ getters.
  // When more than one is set, a call prefers native, then compiled, then bytecode.
  void* m_bytecodeFunction = nullptr;
  void* m_nativeFunction = nullptr;
  void* m_compiledFunction = nullptr;
  RValue m_capturedScope;
  RValue m_boundSelf;
  QkObjectBase* m_staticStruct = nullptr;
  void* m_hasInstanceHook = nullptr;
  void* m_constructHook = nullptr;
  // Also holds the script's name for methods made by Method_CreateForScript; Method_StoredName
  // returns either. The text is not owned, and freeing the object leaves it alone.
  const char* m_extensionName = nullptr;
  int32_t m_extensionIndex = -1;
  // The script a compiled function runs (-1: unknown), so that a call can tell
  // the not-built stub which row it stands for.
  int32_t m_scriptIndex = -1;
  // The argument count a native function was made with. A call pads to it: the
  // "length" member a script can overwrite says nothing about what the builtin reads.
  int32_t m_nativeDeclared = 0;
};

// These casts check nothing, so the argument must already be known to be a function object.
// AsScriptRef is the checked way in and gives null for other kinds.
inline FunctionObject* Impl(CScriptRef* f) { return reinterpret_cast<FunctionObject*>(f); }
inline FunctionObject* Impl(QkObjectBase* f) { return static_cast<FunctionObject*>(f); }
inline CScriptRef* Ref(QkObjectBase* f) { return reinterpret_cast<CScriptRef*>(f); }

}  // namespace

namespace {

QkObjectBase* g_FunctionPrototype = nullptr;
// Unbound method values made for a function index, shared per index.
RuntimeHashMap* g_IndexMethodCache = nullptr;

inline CInstance* AsInstance(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }
inline QkObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }

// Overwrites the value without releasing what it held and without a write barrier. When the value
// is a field of a collected object, the caller must add the barrier, as the bound self code does.
void SetObject(RValue* out, QkObjectBase* object) {
  out->obj = object;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

CScriptRef* AsScriptRef(QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == OBJECT_KIND_SCRIPTREF ? Ref(object)
                                                                           : nullptr;
}

void InstallDefaultHooks(QkObjectBase* object) {
  object->m_getOwnProperty = Struct_GetOwnPropertyHook;
  object->m_deleteProperty = Struct_DeletePropertyHook;
  object->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
}

int32_t LengthId() {
  if (g_StructLengthId < 0) g_StructLengthId = Variable_GetOrAddId("length");
  return g_StructLengthId;
}

// Calls a compiled script function with a pointer array over args.
void CallCompiled(CompiledScriptFunction function, CInstance* self, CInstance* other, RValue* result, int argc,
                  RValue* args) {
  ArgumentPointers<32> list(args, argc);
  // If the pointer list could not be made ready, the function is not called and the result stays
  // as the caller set it.
  if (!list.Ready(argc)) return;
  function(self, other, result, argc, list.List());
}

// Runs a bytecode function with its own locals (scoped in the captured scope when
// it holds a struct), at least its declared number of arguments and its
// "Arguments" object. Everything made for the call goes however the call ends.
void CallBytecode(FunctionObject* function, CCode* code, CInstance* self, CInstance* other, RValue* result, int argc,
                  RValue* args) {
  // A missing array counts as no arguments, whatever argc says, so nothing below reads through a
  // null pointer.
  if (args == nullptr || argc < 0) argc = 0;
  struct Cleanup {
    RValue* padded = nullptr;
    QkObjectBase* locals = nullptr;
    QkObjectBase* arguments = nullptr;
    bool keep = false;
    ~Cleanup() {
      // Frees just the array. The values in it were copied by plain assignment and are not
      // released here.
      MemoryManager::Free(padded);
      Arguments_Release(arguments);
      if (locals != nullptr && !keep) {
        GC_ForgetRemembered(locals);
        locals->Release(false);
      }
    }
  } cleanup;
  // With either of these flag bits set, the locals object is not released when the call ends.
  cleanup.keep = (code->m_flags & 0x6) != 0;
  cleanup.locals = VM_CreateLocals(code->m_localsCount);
  QkObjectBase* locals = cleanup.locals;
  if (locals != nullptr && RValue_Kind(&function->m_capturedScope) == VALUE_OBJECT) {
    // Making the captured scope the prototype of the locals lets a lookup that misses in the
    // locals go on to the captured struct.
    locals->m_prototype = function->m_capturedScope.obj;
    GC_WriteBarrier(locals, locals->m_prototype);
  }
  const int declared = Method_DeclaredLength(Ref(function));
  // Made before the padding, so it receives the argument count the caller really passed.
  cleanup.arguments = Arguments_Create(function, argc, args, declared);
  // The function may read each declared argument, so missing ones are filled with undefined. With
  // 3 declared and 1 passed, slot 0 is copied, slots 1 and 2 become undefined and argc becomes 3.
  // If the array cannot be allocated, the call goes on with the original arguments.
  if (declared > argc) {
    cleanup.padded =
        static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(declared), __FILE__, __LINE__, true));
    if (RValue* padded = cleanup.padded) {
      for (int i = 0; i < declared; ++i) {
        if (i < argc) {
          padded[i] = args[i];
        } else {
          RValue_SetUndefined(&padded[i]);
        }
      }
      args = padded;
      argc = declared;
    }
  }
  const ProfileScope section(kProfileCode, code->m_codeIndex);
  VM_Execute(code, self, other, result, locals, argc, args, cleanup.arguments);
}

}  // namespace

// ---- Parts of a function object ------------------------------------------------

int32_t Method_DeclaredLength(CScriptRef* f) {
  if (f == nullptr) return 0;
  // The count comes from the "length" member, not from the code. Numbers and booleans are
  // converted and kept between 0 and kMaxDeclaredArguments, so -1 gives 0; a missing member or
  // another kind, such as a string, also gives 0.
  const RValue* length = Impl(f)->FindSlot(LengthId());
  if (length == nullptr) return 0;
  double n = 0;
  switch (RValue_Kind(length)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      n = length->real;
      break;
    case VALUE_INT32:
      n = length->i32;
      break;
    case VALUE_INT64:
      n = double(length->i64);
      break;
    default:
      return 0;
  }
  const int32_t declared = Real_ToInt32(n);
  if (declared < 0) return 0;
  return declared > kMaxDeclaredArguments ? kMaxDeclaredArguments : declared;
}

QkObjectBase* Method_StaticStruct(CScriptRef* f) { return f != nullptr ? Impl(f)->m_staticStruct : nullptr; }
QkObjectBase* Method_BoundSelf(CScriptRef* f) {
  // Null covers both a null function and one with nothing bound, so Method_Call can treat the two
  // alike.
  return f != nullptr && RValue_Kind(&Impl(f)->m_boundSelf) == VALUE_OBJECT ? Impl(f)->m_boundSelf.obj : nullptr;
}
CompiledScriptFunction Method_CompiledFunction(CScriptRef* f) {
  return f != nullptr ? reinterpret_cast<CompiledScriptFunction>(Impl(f)->m_compiledFunction) : nullptr;
}
NativeFunction Method_NativeFunction(CScriptRef* f) {
  return f != nullptr ? reinterpret_cast<NativeFunction>(Impl(f)->m_nativeFunction) : nullptr;
}
ConstructHook Method_ConstructHook(CScriptRef* f) {
  return f != nullptr ? reinterpret_cast<ConstructHook>(Impl(f)->m_constructHook) : nullptr;
}
HasInstanceHook Method_HasInstanceHook(CScriptRef* f) {
  return f != nullptr ? reinterpret_cast<HasInstanceHook>(Impl(f)->m_hasInstanceHook) : nullptr;
}
CCode* Method_BytecodeUnit(CScriptRef* f) { return f != nullptr ? static_cast<CCode*>(Impl(f)->m_bytecodeFunction) : nullptr; }
int32_t Method_ExtensionIndex(CScriptRef* f) { return f != nullptr ? Impl(f)->m_extensionIndex : -1; }
int32_t Method_ScriptIndex(CScriptRef* f) { return f != nullptr ? Impl(f)->m_scriptIndex : -1; }
const char* Method_StoredName(CScriptRef* f) { return f != nullptr ? Impl(f)->m_extensionName : nullptr; }

// ---- Making function objects ---------------------------------------------------

QkObjectBase* Function_GetPrototype() {
  // The script table makes the shared one when scripts are prepared.
  if (QkObjectBase* prepared = Script_GetMethodPrototype()) return prepared;
  if (g_FunctionPrototype != nullptr) return g_FunctionPrototype;
  QkObjectBase* prototype = QkObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = "[[Method]]";
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(prototype);
  // Set first: the toString function made below takes this prototype.
  g_FunctionPrototype = prototype;
  // The global pointer alone does not keep the prototype alive; the root container does.
  GCRootContainer_Add(prototype);
  QkObjectBase* toString = Function_CreateNative(Method_ToString, 0, false);
  prototype->AddObjectMember("toString", toString, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  return prototype;
}

void Function_ResetPrototype() {
  // Drops the shared prototype and the index cache together. The next Function_GetPrototype makes
  // a new prototype unless the script table offers one, and index lookups build their methods
  // afresh.
  g_FunctionPrototype = nullptr;
  if (g_IndexMethodCache != nullptr) {
    RuntimeHashMap_Destroy(g_IndexMethodCache);
    g_IndexMethodCache = nullptr;
  }
}

void CScriptRef_CreateEmpty(RValue* out) {
  // The prototype first: making it allocates, and the new function is not
  // reachable from anything yet.
  QkObjectBase* prototype = Function_GetPrototype();
  auto* function = new FunctionObject(2, VALUE_UNSET);
  if (prototype != function) {
    function->m_prototype = prototype;
    GC_WriteBarrier(function, prototype);
  }
  SetObject(out, function);
}

namespace {

bool IsNotBuiltStub(CompiledScriptFunction compiled) {
  // ScriptRow_IsStub takes a row, so a temporary one is built with nothing but the function filled
  // in.
  const ScriptTableRow probe{nullptr, reinterpret_cast<CompiledFn>(compiled), nullptr};
  return ScriptRow_IsStub(&probe);
}

// The row a compiled method runs: what the not-built stub names.
void NoteCallingRow(int32_t scriptIndex) {
  if (scriptIndex < 0) return;
  if (CScript* script = Script_Get(scriptIndex); script != nullptr && script->m_row != nullptr) {
    // The stub is shared by many scripts and is not told by its arguments which one was called, so
    // the row is left in this global just before the call.
    g_CompiledRowCalling = script->m_row;
  }
}

}  // namespace

void CScriptRef_CreateMethod(RValue* out, CompiledScriptFunction compiled, QkObjectBase* boundSelf) {
  CScriptRef_CreateEmpty(out);
  FunctionObject* function = Impl(out->obj);
  function->m_className = "Function";
  InstallDefaultHooks(function);
  if (boundSelf != nullptr) {
    SetObject(&function->m_boundSelf, boundSelf);
    GC_WriteBarrier(function, boundSelf);
  }
  function->m_compiledFunction = reinterpret_cast<decltype(function->m_compiledFunction)>(compiled);
  // instanceof asks a constructor's method whether its static struct is on a
  // value's prototype chain.
  function->m_hasInstanceHook = reinterpret_cast<decltype(function->m_hasInstanceHook)>(&Function_HasInstance);
  const StructScriptServices& s = g_StructScriptServices;
  const int32_t scriptIndex =
      s.findByFunction != nullptr ? s.findByFunction(reinterpret_cast<void*>(compiled)) : -1;
  // Every not-built row shares the stub: its function names no one script.
  if (!IsNotBuiltStub(compiled)) function->m_scriptIndex = scriptIndex;
  // A function that belongs to no known script is still callable; it just gets no constructor flag
  // and no static struct.
  if (scriptIndex < 0) return;
  if (s.isConstructor != nullptr && s.isConstructor(scriptIndex)) function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  // This is the address of the script's own field, so a struct made below is stored there and
  // later methods of the same script share it.
  QkObjectBase** field = s.staticStructField != nullptr ? s.staticStructField(scriptIndex) : nullptr;
  if (field == nullptr) return;
  if (*field == nullptr) {
    {
      const GCOwnerScope owner(function);  // keeps the new function alive while the struct is made
      *field = Struct_CreateStatic();
    }
    if (*field != nullptr && s.name != nullptr) (*field)->m_className = s.name(scriptIndex);
  }
  function->m_staticStruct = *field;
  GC_WriteBarrier(function, *field);
}

QkObjectBase* Function_CreateNative(NativeFunction native, uint32_t length, bool constructible) {
  RValue made;
  CScriptRef_CreateEmpty(&made);
  FunctionObject* function = Impl(made.obj);
  function->m_className = "Function";
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(function);
  function->m_nativeFunction = reinterpret_cast<decltype(function->m_nativeFunction)>(native);
  // The count is kept twice. This copy is capped at kMaxDeclaredArguments and governs the padding
  // of calls, while the "length" member added below carries the number as given, for scripts to
  // read.
  function->m_nativeDeclared = length > uint32_t(kMaxDeclaredArguments) ? kMaxDeclaredArguments : int32_t(length);
  function->m_hasInstanceHook = reinterpret_cast<decltype(function->m_hasInstanceHook)>(&Function_HasInstance);
  if (constructible) {
    function->m_constructHook = reinterpret_cast<decltype(function->m_constructHook)>(&Struct_Construct);
  }
  function->AddRealMemberById(LengthId(), double(length), 0);
  return function;
}

void CScriptRef_CreateBytecode(RValue* out, CCode* code, QkObjectBase* boundSelf) {
  CScriptRef_CreateEmpty(out);
  FunctionObject* function = Impl(out->obj);
  function->m_className = "Function";
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(function);
  if (boundSelf != nullptr) {
    SetObject(&function->m_boundSelf, boundSelf);
    GC_WriteBarrier(function, boundSelf);
  }
  function->m_bytecodeFunction = code;
  function->m_hasInstanceHook = reinterpret_cast<decltype(function->m_hasInstanceHook)>(&Function_HasInstance);
  // Only constructors take a static struct from their code here; it is what Function_HasInstance
  // looks for on a value's prototype chain.
  if (code != nullptr && (code->m_flags & kCodeFlagConstructor) != 0) {
    function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    QkObjectBase* statics = code->GetStaticStruct();
    function->m_staticStruct = statics;
    GC_WriteBarrier(function, statics);
  }
  // CallBytecode reads this member back through Method_DeclaredLength to decide how far to pad the
  // arguments. Without code the length is 0.
  function->AddRealMemberById(LengthId(), code != nullptr ? double(code->m_argumentCount) : 0.0, 0);
}

void Method_SetNativeFunction(CScriptRef* f, NativeFunction native) {
  if (f == nullptr) return;
  // Native code is tried first, so a function set here takes over from compiled or bytecode code
  // already present. m_nativeDeclared is left alone, so padding still follows the count the object
  // was made with.
  Impl(f)->m_nativeFunction = reinterpret_cast<void*>(native);
}

void Method_SetBoundSelf(CScriptRef* f, QkObjectBase* self) {
  if (f == nullptr) return;
  FunctionObject* function = Impl(f);
  if (self == nullptr) {
    // Null unbinds: later calls run with the caller's own self and other.
    RValue_SetUnset(&function->m_boundSelf);
    return;
  }
  SetObject(&function->m_boundSelf, self);
  GC_WriteBarrier(function, self);
}

QkObjectBase* Method_Clone(QkObjectBase* source) {
  if (source == nullptr || source->m_objectKind != OBJECT_KIND_SCRIPTREF) return nullptr;
  FunctionObject* from = Impl(source);
  auto* copy = new FunctionObject(2, VALUE_UNSET);
  copy->m_className = from->m_className;
  // Just these two flags describe the function itself; the other bits stay as the new object's
  // constructor set them.
  copy->m_flags = from->m_flags & (OBJECT_FLAG_EXTENSIBLE | OBJECT_FLAG_CONSTRUCTOR);
  copy->m_getOwnProperty = from->m_getOwnProperty;
  copy->m_deleteProperty = from->m_deleteProperty;
  copy->m_defineOwnProperty = from->m_defineOwnProperty;
  copy->m_bytecodeFunction = from->m_bytecodeFunction;
  copy->m_nativeFunction = from->m_nativeFunction;
  copy->m_compiledFunction = from->m_compiledFunction;
  copy->m_hasInstanceHook = from->m_hasInstanceHook;
  copy->m_constructHook = from->m_constructHook;
  copy->m_extensionName = from->m_extensionName;
  copy->m_extensionIndex = from->m_extensionIndex;
  copy->m_scriptIndex = from->m_scriptIndex;
  copy->m_nativeDeclared = from->m_nativeDeclared;
  {
    // Nothing refers to the copy yet, so the scope keeps it alive while the two values are copied.
    const GCOwnerScope owner(copy);
    RValue_CopyNew(&copy->m_capturedScope, &from->m_capturedScope);
    RValue_CopyNew(&copy->m_boundSelf, &from->m_boundSelf);
  }
  copy->m_prototype = from->m_prototype;
  GC_WriteBarrier(copy, copy->m_prototype);
  copy->m_staticStruct = from->m_staticStruct;
  GC_WriteBarrier(copy, copy->m_staticStruct);
  return copy;
}

void Method_CreateExtension(RValue* out, int32_t id) {
  RValue_SetUndefined(out);
  // An id without a function leaves the result undefined, which callers detect with
  // Method_IsMethod. Method_CreateExtensionForId skips this test and makes a method in any case.
  if (Extension_GetFunctionName(id) == nullptr) return;
  Method_CreateExtensionForId(out, id);
}

void Method_CreateExtensionForId(RValue* out, int32_t id) {
  const char* name = Extension_GetFunctionName(id);
  CScriptRef_CreateEmpty(out);
  FunctionObject* function = Impl(out->obj);
  function->m_className = "Function";
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(function);
  function->m_extensionIndex = id;
  function->m_extensionName = name;
  const int32_t count = Extension_GetFunctionArgCount(id);
  // A negative argument count is stored as length 0.
  function->AddRealMemberById(LengthId(), count > 0 ? double(count) : 0.0, 0);
}

void Method_CreateForScript(RValue* out, CScript* script, QkObjectBase* bound) {
  RValue_SetUndefined(out);
  if (script == nullptr) return;
  // The script and its unit share one static struct, made here when neither has one.
  CCode* unit = script->m_code;
  QkObjectBase* statics = script->m_staticStruct != nullptr ? script->m_staticStruct
                          : unit != nullptr                ? unit->m_staticStruct
                                                           : nullptr;
  if (statics == nullptr) {
    statics = Struct_CreateStatic();  // rooted: safe before the method exists
    if (statics != nullptr && script->m_name != nullptr) statics->m_className = script->m_name;
  }
  script->m_staticStruct = statics;
  if (unit != nullptr) unit->m_staticStruct = statics;
  // Bytecode wins over a compiled row when a script has both. With neither, the method is still
  // made, but with a null compiled function.
  if (unit != nullptr && unit->m_bytecode != nullptr) {
    CScriptRef_CreateBytecode(out, unit, bound);
  } else {
    const auto compiled =
        script->m_row != nullptr ? reinterpret_cast<CompiledScriptFunction>(script->m_row->function) : nullptr;
    CScriptRef_CreateMethod(out, compiled, bound);
  }
  if (!Method_IsMethod(out)) return;
  FunctionObject* function = Impl(out->obj);
  if (function->m_compiledFunction != nullptr) {
    // Rows without code share one stub: the call names the script by its index.
    for (int32_t i = Script_GetCount() - 1; i >= 0; --i) {
      if (Script_Get(i) == script) {
        function->m_scriptIndex = i;
        break;
      }
    }
  }
  function->m_className = "method";
  function->m_extensionName = script->m_name;
  function->m_staticStruct = statics;
  GC_WriteBarrier(function, statics);
  // The flag is set or cleared outright because the makers above may have decided it from the code
  // unit or the script services; the script itself has the last word.
  if (script->IsConstructor()) {
    function->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
  } else {
    function->m_flags &= ~OBJECT_FLAG_CONSTRUCTOR;
  }
}

QkObjectBase* Method_FindCachedForIndex(int32_t index) {
  if (g_IndexMethodCache == nullptr) return nullptr;
  return static_cast<QkObjectBase*>(RuntimeHashMap_FindInt(g_IndexMethodCache, index));
}

void Method_CreateForIndex(RValue* out, int32_t index) {
  RValue_SetUndefined(out);
  // A hit returns the same object as before, so methods obtained for one index compare as the same
  // object.
  if (QkObjectBase* hit = Method_FindCachedForIndex(index)) {
    SetObject(out, hit);
    return;
  }
  const StructScriptServices& s = g_StructScriptServices;
  // The index range tells the kind of function: builtins come first, then scripts from
  // kFunctionIndexScriptBase, then extension functions above kFunctionIndexExtensionBase. Script
  // 7, for example, is kFunctionIndexScriptBase + 7. An index in none of the ranges leaves the
  // result undefined.
  if (index >= 0 && index < Function_Count()) {
    BuiltinFunction* entry = Function_GetEntry(index);
    if (entry == nullptr) return;
    QkObjectBase* function = Function_CreateNative(entry->function, entry->argc > 0 ? uint32_t(entry->argc) : 0, false);
    SetObject(out, function);
  } else if (index >= kFunctionIndexScriptBase && index < kFunctionIndexExtensionBase) {
    const int32_t scriptIndex = index - kFunctionIndexScriptBase;
    if (s.exists == nullptr || !s.exists(scriptIndex)) return;
    CScript* script = Script_Get(scriptIndex);
    const bool bytecode = script != nullptr && script->m_code != nullptr && script->m_code->m_bytecode != nullptr;
    if (script != nullptr && (bytecode || script->m_row != nullptr)) {
      // What `method` makes of the index, so that every holder of it shares one.
      Method_CreateForScript(out, script, nullptr);
      if (!Method_IsMethod(out)) return;
    } else if (void* compiled = s.compiledFunction != nullptr ? s.compiledFunction(scriptIndex) : nullptr) {
      CScriptRef_CreateMethod(out, reinterpret_cast<CompiledScriptFunction>(compiled), nullptr);
      // Set again here because CScriptRef_CreateMethod leaves the index at -1 for the shared stub,
      // while this caller knows which script was asked for.
      Impl(out->obj)->m_scriptIndex = scriptIndex;
    } else {
      return;
    }
  } else if (index > kFunctionIndexExtensionBase) {
    // A native extension function: 500000 itself names none.
    Method_CreateExtension(out, index - kFunctionIndexExtensionBase);
    if (!Method_IsMethod(out)) return;
  } else {
    return;
  }
  // Failed lookups have returned by now, so out holds a method, and an index that failed is looked
  // up again next time.
  Method_CacheForIndex(index, out->obj);
}

void Method_CacheForIndex(int32_t index, QkObjectBase* function) {
  if (function == nullptr) return;
  if (g_IndexMethodCache == nullptr) g_IndexMethodCache = RuntimeHashMap_Create(8, nullptr);
  // Without a cache the caller still has a working method; it is just not shared.
  if (g_IndexMethodCache == nullptr) return;
  // Shared for the life of the run: the root container keeps it.
  GCRootContainer_Add(function);
  RuntimeHashMap_InsertInt(g_IndexMethodCache, index, function);
}

// ---- Tests --------------------------------------------------------------------

bool IsScriptRefObject(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

bool Method_IsMethod(const RValue* value) {
  return RValue_Kind(value) == VALUE_OBJECT && IsScriptRefObject(value->obj);
}

bool JS_IsCallable(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_UNSET:
      return false;
    case VALUE_OBJECT:
      return IsScriptRefObject(value->obj);
    default:
      // A kind not listed above raises an error instead of quietly counting as not callable, so a
      // new value kind has to be added to this switch.
      Code_Error("unhandled type for JS_IsCallable %d", int(kind));
      return false;
  }
}

// ---- Calls ----------------------------------------------------------------------

int32_t CScriptRef_Call(CScriptRef* function, CInstance* self, CInstance* other, RValue* result, int argc,
                        RValue* args) {
  if (function == nullptr) return 0;
  if (NativeFunction native = Method_NativeFunction(function)) {
    // The scope covers self for the length of the native call, which may allocate and so start a
    // collection.
    const GCOwnerScope owner(AsObject(self));
    Builtin_CallPadded(native, Impl(function)->m_nativeDeclared, *result, self, other, argc, args);
    return 0;
  }
  if (CompiledScriptFunction compiled = Method_CompiledFunction(function)) {
    const GCOwnerScope owner(AsObject(self));
    NoteCallingRow(Impl(function)->m_scriptIndex);
    CallCompiled(compiled, self, other, result, argc, args);
    return 0;
  }
  if (CCode* code = Method_BytecodeUnit(function)) {
    CallBytecode(Impl(function), code, self, other, result, argc, args);
    return 0;
  }
  const int32_t extension = Method_ExtensionIndex(function);
  // A function with no code and no extension index does nothing. The return value is 0 then too
  // and result is untouched, so callers should set result beforehand.
  if (extension >= 0) Extension_Call(self, other, extension, argc, args, result);
  return 0;
}

bool g_MethodCallOther = true;

int32_t Method_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callee, int argc,
                    RValue* args) {
  // 1 means that the callee is not a method and nothing ran; otherwise the 0 of CScriptRef_Call is
  // passed on.
  if (!Method_IsMethod(callee)) return 1;
  CScriptRef* function = Ref(callee->obj);
  if (QkObjectBase* bound = Method_BoundSelf(function)) {
    // Has to come before self is replaced: if A calls a method bound to B, the code runs with self
    // B and other A. With g_MethodCallOther false, other stays as passed.
    if (g_MethodCallOther) other = self;
    self = AsInstance(bound);
  }
  return CScriptRef_Call(function, self, other, result, argc, args);
}

int32_t Method_CallIfCallable(CInstance* self, RValue* result, const RValue* callee, int argc, RValue* args) {
  // There is no separate other here, so self fills both places.
  return Method_Call(self, self, result, callee, argc, args);
}

int32_t Function_HasInstance(QkObjectBase* function, const RValue* value) {
  if (RValue_Kind(value) != VALUE_OBJECT) return 0;
  QkObjectBase* prototype = nullptr;
  if (function != nullptr) {
    // An object in slot 0 comes first as the prototype to look for; the static struct is used when
    // there is none.
    const RValue* slot = function->FindSlot(0);
    if (slot != nullptr && RValue_Kind(slot) == VALUE_OBJECT) prototype = slot->obj;
    // Methods of constructor scripts: the static struct is the prototype.
    if (prototype == nullptr) prototype = Method_StaticStruct(AsScriptRef(function));
  }
  // 2 tells the caller that the function has no prototype to compare with, as distinct from 0 for
  // a value that is not an instance and 1 for one that is.
  if (prototype == nullptr) return 2;
  int depth = 0;
  // The walk starts at the value's prototype, so the value itself never counts as a match. The
  // limit of 1024 steps ends it should the chain loop.
  for (QkObjectBase* p = value->obj != nullptr ? value->obj->m_prototype : nullptr; p != nullptr && depth < 1024;
       p = p->m_prototype, ++depth) {
    if (p == prototype) return 1;
  }
  return 0;
}

// ---- Accessor pairs -------------------------------------------------------------

QkObjectBase* AccessorPair_Create(const RValue* getter, const RValue* setter) {
  QkObjectBase* pair = QkObjectBase_Alloc(2, VALUE_UNSET, OBJECT_KIND_ACCESSOR);
  const RValue* functions[2] = {getter, setter};
  for (int i = 0; i < 2; ++i) {
    // A half that is not a method gets no slot, and AccessorFunction later reports it as missing.
    // Slot 0 is the getter and slot 1 the setter.
    if (!Method_IsMethod(functions[i])) continue;
    RValue* slot = pair->FindOrAllocSlot(i);
    if (slot == nullptr) continue;
    slot->obj = functions[i]->obj;
    slot->flags = 0;
    slot->kind = VALUE_ACCESSOR;
    GC_WriteBarrier(pair, functions[i]->obj);
  }
  return pair;
}

namespace {

CScriptRef* AccessorFunction(const RValue* property, int32_t which) {
  if (!Property_IsAccessor(property)) return nullptr;
  const RValue* slot = property->obj->FindSlot(which);
  // The kind is tested before obj is read, because an unset or undefined slot holds no object.
  if (slot == nullptr || RValue_Kind(slot) == VALUE_UNSET || RValue_Kind(slot) == VALUE_UNDEFINED) return nullptr;
  return AsScriptRef(slot->obj);
}

// Runs one half of an accessor pair with the object as self and other. The
// argument's copy and the scratch result are released when the half raises.
void RunAccessor(QkObjectBase* object, CScriptRef* function, RValue* out, const RValue* argument) {
  RValueTemp argumentCopy;
  int argc = 0;
  if (argument != nullptr) {
    RValue_CopyNew(&argumentCopy.v, argument);
    argc = 1;
  }
  RValueTemp scratch;
  // A setter has no use for a result, but the function called still needs somewhere to write one;
  // the scratch value takes it and is released on return.
  RValue* result = out != nullptr ? out : &scratch.v;
  if (NativeFunction native = Method_NativeFunction(function)) {
    const GCOwnerScope owner(object);
    Builtin_CallPadded(native, Impl(function)->m_nativeDeclared, *result, AsInstance(object), AsInstance(object), argc,
                       argc > 0 ? &argumentCopy.v : nullptr);
  } else if (CompiledScriptFunction compiled = Method_CompiledFunction(function)) {
    const GCOwnerScope owner(object);
    CallCompiled(compiled, AsInstance(object), AsInstance(object), result, argc, &argumentCopy.v);
  } else if (CCode* code = Method_BytecodeUnit(function)) {
    CallBytecode(Impl(function), code, AsInstance(object), AsInstance(object), result, argc, &argumentCopy.v);
  } else if (const RValue* pointer = Impl(function)->FindMember("[[Call_Cpp_Builtin]]");
             pointer != nullptr && RValue_Kind(pointer) == VALUE_PTR && pointer->ptr != nullptr) {
    using CppAccessor = void (*)(QkObjectBase* object, int32_t unused, RValue* value);
    auto cpp = reinterpret_cast<CppAccessor>(pointer->ptr);
    // One signature serves both halves through its last parameter: a setter reads the new value
    // from it, and a getter writes its result there.
    cpp(object, 0, argument != nullptr ? &argumentCopy.v : result);
  }
}

}  // namespace

void Accessor_Get(QkObjectBase* object, RValue* out, const RValue* property) {
  if (!Property_IsAccessor(property)) return;
  CScriptRef* getter = AccessorFunction(property, 0);
  // A property with a setter alone reads as undefined. The old content of out is released first,
  // since it is overwritten here and no getter runs.
  if (getter == nullptr) {
    RValue_Free(out);
    RValue_SetUndefined(out);
    return;
  }
  RunAccessor(object, getter, out, nullptr);
}

void Accessor_Set(QkObjectBase* object, const RValue* value, const RValue* property) {
  CScriptRef* setter = AccessorFunction(property, 1);
  // Writing to a property without a setter does nothing and reports nothing; Accessor_HasSetter
  // lets a caller find out beforehand.
  if (setter != nullptr) RunAccessor(object, setter, nullptr, value);
}

bool Accessor_HasSetter(const RValue* property) { return AccessorFunction(property, 1) != nullptr; }
