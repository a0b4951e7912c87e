/*
 * Builds script structs, gives them their prototypes, default text and static structs, and carries
 * out the builtins behind object expressions such as new, instanceof and typeof. A plain struct
 * starts on the shared base prototype; when a constructor builds it, that constructor's static
 * struct takes the prototype's place. F_NewKwLObject grants a count in g_NewPendingCount and
 * Code_BeginConstructor consumes it, so the two work as a pair. Script data is reached through the
 * g_StructScriptServices table, and static structs are cached by script index.
 * Struct_ResetPrototypes drops the base prototype, the ids and that cache, and later calls make
 * them again on demand.
 */
#include "runtime/value/struct.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/runtime_hash_map.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/argument_pointers.h"
#include "runtime/value/arguments.h"
#include "runtime/value/array_access.h"
#include "runtime/value/code_error.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/variable_ids.h"

// Both ids stay -1 until Struct_CreateBasePrototype runs, and go back to -1 on reset, so code that
// needs them must ask for the base prototype first.
int32_t g_StructToStringId = -1;
int32_t g_StructLengthId = -1;
int32_t g_NewPendingCount = 0;

namespace {

// The script table's answers (the default services).
bool ScriptExists(int32_t index) { return Script_Get(index) != nullptr; }
// Hands out the address of the field, not its value, so that ScriptStaticStruct can fill in the
// static struct on first use.
QkObjectBase** ScriptStaticStructField(int32_t index) {
  CScript* script = Script_Get(index);
  return script != nullptr ? &script->m_staticStruct : nullptr;
}
const char* ScriptRowName(int32_t index) {
  CScript* script = Script_Get(index);
  return script != nullptr && script->m_row != nullptr ? script->m_row->name : nullptr;
}
const char* ScriptName(int32_t index) {
  CScript* script = Script_Get(index);
  return script != nullptr ? script->m_name : nullptr;
}
void* ScriptCompiledFunction(int32_t index) {
  CScript* script = Script_Get(index);
  return script != nullptr && script->m_row != nullptr ? reinterpret_cast<void*>(script->m_row->function) : nullptr;
}
bool ScriptIsConstructor(int32_t index) {
  CScript* script = Script_Get(index);
  return script != nullptr && script->IsConstructor();
}
// The table lookup yields a script pointer, so its index has to be found by walking the whole
// table. The cost grows with the number of scripts; -1 covers both an unknown function and a
// script that the walk does not meet.
int32_t ScriptIndexOfFunction(void* function) {
  CScript* script = Script_FindByFunction(reinterpret_cast<CompiledFn>(function));
  if (script == nullptr) return -1;
  for (int32_t i = 0; i < Script_GetCount(); ++i) {
    if (Script_Get(i) == script) return i;
  }
  return -1;
}

}  // namespace

// The initialisers are positional and must follow the field order of StructScriptServices. The row
// name and the stored name have the same signature, so swapping those two would still compile.
StructScriptServices g_StructScriptServices = {ScriptExists,          ScriptStaticStructField, ScriptRowName,
                                               ScriptName,            ScriptCompiledFunction,  ScriptIsConstructor,
                                               ScriptIndexOfFunction};

