// typeof, instanceof and is_instanceof; weak references.
#include <cstring>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/geometry_builtins.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"

namespace {

// Tells scripts what kind of value they hold and whether an object belongs to a given constructor,
// and lets them watch an object through a weak reference. The type queries on objects switch on
// the kind tag and then work with names, which for structs come from the prototype chain. The weak
// functions wrap a target in a CWeakRef and later test that target, counting one the collector has
// condemned as dead. Where a function returns without an answer, result stays as the caller
// prepared it.
constexpr const char kScriptPrefix[] = "kwl_Script_";

void F_TypeOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (RValue_IsUnset(&args[0])) {
    Code_Error("typeof : argument is unset");
    return;
  }
  Result_SetText(result, RValue_GetKindName(&args[0]));
}

void F_InstanceOf(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Code_Error("too many arguments to instanceof");
    return;
  }
  const RValue& v = args[0];
  if (RValue_Kind(&v) != VALUE_OBJECT || v.obj == nullptr) return;
  const QkObjectBase* object = v.obj;
  switch (object->m_objectKind) {
    case OBJECT_KIND_STRUCT: {
      // The prototype's class name wins; the struct's own name serves only when it has no
      // prototype.
      const char* name = object->m_prototype != nullptr ? object->m_prototype->m_className : object->m_className;
      if (name == nullptr) {
        Result_SetText(result, object == g_GlobalObject ? "global" : "<unknown>");
        return;
      }
      if (std::strncmp(name, kScriptPrefix, 10) == 0) name += 11;
      Result_SetText(result, std::strcmp(name, "___struct___") == 0 ? "struct" : name);
      return;
    }
    case OBJECT_KIND_INSTANCE:
      Result_SetText(result, "instance");
      return;
    case OBJECT_KIND_ACCESSOR:
      Result_SetText(result, "accessor");
      return;
    case OBJECT_KIND_SCRIPTREF:
      Result_SetText(result, "function");
      return;
    case OBJECT_KIND_WEAKREF:
      Result_SetText(result, "weakref");
      return;
    default:
      return;
  }
}

// The name of the constructor is_instanceof compares with; null when none.
const char* ConstructorName(const RValue* args) {
  const RValue& c = args[1];
  if (RValue_Kind(&c) == VALUE_OBJECT) {
    if (c.obj == nullptr || !IsScriptRefObject(c.obj)) return nullptr;
    auto* function = reinterpret_cast<CScriptRef*>(c.obj);
    // A function carried as bytecode has its name on the code; a compiled one is looked up in the
    // script table by its function pointer.
    if (const CCode* code = Method_BytecodeUnit(function)) return code->m_name;
    const auto compiled = Method_CompiledFunction(function);
    CScript* script = compiled != nullptr ? Script_FindByFunction(reinterpret_cast<CompiledFn>(compiled)) : nullptr;
    return script != nullptr ? script->m_name : nullptr;
  }
  const int32_t i = QkGetInt32(args, 1);
  // The low 24 bits index the builtin function table, so 0x01000005 means entry 5 when the table
  // is that long. -1 is kept out of this test; having every bit set, it then fails the bit test
  // below and gives null.
  if (i != -1 && (i & 0xFFFFFF) < Function_Count()) return Function_GetEntry(i & 0xFFFFFF)->name;
  if ((uint32_t(i) & 0x01000000u) != 0) return nullptr;
  // What is left is a script index offset by kFunctionIndexScriptBase or, below that base, a code
  // index.
  CScript* script = i >= kFunctionIndexScriptBase ? Script_Get(i - kFunctionIndexScriptBase) : Script_FindByCodeIndex(i);
  return script != nullptr ? script->m_name : nullptr;
}

void F_IsInstanceOf(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Set first so that the early return below already answers false.
  Result_SetBool(result, false);
  const char* name = ConstructorName(args);
  const RValue& v = args[0];
  if (name == nullptr || RValue_Kind(&v) != VALUE_OBJECT || v.obj == nullptr) return;
  const QkObjectBase* object = v.obj;
  bool match = false;
  switch (object->m_objectKind) {
    case OBJECT_KIND_STRUCT: {
      int depth = 0;
      // The walk starts at the prototype, so the struct's own m_className is not compared. The
      // depth limit ends it after 1024 links even if the chain were circular.
      for (const QkObjectBase* p = object->m_prototype; p != nullptr && depth < 1024 && !match;
           p = p->m_prototype, ++depth) {
        match = p->m_className != nullptr && std::strcmp(p->m_className, name) == 0;
      }
      break;
    }
    case OBJECT_KIND_INSTANCE: {
      const CObjectDef* def = Instance_Cast(const_cast<QkObjectBase*>(object))->i_object;
      match = def != nullptr && def->m_name != nullptr && std::strcmp(def->m_name, name) == 0;
      break;
    }
    case OBJECT_KIND_ACCESSOR:
      match = std::strcmp(name, "accessor") == 0;
      break;
    case OBJECT_KIND_SCRIPTREF:
      match = std::strcmp(name, "function") == 0;
      break;
    case OBJECT_KIND_WEAKREF:
      match = std::strcmp(name, "weakref") == 0;
      break;
    default:
      break;
  }
  Result_SetBool(result, match);
}

