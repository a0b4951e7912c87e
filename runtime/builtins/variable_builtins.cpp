// Variables by name or id: globals, members of structs and instances, static
// structs and iteration over a struct's members.
#include "runtime/builtins/variable_builtins.h"

#include <climits>
#include <cstring>

#include "runtime/builtins/array_builtins.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/held_values.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

// Id of the static-struct "statics have run" marker member, never listed.
constexpr int32_t kStaticsRunId = 99999;
// Instances that are deactivated or being destroyed are skipped by the exists tests.
constexpr uint32_t kSkippedInstanceFlags = 0x100003;

// Readers: a builtin variable's index, else the script variable id; -1.
int32_t FindId(const char* name) {
  // A name that is a builtin never gets as far as the script variable lookup. When neither knows
  // the name the id is negative, which the readers treat as no such variable.
  const int32_t builtin = BuiltinVariable_Find(name);
  return builtin >= 0 ? builtin : Variable_FindId(name);
}

// Writers: the same, registering a new name.
int32_t GetOrAddId(const char* name) {
  const int32_t builtin = BuiltinVariable_Find(name);
  return builtin >= 0 ? builtin : Variable_GetOrAddId(name);
}

// Ids from 0 up to g_InstanceVariableCount - 1 belong to instances; the -1 of a failed lookup is
// not one of them.
bool IsInstanceBuiltinId(int32_t id) { return id >= 0 && id < g_InstanceVariableCount; }

// The first object a target names: a struct-kind value itself, else the first
// object a with-statement over the number would visit.
QkObjectBase* FirstTarget(const RValue* args, int index, CInstance* self, CInstance* other) {
  if (RValue_Kind(&args[index]) == VALUE_OBJECT) return args[index].obj;
  const int32_t target = QkGetInt32(args, index);
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  return WithIterator::Current(&it);
}

// Leaves result alone when there is no object, no id or no value, so what the caller put there is
// the answer for a missing variable.
void ReadInto(RValue& result, QkObjectBase* object, int32_t id) {
  if (object == nullptr || id < 0) return;
  RValue value;
  RValue_SetUnset(&value);
  if (Variable_GetFromObject(object, id, INT_MIN, &value, false, false) && !RValue_IsUnset(&value)) {
    // result is released first and then takes over value's contents, so value is not freed on this
    // path; the other path frees it because nothing took it over.
    RValue_Free(&result);
    result = value;
  } else {
    RValue_Free(&value);
  }
}

// ---- Globals ------------------------------------------------------------------

void F_VariableGlobalExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = FindId(QkGetString(args, 0));
  bool exists = false;
  if (id >= 0 && g_GlobalObject != nullptr) {
    RValue value;
    RValue_SetUnset(&value);
    exists = Variable_GetFromObject(g_GlobalObject, id, INT_MIN, &value, false, false) && !RValue_IsUnset(&value);
    RValue_Free(&value);
  }
  Result_SetBool(result, exists);
}

void F_VariableGlobalGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = FindId(QkGetString(args, 0));
  if (IsInstanceBuiltinId(id)) return;
  ReadInto(result, g_GlobalObject, id);
}

// Builtins go through the general setter, except instance builtins, which are ignored without an
// error; script variables are written straight into the global object's slot.
void F_VariableGlobalSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  const int32_t builtin = BuiltinVariable_Find(name);
  if (g_GlobalObject == nullptr || IsInstanceBuiltinId(builtin)) return;
  if (builtin >= 0) {
    Variable_SetOnObject(g_GlobalObject, builtin, INT_MIN, &args[1]);
    return;
  }
  const int32_t id = Variable_GetOrAddId(name);
  // Must be asked before FindOrAllocSlot, which makes the slot and would hide that the variable is
  // new.
  const bool existed = g_GlobalObject->FindSlot(id) != nullptr;
  RValue* slot = g_GlobalObject->FindOrAllocSlot(id);
  if (slot == nullptr) return;
  {
    const GCOwnerScope owner(g_GlobalObject);
    RValue_Assign(slot, &args[1]);
  }
  // Only a new slot gets the full set of flags; for an existing one this line must not undo
  // attributes that were changed earlier.
  if (!existed) slot->flags = MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE;
}

// ---- Members ------------------------------------------------------------------