namespace {

// Capacity hint of a new struct's variables (the game data's default, at least 2).
constexpr int32_t kDefaultStructCapacity = 2;

QkObjectBase* g_BaseStructPrototype = nullptr;
// Maps a script index, without the script base added, to its static struct. Created on the first
// lookup and destroyed on reset.
RuntimeHashMap* g_StaticStructCache = nullptr;

// These casts change only the type and not the address, so they depend on a CInstance starting
// with its QkObjectBase part.
inline QkObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<QkObjectBase*>(instance); }
inline CInstance* AsInstance(QkObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// Overwrites out without releasing what it held. A caller whose value may own something has to
// free it first, as F_NullObject does.
void SetObject(RValue* out, QkObjectBase* object) {
  out->obj = object;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

void InstallDefaultHooks(QkObjectBase* object) {
  object->m_getOwnProperty = Struct_GetOwnPropertyHook;
  object->m_deleteProperty = Struct_DeletePropertyHook;
  object->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
}

// The store and the barrier belong together: the barrier tells the collector that object now
// refers to prototype. A bare store to m_prototype on a live object would leave the collector
// unaware of the new reference.
void SetPrototype(QkObjectBase* object, QkObjectBase* prototype) {
  object->m_prototype = prototype;
  GC_WriteBarrier(object, prototype);
}

// The null check matters because a value can be of kind VALUE_OBJECT and still hold no object,
// which is what F_NullObject produces.
bool IsFunctionObject(const RValue* value) {
  return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
         value->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

// The static struct of a script, made and stored on the script on first use.
QkObjectBase* ScriptStaticStruct(int32_t scriptIndex) {
  const StructScriptServices& s = g_StructScriptServices;
  if (s.exists == nullptr || !s.exists(scriptIndex) || s.staticStructField == nullptr) return nullptr;
  QkObjectBase** field = s.staticStructField(scriptIndex);
  if (field == nullptr) return nullptr;
  // Writes through the field pointer, so the script itself keeps the struct and later calls return
  // the same one.
  if (*field == nullptr) *field = Struct_CreateStatic();
  return *field;
}

// The static struct of the code unit with that code index, when one exists.
QkObjectBase* CodeUnitStaticStruct(int32_t codeIndex) {
  // Walks the linked list of code units and stops at the first with this index.
  for (CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) {
    if (code->m_codeIndex == codeIndex) return code->GetStaticStruct();
  }
  return nullptr;
}

void RaiseText(const RValue* value) {
  const char* text = QkGetString(value, 0);
  Code_ErrorText(text != nullptr ? text : "");
}

}  // namespace

// ---- Plain structs ------------------------------------------------------------

QkObjectBase* Struct_AllocGeneric() { return QkObjectBase_Alloc(kDefaultStructCapacity, VALUE_UNSET, OBJECT_KIND_STRUCT); }

// The prototype is obtained before the object is allocated. Making it for the first time allocates
// several objects, and the new struct would be reachable from nothing during that work.
QkObjectBase* Struct_New() {
  QkObjectBase* prototype = Struct_CreateBasePrototype();
  QkObjectBase* object = Struct_AllocGeneric();
  SetPrototype(object, prototype);
  object->m_className = "struct";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(object);
  return object;
}

void Struct_Construct(RValue* out, QkObjectBase*, CInstance*, int, RValue*) { SetObject(out, Struct_New()); }

QkObjectBase* Struct_CreateBasePrototype() {
  // Later calls leave here, so the ids are looked up and the prototype rooted once between resets.
  if (g_BaseStructPrototype != nullptr) return g_BaseStructPrototype;
  g_StructToStringId = Variable_GetOrAddId("toString");
  g_StructLengthId = Variable_GetOrAddId("length");
  QkObjectBase* prototype = QkObjectBase_Alloc(kDefaultStructCapacity, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = "struct";
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  InstallDefaultHooks(prototype);
  // Set before the toString function is made: making it asks for this prototype.
  g_BaseStructPrototype = prototype;
  // Rooted before the toString function is allocated, since until then only a plain global pointer
  // refers to the prototype.
  GCRootContainer_Add(prototype);
  QkObjectBase* toString = Function_CreateNative(Struct_DefaultToString, 0, false);
  prototype->AddObjectMemberById(g_StructToStringId, toString, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  return prototype;
}

// Unlike the base prototype, this one is not rooted here, so the caller has to keep the result
// reachable. It has no parent prototype, and a lookup that fails on it has nowhere further to go.
QkObjectBase* Struct_NewTextPrototype(const char* className) {
  Struct_CreateBasePrototype();  // caches the id of "toString"
  QkObjectBase* prototype = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
  prototype->m_className = className;
  prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  prototype->m_prototype = nullptr;
  prototype->m_getOwnProperty = Struct_GetOwnPropertyHook;
  // Keeps the prototype on the owner stack while the toString function is allocated, as nothing
  // else refers to it yet.
  GCOwnerScope owner(prototype);
  prototype->AddObjectMemberById(g_StructToStringId, Function_CreateNative(Struct_DefaultToString, 0, false),
                                 MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  return prototype;
}

// Rooting gives the struct a life independent of the structs built from it. That also lets the
// script field and the static-struct cache hold it as a bare pointer.
QkObjectBase* Struct_CreateStatic() {
  QkObjectBase* prototype = Struct_CreateBasePrototype();
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  if (object == nullptr) return nullptr;
  object->m_prototype = prototype;
  GC_WriteBarrier(object, prototype);
  object->m_className = "[[Method]]";
  object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  object->m_getOwnProperty = Struct_GetOwnPropertyHook;
  GCRootContainer_Add(object);
  return object;
}

// Drops the pointers without freeing the objects. The ids go together with the prototype because
// Struct_CreateBasePrototype sets all three in one pass, and the cache has to go because its
// entries would otherwise name static structs of the previous game.
void Struct_ResetPrototypes() {
  g_BaseStructPrototype = nullptr;
  g_StructToStringId = -1;
  g_StructLengthId = -1;
  Struct_ForgetSharedPrototype();
  Function_ResetPrototype();
  if (g_StaticStructCache != nullptr) {
    RuntimeHashMap_Destroy(g_StaticStructCache);
    g_StaticStructCache = nullptr;
  }
}

// ---- Default text -------------------------------------------------------------

namespace {

// Appends raw text through the text-form writer's growth rule.
void AppendRaw(char** cursor, char** buffer, int* capacity, const char* text) {
  RValue s;
  RValue_SetConstString(&s, text);
  // The quote depth is zero only while this piece is written and is then put back, so names and
  // punctuation do not disturb the depth used for the values around them.
  const int32_t savedDepth = g_PrintQuoteDepth;
  g_PrintQuoteDepth = 0;
  RValue_AppendText(cursor, buffer, capacity, &s);
  g_PrintQuoteDepth = savedDepth;
  RValue_Free(&s);
}

// Yields the address that identifies an array or object in the print guard. Null arrays and null
// objects give false, so they are never taken for a recursion.
bool IsContainer(const RValue* value, const void** key) {
  switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
      *key = value->arr;
      return value->arr != nullptr;
    case VALUE_OBJECT:
      *key = value->obj;
      return value->obj != nullptr;
    default:
      return false;
  }
}

// Undefined and recursion are settled before the general writer runs. For a struct s whose one
// member me is s itself, Struct_DefaultToString already holds s, so the guard contains me's key
// and the text is { me : "Warning: recursive struct found" }.
void AppendValue(char** cursor, char** buffer, int* capacity, const RValue* value) {
  if (RValue_Kind(value) == VALUE_UNDEFINED) {
    AppendRaw(cursor, buffer, capacity, "undefined");
    return;
  }
  const void* key = nullptr;
  if (IsContainer(value, &key) && PrintGuard_Contains(key)) {
    AppendRaw(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
    return;
  }
  const PrintGuardScope depth;
  ++g_PrintQuoteDepth;
  RValue_AppendText(cursor, buffer, capacity, value);
}

// Reading name[1] is fine for an empty name, because the first comparison fails on the terminator
// and the second is not made.
bool IsHiddenName(const char* name) { return name[0] == '@' && name[1] == '@'; }

struct NamedSlot {
  const char* name;
  RValue* slot;
};

// The map's members that `wanted` accepts, in the map's slot order. Slots stay
// where they are while the map grows, so the list outlives script code that
// adds members.
template <typename Wanted>
std::vector<NamedSlot> MembersInSlotOrder(const VariableMap* map, Wanted wanted) {
  std::vector<NamedSlot> members;
  // Visits the whole capacity and not just the used count, because entries are scattered by hash.
  // A hash of 0 marks an empty entry. The resulting order is that of the table, which need not be
  // the order in which members were added.
  for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == 0 || !wanted(e.slot)) continue;
    const char* name = Variable_GetName(e.id);
    if (name == nullptr || IsHiddenName(name)) continue;
    members.push_back({name, e.slot});
  }
  return members;
}

}  // namespace

// Writes the struct's own members first, then the property members of its prototypes. A struct
// with only a = 1 gives "{ a : 1 }"; one with no members gives the opening and closing pieces back
// to back, so two spaces stand between the braces.
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  QkObjectBase* object = AsObject(self);
  TextFormBuffer text(64);
  if (text.text == nullptr) return;
  // References into the text buffer object, so when an append moves or grows the text, the owner
  // sees the new pointers and size.
  char*& cursor = text.cursor;
  char*& buffer = text.text;
  int& capacity = text.capacity;
  AppendRaw(&cursor, &buffer, &capacity, "{ ");
  // A struct that holds itself prints the warning at the inner occurrence.
  PrintGuardScope guard;
  // An object that an outer print already holds is not held a second time, so this scope takes on
  // only a hold of its own.
  if (object != nullptr && !PrintGuard_Contains(object)) guard.Hold(object);
  bool first = true;
  auto appendMember = [&](const char* name, const RValue* value) {
    if (!first) AppendRaw(&cursor, &buffer, &capacity, ", ");
    first = false;
    AppendRaw(&cursor, &buffer, &capacity, name);
    AppendRaw(&cursor, &buffer, &capacity, " : ");
    AppendValue(&cursor, &buffer, &capacity, value);
  };
  if (object != nullptr) {
    for (const NamedSlot& m : MembersInSlotOrder(object->m_variables, [](const RValue* v) { return !RValue_IsUnset(v); })) {
      if (!RValue_IsUnset(m.slot)) appendMember(m.name, m.slot);  // a member's toString may unset another
    }
  }
  // Native members ("Property" objects) of the prototype chain, read through them.
  int depth = 0;
  // Plain values on prototypes, such as static variables, are left out; only property members
  // count. The limit of 1024 steps ends the walk even if the prototype chain loops back on itself.
  for (QkObjectBase* p = object != nullptr ? object->m_prototype : nullptr; p != nullptr && depth < 1024;
       p = p->m_prototype, ++depth) {
    for (const NamedSlot& m : MembersInSlotOrder(p->m_variables, [](const RValue* v) { return RValue_IsProperty(v); })) {
      RValueTemp current;
      // The getter is given self and not p, so a property declared on a prototype reads the state
      // of the struct being printed.
      RValue_GetProperty(&current.v, m.slot, self, INT_MIN);
      appendMember(m.name, &current.v);
    }
  }
  AppendRaw(&cursor, &buffer, &capacity, " }");
  // The old result is released only after the text is complete, since reading members can run
  // script code before this point.
  RValue_Free(&result);
  RValue_SetString(&result, buffer);
}

// ---- Static structs and constructors --------------------------------------------

QkObjectBase* Code_GetStaticStruct(int32_t id) {
  if (id < kFunctionIndexScriptBase) return nullptr;
  const int32_t scriptIndex = id - kFunctionIndexScriptBase;
  if (g_StaticStructCache == nullptr) g_StaticStructCache = RuntimeHashMap_Create(8, nullptr);
  if (g_StaticStructCache != nullptr) {
    if (void* hit = RuntimeHashMap_FindInt(g_StaticStructCache, scriptIndex)) return static_cast<QkObjectBase*>(hit);
  }
  const StructScriptServices& s = g_StructScriptServices;
  QkObjectBase* found = nullptr;
  if (s.exists != nullptr && s.exists(scriptIndex)) {
    found = ScriptStaticStruct(scriptIndex);
  } else {
    found = CodeUnitStaticStruct(scriptIndex);
  }
  // A miss is not cached, so a script or code unit that appears later can still be found under the
  // same index.
  if (found != nullptr && g_StaticStructCache != nullptr) {
    RuntimeHashMap_InsertInt(g_StaticStructCache, scriptIndex, found);
  }
  return found;
}

// The count is taken before it is tested: under new it goes from 1 to 0 and passes, while a direct
// call finds 0 and raises the error. A null self still uses up its count but gets no prototype.
void Code_BeginConstructor(QkObjectBase* self, QkObjectBase* staticStruct) {
  const int32_t before = g_NewPendingCount--;
  if (before <= 0) Code_Error("calling a constructor directly - constructors should only be called using new\n");
  if (self != nullptr) SetPrototype(self, staticStruct);
}

// Each variadic argument must be a pointer to an RValue, and count must match how many are passed,
// since va_arg can check neither. The array is stored in out before the first element is written,
// and a count of 0 leaves it empty.
void Array_CreateLiteral(RValue* out, QkObjectBase* owner, int count, ...) {
  ArrayRef* array = ArrayRef_Create();
  out->arr = array;
  out->flags = 0;
  out->kind = VALUE_ARRAY;
  if (array == nullptr) return;
  const ArrayOwnerTokenScope token(nullptr);
  const GCOwnerScope holder(owner);
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count; ++i) {
    const RValue* value = va_arg(list, const RValue*);
    ArrayRef_SetElement(out, value, nullptr, i);
  }
  va_end(list);
}

// ---- Builtins -----------------------------------------------------------------

namespace {

// The constructor value named by the first argument of `@@NewKwLObject@@`.
const RValue* ResolveConstructor(const RValue* first, RValue* scratch) {
  if (RValue_Kind(first) == VALUE_OBJECT) return first;
  if (RValue_IsUnset(first)) {
    ThrowReferenceError("Trying to find a constructor which does not exist");
    return first;
  }
  const int32_t id = QkGetInt32(first, 0);
  if (id < kFunctionIndexScriptBase) return first;
  const int32_t scriptIndex = id - kFunctionIndexScriptBase;
  const StructScriptServices& s = g_StructScriptServices;
  if (s.exists == nullptr || !s.exists(scriptIndex) || s.rowName == nullptr || g_GlobalObject == nullptr) return first;
  const char* rowName = s.rowName(scriptIndex);
  if (rowName == nullptr || std::strlen(rowName) < 11) return first;
  // The global variable is named as the script without "kwl_Script_".
  const char* name = rowName + 11;
  RValue* slot = nullptr;
  const int32_t variable = Variable_FindId(name);
  if (variable >= 0) slot = g_GlobalObject->FindSlot(variable);
  // On first use the method value is made and stored as a global, so the next new on the same
  // script finds it by name. For the row name "kwl_Script_Vec" that global is Vec.
  if (slot == nullptr || RValue_IsUnset(slot)) {
    RValue made;
    Method_CreateForIndex(&made, id);
    if (RValue_Kind(&made) != VALUE_OBJECT) return first;
    slot = g_GlobalObject->AddValueMember(name, &made, 0);
    // When the global could not be added, the value lives in the caller's scratch, because made
    // goes out of scope on return.
    if (slot == nullptr) {
      *scratch = made;
      return scratch;
    }
  }
  return slot;
}

void Register(const char* name, BuiltinFn fn, int argc) { Function_Add(name, fn, argc, false); }

}  // namespace

// The struct is made first and the constructor then runs on it as self. On a failed check the
// result still holds that plain struct, and with no arguments at all the plain struct is the whole
// answer.
void F_NewKwLObject(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  Struct_Construct(&result);
  if (argc <= 0) return;
  QkObjectBase* made = result.obj;
  // On the owner stack from here: resolving the constructor may allocate, and
  // the new struct is reachable from nothing else yet.
  const GCOwnerScope owner(made);
  const int32_t savedPending = g_NewPendingCount;
  // The destructor puts the count back on each way out, including an exception. If constructor A
  // runs new B, A has already lowered the count to 0; B's call raises it to 1, consumes it, and A
  // gets its 0 back.
  struct Restore {
    int32_t saved;
    ~Restore() { g_NewPendingCount = saved; }
  } restore{savedPending};
  RValue scratch;
  RValue_SetUndefined(&scratch);
  const RValue* constructor = ResolveConstructor(&args[0], &scratch);
  if (!IsFunctionObject(constructor)) {
    Code_Error("Trying to construct something that isn't a function");
    return;
  }
  QkObjectBase* function = constructor->obj;
  if ((function->m_flags & OBJECT_FLAG_CONSTRUCTOR) == 0) {
    Code_Error("target function for 'new' must be a constructor");
    return;
  }
  auto* ref = reinterpret_cast<CScriptRef*>(function);
  // Set before the constructor runs, so its body already sees the static members. The bytecode
  // branch below also relies on it when it names the prototype.
  SetPrototype(made, Method_StaticStruct(ref));
  CInstance* callOther = self;
  // A bound method supplies its own other; otherwise the caller's self takes that role inside the
  // constructor.
  if (QkObjectBase* bound = Method_BoundSelf(ref)) callOther = AsInstance(bound);
  // The first argument is the constructor itself, so new on F with two values arrives with argc 3
  // and passes on 2.
  const int callArgc = argc - 1;
  g_NewPendingCount = 1;
  RValue discarded;
  RValue_SetUndefined(&discarded);
  if (CompiledScriptFunction compiled = Method_CompiledFunction(ref)) {
    ArgumentPointers<64> list(args + 1, callArgc);
    if (!list.Ready(callArgc)) return;
    compiled(AsInstance(made), callOther, &discarded, callArgc, list.List());
  } else {
    // A bytecode constructor names what it builds, and its static struct.
    if (CCode* code = Method_BytecodeUnit(ref); code != nullptr && code->m_name != nullptr) {
      // Both the struct and its prototype, which is the constructor's shared static struct, take
      // the code unit's name as their class.
      made->m_className = code->m_name;
      if (made->m_prototype != nullptr) made->m_prototype->m_className = code->m_name;
    }
    CScriptRef_Call(ref, AsInstance(made), callOther, &discarded, callArgc, callArgc > 0 ? &args[1] : nullptr);
  }
  RValue_Free(&discarded);
}

void F_NewKwLArray(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_Free(&result);
  ArrayRef* array = ArrayRef_Create();
  result.arr = array;
  result.flags = 0;
  result.kind = VALUE_ARRAY;
  if (array == nullptr) return;
  const ArrayOwnerTokenScope token(nullptr);
  const GCOwnerScope owner(AsObject(self));
  // Last to first: the array grows once.
  for (int i = argc - 1; i >= 0; --i) ArrayRef_SetElement(&result, &args[i], self, i);
}

// Reads the arguments as name and value pairs. A last name without a value is ignored: with argc
// 5, the pairs at 0 and 2 are used and args[4] is not. A pair whose name is not a string is
// skipped whole, and a repeated name keeps the last value.
void F_NewObject(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Struct_Construct(&result);
  QkObjectBase* object = result.obj;
  const GCOwnerScope owner(object);
  for (int i = 0; i + 1 < argc; i += 2) {
    if (RValue_Kind(&args[i]) != VALUE_STRING || args[i].str == nullptr || args[i].str->text == nullptr) continue;
    RValue* slot = object->FindOrAllocSlot(Variable_GetOrAddId(args[i].str->text));
    if (slot == nullptr) continue;
    RValue_Assign(slot, &args[i + 1]);
    // Set after the assignment, so the member ends with the default flags whatever the assignment
    // left in the slot.
    slot->flags = MEMBER_DEFAULT_FLAGS;
  }
}

// The setter comes first in the arguments, while AccessorPair_Create takes the getter first. A
// missing accessor is passed as an unset value.
void F_NewProperty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue none;
  RValue_SetUnset(&none);
  const RValue* setter = argc > 0 ? &args[0] : &none;
  const RValue* getter = argc > 1 ? &args[1] : &none;
  QkObjectBase* pair = AccessorPair_Create(getter, setter);
  RValue_Free(&result);
  SetObject(&result, pair);
}

