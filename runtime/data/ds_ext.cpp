#include "runtime/data/ds_ext.h"

#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"

namespace {

// Calls a registered builtin by name with the given arguments; its result.
RValue Call(const char* name, RValue* args, int argc) {
  RValue result;
  RValue_SetUndefined(&result);
  Function_CallBuiltin(Function_FindBuiltin(name), result, nullptr, nullptr, argc, args);
  return result;
}

RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

// The list of an index as the list builtins resolve it: their error, naming
// the builtin whose work the caller does, for a bad one.
CDS_List* ResolveList(int32_t list, const char* builtin) {
  BuiltinFunction* saved = g_CurrentBuiltin;
  g_CurrentBuiltin = Function_GetEntry(Function_FindBuiltin(builtin));
  struct Restore {
    BuiltinFunction* entry;
    ~Restore() { g_CurrentBuiltin = entry; }
  } restore{saved};
  RValue arg = Real(list);
  return DS_ResolveArg(&arg, 0, g_DsLists, kRefTagDsList);
}

}  // namespace

void DsExt_MapClear(int32_t map) {
  RValue arg = Real(map);
  RValue r = Call("ds_map_clear", &arg, 1);
  RValue_Free(&r);
}

namespace {

// Native callers are C frames a raised error must not unwind through: the
// builtin's error is swallowed and answered as false.
bool AddQuietly(const char* builtin, RValue* args) {
  CodeErrorSwallowScope quiet;
  g_CodeErrorFlag = false;
  RValue r = Call(builtin, args, 3);
  const bool added = !g_CodeErrorFlag && RValue_Kind(&r) == VALUE_REAL && r.real != 0;
  RValue_Free(&r);
  return added;
}

}  // namespace

bool DsExt_MapAddValue(int32_t map, const char* key, const RValue* value) {
  RValue args[3];
  args[0] = Real(map);
  RValue_SetString(&args[1], key);
  RValue_SetUndefined(&args[2]);
  RValue_Assign(&args[2], value);
  const bool added = AddQuietly("ds_map_add", args);
  RValue_Free(&args[1]);
  RValue_Free(&args[2]);
  return added;
}

bool DsExt_MapAddList(int32_t map, const char* key, int32_t list) {
  RValue args[3];
  args[0] = Real(map);
  RValue_SetString(&args[1], key);
  args[2] = Real(list);
  const bool added = AddQuietly("ds_map_add_list", args);
  RValue_Free(&args[1]);
  return added;
}

int32_t DsExt_ListCreate() {
  RValue r = Call("ds_list_create", nullptr, 0);
  const int32_t index = RValue_Kind(&r) == VALUE_REF ? int32_t(uint32_t(r.bits)) : -1;
  RValue_Free(&r);
  return index;
}

void DsExt_ListClear(int32_t list) {
  RValue arg = Real(list);
  RValue r = Call("ds_list_clear", &arg, 1);
  RValue_Free(&r);
}

void DsExt_ListAddInt64(int32_t list, int64_t value) {
  CDS_List* l = ResolveList(list, "ds_list_add");
  if (l == nullptr) return;
  RValue v;
  v.i64 = value;
  v.flags = 0;
  v.kind = VALUE_INT64;
  l->Add(&v);
}

void DsExt_ListAddMap(int32_t list, int32_t map) {
  DsLock lock;
  CDS_List* l = ResolveList(list, "ds_list_mark_as_map");
  if (l == nullptr) return;
  RValue v = Real(map);
  l->Add(&v);
  if (l->count > 0) l->items[l->count - 1].kind |= kDsMarkMap;
}