// Whether one object has the variable (not unset).
bool ObjectHas(QkObjectBase* object, int32_t id) {
  if (object == nullptr || id < 0) return false;
  if (Object_IsInstance(object)) {
    RValue value;
    RValue_SetUnset(&value);
    const bool found = Variable_GetFromObject(object, id, INT_MIN, &value, false, false) && !RValue_IsUnset(&value);
    RValue_Free(&value);
    return found;
  }
  for (int depth = 0; object != nullptr && depth < 1024; object = object->m_prototype, ++depth) {
    // The nearest slot decides: an unset slot on the object gives false even when a prototype
    // further up holds a value.
    if (const RValue* slot = object->FindSlot(id)) return !RValue_IsUnset(slot);
  }
  return false;
}

// A number can name several objects, and one of them having the variable is enough, whereas the
// getters look only at the first target. The flag test applies to the iteration; an object passed
// directly is not filtered by it.
bool TargetHas(const RValue* args, CInstance* self, CInstance* other, int32_t id) {
  if (RValue_Kind(&args[0]) == VALUE_OBJECT) return ObjectHas(args[0].obj, id);
  const int32_t target = QkGetInt32(args, 0);
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    if (Object_IsInstance(o) && (Instance_Cast(o)->i_flags & kSkippedInstanceFlags) != 0) continue;
    if (ObjectHas(o, id)) return true;
  }
  return false;
}

void F_VariableStructExists(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  Result_SetBool(result, TargetHas(args, self, other, FindId(QkGetString(args, 1))));
}

void F_StructExistsFromHash(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const int32_t id = QkGetInt32(args, 1);
  Result_SetBool(result, id >= 0 && TargetHas(args, self, other, id));
}

void F_VariableStructGet(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  ReadInto(result, FirstTarget(args, 0, self, other), FindId(QkGetString(args, 1)));
}

void F_StructGetFromHash(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  // The id is taken as given, with no name lookup; ReadInto turns away negative ones, such as the
  // -1 that variable_get_hash gives for its reserved name.
  ReadInto(result, FirstTarget(args, 0, self, other), QkGetInt32(args, 1));
}

// The name checks of the setters; false after the error.
bool NameAllowed(const char* name, const char* emptyMessage) {
  if (name[0] == '\0') {
    Code_ErrorText(emptyMessage);
    return false;
  }
  // name[1] can be read because name[0] is not the terminator here. "@@x" is refused; "@" and "@x"
  // pass.
  if (name[0] == '@' && name[1] == '@') {
    Code_Error("illegal to use internal names (names that start with @@)");
    return false;
  }
  return true;
}

void F_VariableStructSet(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  const char* name = QkGetString(args, 1);
  // The name is checked first, so a bad name reports its error even when there is no target.
  // GetOrAddId runs only after both checks, so a refused call registers no name.
  if (!NameAllowed(name, "variable_struct_set: illegal to use empty names") || object == nullptr) return;
  Variable_SetOnObject(object, GetOrAddId(name), INT_MIN, &args[2]);
}

void F_StructSetFromHash(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  if (object != nullptr) Variable_SetOnObject(object, QkGetInt32(args, 1), INT_MIN, &args[2]);
}

// variable_struct_set_pre and _post: script members are written straight into
// the object's own slot.
void SetPrePost(RValue& result, CInstance* self, CInstance* other, RValue* args, bool post, const char* emptyMessage) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  const char* name = QkGetString(args, 1);
  if (!NameAllowed(name, emptyMessage) || object == nullptr) return;
  const int32_t id = GetOrAddId(name);
  // The global object, and ids up to g_InstanceVariableCount on any object, take the general
  // setter; other members are stored in the slot without it.
  const bool direct = object != g_GlobalObject && id > g_InstanceVariableCount;
  // The post form answers with the old value, so it has to be read before the write below: with x
  // at 3, setting 7 gives 3 from post and 7 from pre. An own slot that is unset leaves result
  // alone; a missing one is looked up through the general read.
  if (post) {
    const RValue* own = direct ? object->FindSlot(id) : nullptr;
    if (own != nullptr) {
      if (!RValue_IsUnset(own)) RValue_Assign(&result, own);
    } else {
      ReadInto(result, object, id);
    }
  }
  if (direct) {
    RValue* slot = object->FindOrAllocSlot(id);
    if (slot != nullptr) {
      const GCOwnerScope owner(object);
      RValue_Assign(slot, &args[2]);
    }
  } else {
    Variable_SetOnObject(object, id, INT_MIN, &args[2]);
  }
  if (!post) RValue_Assign(&result, &args[2]);
}