// Leaves the building to the function's own construct hook, which receives the remaining
// arguments, or null when there are none. The checks after the function case only choose which
// error to raise.
void F_New(RValue& result, CInstance*, CInstance* other, int argc, RValue* args) {
  if (argc < 1) return;
  const RValue* first = &args[0];
  if (IsFunctionObject(first)) {
    ConstructHook hook = Method_ConstructHook(reinterpret_cast<CScriptRef*>(first->obj));
    if (hook == nullptr) {
      Code_Error("Trying to construct something that does not have a constructor");
      return;
    }
    const GCOwnerScope owner(first->obj);  // the constructor runs script code, which may raise
    hook(&result, first->obj, other, argc - 1, argc > 1 ? &args[1] : nullptr);
    return;
  }
  if (RValue_Kind(first) == VALUE_OBJECT) {
    Code_Error("Trying to construct something that isn't a function");
  } else if (RValue_IsUnset(first)) {
    ThrowReferenceError("Trying to find a constructor which does not exist");
  } else {
    Code_Error("Trying to construct something which isn't an object");
  }
}

// The constructor is args[0] and the tested value args[1], the reverse of how the expression
// reads. A missing argument counts as unset, and the value is checked first, so a call with no
// arguments reports the left side.
void F_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue none;
  RValue_SetUnset(&none);
  const RValue* constructor = argc > 0 ? &args[0] : &none;
  const RValue* value = argc > 1 ? &args[1] : &none;
  if (RValue_IsUnset(value)) {
    ThrowReferenceError("lhs of instanceof does not exist");
    return;
  }
  if (RValue_IsUnset(constructor)) {
    ThrowReferenceError("rhs of instanceof does not exist");
    return;
  }
  RValue_Free(&result);
  // The answer starts as false, held as the real 0.0 under the bool kind, so a null constructor or
  // a hook answer other than 1 leaves it false.
  result.real = 0.0;
  result.flags = 0;
  result.kind = VALUE_BOOL;
  if (RValue_Kind(constructor) != VALUE_OBJECT) {
    Code_Error("Trying to look for instances of something which isn't an object");
    return;
  }
  if (constructor->obj == nullptr) return;
  if (constructor->obj->m_objectKind != OBJECT_KIND_SCRIPTREF) {
    Code_Error("Trying to find instances of something which isn't a function (2)");
    return;
  }
  HasInstanceHook hook = Method_HasInstanceHook(reinterpret_cast<CScriptRef*>(constructor->obj));
  if (hook == nullptr) {
    Code_Error("Trying to find instances of something which isn't a function (1)");
    return;
  }
  const int32_t answer = hook(constructor->obj, value);
  if (answer == 2) {
    Code_Error("Left-hand side of instanceof is not an object");
  } else if (answer == 1) {
    result.real = 1.0;
  }
}