// ---- Weak references ----------------------------------------------------------------

const CWeakRef* AsWeakRef(const RValue* v) {
  if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr || v->obj->m_objectKind != OBJECT_KIND_WEAKREF) {
    return nullptr;
  }
  return static_cast<const CWeakRef*>(v->obj);
}

// A non-null object is taken as it is; other arguments are converted to a number and stand for the
// first object the iteration finds, with self and other as its context.
void F_WeakRefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc != 1) {
    Code_Error("incorrect number of arguments to weak_ref_create");
    return;
  }
  QkObjectBase* target = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj != nullptr) {
    target = args[0].obj;
  } else {
    WithIterator it;
    WithIterator::Init(&it, QkGetInt32(args, 0), self, other, false);
    target = WithIterator::Current(&it);
    if (target == nullptr) {
      Code_Error("invalid argument passed to weak_ref_create");
      return;
    }
  }
  Result_SetObject(result, WeakRef_Create(target));
}

// False is written only for a weak reference whose target is gone; other arguments leave result
// alone.
void F_WeakRefAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Code_Error("incorrect number of arguments to weak_ref_alive");
    return;
  }
  // A target the running sweep is about to free is gone already, as "ref" reads it.
  if (const CWeakRef* weak = AsWeakRef(&args[0])) {
    Result_SetBool(result, weak->m_target != nullptr && !GC_IsCondemned(weak->m_target));
  }
}

void F_WeakRefAnyAlive(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || argc > 3) {
    Code_Error("incorrect number of arguments to weak_ref_any_alive");
    return;
  }
  if (args[0].kind != VALUE_ARRAY) {
    Code_Error("first argument to weak_ref_any_alive is not an array");
    return;
  }
  const ArrayRef* array = args[0].arr;
  if (array == nullptr || array->items == nullptr) {
    Code_Error("array passed to weak_ref_any_alive is invalid");
    return;
  }
  const int64_t length = array->length;
  const int64_t offset = argc > 1 ? QkGetInt32(args, 1) : 0;
  const int64_t wanted = argc > 2 ? QkGetInt32(args, 2) : length;
  // A negative offset starts the window before the array and only the part inside counts: with
  // length 5, offset -2 and wanted 4, start is 0, back is -2 and count is 2. An offset of 3 with
  // the same wanted would reach 7, so count is cut to 5 - 3 = 2.
  const int64_t start = offset > 0 ? offset : 0;
  if (start >= length) return;
  const int64_t back = offset < 0 ? offset : 0;
  const int64_t count = start + wanted + back < length ? wanted + back : length - start;
  if (count <= 0) return;
  Result_SetBool(result, false);
  bool undefinedSeen = false;
  for (int64_t i = start; i < start + count; ++i) {
    const CWeakRef* weak = AsWeakRef(&array->items[i]);
    if (weak == nullptr) {
      // One element that is not a weak reference makes the whole answer undefined, even after a
      // live one was found: [live, 5, live] goes true, undefined, undefined. The flag keeps later
      // live targets from changing it back.
      undefinedSeen = true;
      RValue_Free(&result);
      RValue_SetUndefined(&result);
    } else if (!undefinedSeen && weak->m_target != nullptr && !GC_IsCondemned(weak->m_target)) {
      Result_SetBool(result, true);
    }
  }
}

const BuiltinRow kTypeRows[] = {
    {"typeof", F_TypeOf, 1},
    {"instanceof", F_InstanceOf, 1},
    {"is_instanceof", F_IsInstanceOf, 2},
};

// The -1 row takes a variable number of arguments, which F_WeakRefAnyAlive checks itself as 1 to
// 3.
const BuiltinRow kWeakRows[] = {
    {"weak_ref_create", F_WeakRefCreate, 1},
    {"weak_ref_alive", F_WeakRefAlive, 1},
    {"weak_ref_any_alive", F_WeakRefAnyAlive, -1},
};

}  // namespace

BuiltinGroup TypeQuery_Builtins() { return BuiltinGroup_Of(kTypeRows); }
BuiltinGroup WeakRef_Builtins() { return BuiltinGroup_Of(kWeakRows); }