void F_VariableStructSetPre(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  SetPrePost(result, self, other, args, false, "illegal to use empty names");
}

void F_VariableStructSetPost(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  SetPrePost(result, self, other, args, true, "variable_struct_set: illegal to use empty names");
}

void RemoveMember(QkObjectBase* object, int32_t id) {
  if (object != nullptr && id >= 0) object->RemoveSlot(id);
}

void F_VariableStructRemove(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  if (object == nullptr) return;
  const char* name = QkGetString(args, 1);
  int32_t id = BuiltinVariable_Find(name);
  // The builtin id is used only when the object really holds a slot under it; otherwise the name
  // is looked up again as a code id.
  if (id < 0 || object->FindSlot(id) == nullptr) id = Variable_FindCodeId(name);
  RemoveMember(object, id);
}

void F_StructRemoveFromHash(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  RemoveMember(FirstTarget(args, 0, self, other), QkGetInt32(args, 1));
}

// A member's name when it has one.
const char* KnownName(int32_t id) {
  // Unknown ids come back as one of two placeholder texts, not as null, so they have to be told
  // apart by content.
  const char* name = Variable_GetName(id);
  if (std::strcmp(name, "<unknown variable>") == 0 || std::strcmp(name, "<unknown built-in variable>") == 0) {
    return nullptr;
  }
  return name;
}

void F_VariableStructNamesCount(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  if (object == nullptr) {
    // -1 tells a missing target apart from an object without members, which gives 0.
    Result_SetReal(result, -1);
    return;
  }
  int32_t count = 0;
  if (const VariableMap* map = object->m_variables) {
    for (int32_t i = 0; i < map->capacity; ++i) {
      const VariableMapEntry& e = map->entries[i];
      // An entry with hash 0 is an unused place in the table. Unset and nameless members are left
      // out of the count.
      if (e.hash != 0 && !RValue_IsUnset(e.slot) && KnownName(e.id) != nullptr) ++count;
    }
  }
  Result_SetReal(result, count);
}

void F_VariableStructGetNames(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  QkObjectBase* object = FirstTarget(args, 0, self, other);
  const VariableMap* map = object != nullptr ? object->m_variables : nullptr;
  // map->used is only the upper bound; skipped entries leave room at the end, which the final
  // resize cuts off. Without a target or a map the answer is an empty array.
  ArrayRef* names = Array_NewValue(&result, map != nullptr ? map->used : 0);
  if (names == nullptr) return;
  int32_t count = 0;
  for (int32_t i = 0; map != nullptr && i < map->capacity && count < names->length; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == 0 || RValue_IsUnset(e.slot) || e.id == kStaticsRunId) continue;
    const char* name = KnownName(e.id);
    if (name == nullptr) continue;
    RValue text;
    RValue_SetUndefined(&text);
    Result_SetText(text, name);
    names->items[count++] = text;  // the slot held the real 0
  }
  ArrayRef_Resize(names, count);
}

void F_VariableGetHash(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = QkGetString(args, 0);
  // Registers an unknown name, so the id exists before any object has the variable. The one
  // reserved name gives -1, which the by-id readers treat as no variable.
  Result_SetReal(result, std::strcmp(name, "@@Dispose@@") == 0 ? -1 : Variable_GetOrAddId(name));
}

// ---- Static structs -----------------------------------------------------------------

void F_StaticGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const RValue& x = args[0];
  QkObjectBase* found = nullptr;
  // Non-null objects other than instances are answered from themselves: a function by its static
  // struct, the rest by their prototype. Everything else, instances included, is converted to a
  // number and looked up as code.
  if (RValue_Kind(&x) == VALUE_OBJECT && x.obj != nullptr && !Object_IsInstance(x.obj)) {
    if (IsScriptRefObject(x.obj)) {
      found = Method_StaticStruct(reinterpret_cast<CScriptRef*>(x.obj));
    } else {
      found = x.obj->m_prototype;
    }
  } else {
    found = Code_GetStaticStruct(QkGetInt32(args, 0));
  }
  if (found != nullptr) Result_SetObject(result, found);
}