// The word is chosen before result is released, so the two may share a cell. Handles count as
// numbers, and both VALUE_NULL and an object value without an object give "object".
void F_TypeOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* word = "undefined";
  if (argc > 0) {
    switch (RValue_Kind(&args[0])) {
      case VALUE_REAL:
      case VALUE_INT32:
      case VALUE_INT64:
      case VALUE_REF:
        word = "number";
        break;
      case VALUE_STRING:
        word = "string";
        break;
      case VALUE_UNDEFINED:
      case VALUE_UNSET:
        word = "undefined";
        break;
      case VALUE_OBJECT:
        word = IsFunctionObject(&args[0]) ? "function" : "object";
        break;
      case VALUE_NULL:
        word = "object";
        break;
      case VALUE_BOOL:
        word = "boolean";
        break;
      default:
        word = "[[unknown]]";
        break;
    }
  }
  RValue_Free(&result);
  RValue_SetString(&result, word);
}

// Releases the value in the argument cell and leaves undefined there, so reading that cell
// afterwards finds no dangling reference.
void F_Delete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) {
    RValue_Free(&args[0]);
    RValue_SetUndefined(&args[0]);
  }
  RValue_Free(&result);
  RValue_SetUndefined(&result);
}

namespace {

void F_This(RValue& result, CInstance* self, CInstance*, int, RValue*) { SetObject(&result, AsObject(self)); }
void F_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) { SetObject(&result, AsObject(other)); }
void F_Global(RValue& result, CInstance*, CInstance*, int, RValue*) { SetObject(&result, g_GlobalObject); }
// Gives the null kind, whereas F_NullObject gives an object value that points at nothing; code
// that switches on the kind sees two different values.
void F_Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&result);
  result.bits = 0;
  result.flags = 0;
  result.kind = VALUE_NULL;
}
void F_NullObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&result);
  SetObject(&result, nullptr);
}
// The first candidate of an iteration over the target, as a struct value.
void F_GetInstance(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  const int32_t target = argc > 0 ? QkGetInt32(args, 0) : -1;
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  RValue_Free(&result);
  SetObject(&result, WithIterator::Current(&it));
}
void F_Print(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || g_Console == nullptr) return;
  const char* text = QkGetString(args, 0);
  // The text goes through "%s" and not as the format itself, so percent signs in script text are
  // printed as they are.
  g_Console->Output("%s", text != nullptr ? text : "");
}