void F_StaticSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
  QkObjectBase* s = QkGetStruct(args, 0);
  if (s == nullptr) return;
  QkObjectBase* p = QkGetStruct(args, 1);
  if (p == nullptr) return;
  // The walk starts at p itself, so a struct given as its own static is refused too. If a's
  // prototype is b, static_set(b, a) visits a, then b, which is s, and raises the error. This loop
  // has no depth limit and relies on the existing chain having an end.
  for (QkObjectBase* q = p; q != nullptr; q = q->m_prototype) {
    if (q == s) {
      Code_Error("static_set :: infinite loop detected, unable to set");
      return;
    }
  }
  s->m_prototype = p;
  // The link above is a direct field write, so the collector has to be told of it here.
  GC_WriteBarrier(s, p);
}

void F_StructForeach(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  if (args[0].kind != VALUE_OBJECT) {
    Code_Error("struct_foreach :: argument 0 should be of type struct");
    return;
  }
  const RValue* callback = QkGetCallable(args, 1, self, other);
  QkObjectBase* object = args[0].obj;
  if (callback == nullptr || object == nullptr) return;
  // The copy keeps one callback for the whole loop, whatever the calls do to the place it came
  // from.
  HeldValues<1> held;
  RValue_CopyNew(&held[0], callback);
  const GCOwnerScope owner(object);
  // The map is looked up again after each call: the callback may add or remove members.
  for (int32_t i = 0; object->m_variables != nullptr && i < object->m_variables->capacity; ++i) {
    // The entry is copied because the call can change the table under it; e.slot is used only
    // before the call.
    const VariableMapEntry e = object->m_variables->entries[i];
    if (e.hash == 0) continue;
    // Name, value (unset ones too) and the call's answer.
    HeldValues<3> call;
    Result_SetText(call[0], Variable_GetName(e.id));
    RValue_CopyNew(&call[1], e.slot);
    // Two arguments are passed, the name and the value; the answer lands in call[2] and is not
    // looked at, so a callback cannot end the iteration by what it returns.
    Method_Call(self, other, &call[2], &held[0], 2, call.Values());
  }
}

// Several script names share one function, so a change to it reaches the variable_instance_,
// variable_struct_ and struct_ forms together.
const BuiltinRow kRows[] = {
    {"variable_global_exists", F_VariableGlobalExists, 1},
    {"variable_global_get", F_VariableGlobalGet, 1},
    {"variable_global_set", F_VariableGlobalSet, 2},
    {"variable_instance_exists", F_VariableStructExists, 2},
    {"variable_struct_exists", F_VariableStructExists, 2},
    {"struct_exists", F_VariableStructExists, 2},
    {"struct_exists_from_hash", F_StructExistsFromHash, 2},
    {"variable_instance_get", F_VariableStructGet, 2},
    {"variable_struct_get", F_VariableStructGet, 2},
    {"struct_get", F_VariableStructGet, 2},
    {"struct_get_from_hash", F_StructGetFromHash, 2},
    {"variable_instance_set", F_VariableStructSet, 3},
    {"variable_struct_set", F_VariableStructSet, 3},
    {"struct_set", F_VariableStructSet, 3},
    {"struct_set_from_hash", F_StructSetFromHash, 3},
    {"variable_struct_set_pre", F_VariableStructSetPre, 3},
    {"variable_struct_set_post", F_VariableStructSetPost, 3},
    {"variable_struct_remove", F_VariableStructRemove, 2},
    {"struct_remove", F_VariableStructRemove, 2},
    {"struct_remove_from_hash", F_StructRemoveFromHash, 2},
    {"variable_instance_names_count", F_VariableStructNamesCount, 1},
    {"variable_struct_names_count", F_VariableStructNamesCount, 1},
    {"struct_names_count", F_VariableStructNamesCount, 1},
    {"variable_instance_get_names", F_VariableStructGetNames, 1},
    {"variable_struct_get_names", F_VariableStructGetNames, 1},
    {"struct_get_names", F_VariableStructGetNames, 1},
    {"variable_get_hash", F_VariableGetHash, 1},
    {"static_get", F_StaticGet, 1},
    {"static_set", F_StaticSet, 2},
    {"struct_foreach", F_StructForeach, 2},
};

}  // namespace

BuiltinGroup Variable_Builtins() { return BuiltinGroup_Of(kRows); }