void F_Fail(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Code_ErrorText("");
    return;
  }
  RaiseText(args);
}

}  // namespace

// Builtins registered here with a count of 0 that still read arguments, such as
// "@@NewKwLObject@@", go by the argc of the call. The names that report failure all lead to
// F_Fail.
void Struct_RegisterBuiltins() {
  Register("@@NewKwLObject@@", F_NewKwLObject, 0);
  Register("@@NewKwLArray@@", F_NewKwLArray, 0);
  Register("@@NewObject@@", F_NewObject, 0);
  Register("@@NewProperty@@", F_NewProperty, 0);
  Register("@@new@@", F_New, 1);
  Register("@@instanceof@@", F_InstanceOf, 2);
  Register("@@typeof@@", F_TypeOf, 1);
  Register("@@delete@@", F_Delete, 1);
  Register("@@This@@", F_This, 0);
  Register("@@Other@@", F_Other, 0);
  Register("@@Global@@", F_Global, 0);
  Register("@@GlobalScope@@", F_Global, 0);
  Register("@@Null@@", F_Null, 0);
  Register("@@NullObject@@", F_NullObject, 0);
  Register("@@GetInstance@@", F_GetInstance, 1);
  Register("@@SetStatic@@", F_SetStatic, 1);
  Register("@@CopyStatic@@", F_CopyStatic, 1);
  Register("$PRINT", F_Print, 1);
  Register("$FAIL", F_Fail, 1);
  Register("$ERROR", F_Fail, 1);
  Register("ERROR", F_Fail, 1);
  Register("testFailed", F_Fail, 1);
}
