/*
 * Gives other subsystems access to maps and lists by table index, without going through script
 * arguments. A new map is filled while only its creator can see it, then Publish puts it in the
 * table under the lock. Later adds and reads take the lock, look the index up again and treat an
 * empty slot as a missing map. Text keys become temporary values that are released after the call.
 * Functions that return a pointer let go of the lock on return, so that pointer is good only while
 * the structure stays unchanged.
 */
#include "runtime/data/ds_event_maps.h"

#include <cstdarg>

#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

// Publishes a complete map; -1 (the map deleted) when the table cannot grow.
int32_t Publish(CDS_Map* map) {
  DsLock lock;
  const int32_t index = g_DsMaps.Reserve();
  // Publish takes ownership in both outcomes. After -1 the pointer is already deleted, so callers
  // keep only the index.
  if (index < 0) {
    delete map;
    return -1;
  }
  g_DsMaps.slots[index] = map;
  return index;
}

// Runs `fill` on the map with the lock held for the whole call, so the map cannot be destroyed
// halfway by code that takes the same lock. False means either a missing map or a false from
// `fill`.
template <class Fill>
bool WithMap(int32_t index, Fill fill) {
  DsLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  return map != nullptr && fill(map);
}

bool AddTextKey(CDS_Map* map, const char* key, const RValue* value) {
  RValue k;
  RValue_SetString(&k, key);
  const bool added = map->Add(&k, value);
  // The temporary key is released whether or not the pair was added. The value stays the caller's,
  // which is why AddString frees its own.
  RValue_Free(&k);
  return added;
}

bool AddReal(CDS_Map* map, const char* key, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  return AddTextKey(map, key, &v);
}

bool AddString(CDS_Map* map, const char* key, const char* text) {
  RValue v;
  RValue_SetString(&v, text);
  const bool added = AddTextKey(map, key, &v);
  RValue_Free(&v);
  return added;
}

// Keeps the number as an integer. Going through a double would change large ids: 9007199254740993
// would become 9007199254740992.
RValue Int64Value(int64_t n) {
  RValue v;
  v.i64 = n;
  v.flags = 0;
  v.kind = VALUE_INT64;
  return v;
}

RValue BoolValue(bool b) {
  RValue v;
  // A bool is held in the real field as 1.0 or 0.0, and only the kind tells it from a number.
  v.real = b ? 1.0 : 0.0;
  v.flags = 0;
  v.kind = VALUE_BOOL;
  return v;
}

}  // namespace

int32_t DS_NewMapIndex() { return Publish(new CDS_Map()); }

int32_t CreateDsMap(int count, ...) {
  auto* map = new CDS_Map();
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    // Variadic arguments are not converted to the type read here, so callers must pass a real
    // double: 5.0 and not 5. The number must be present even when the text is given, because each
    // triple is read in full.
    const double number = va_arg(args, double);
    const char* text = va_arg(args, const char*);
    map->AddKeyValue(key, text, number);
  }
  va_end(args);
  return Publish(map);
}

int32_t CreateDsMap() { return Publish(new CDS_Map()); }

// The lock covers the lookup only. A caller that goes on using the pointer must itself make sure
// the map is not destroyed meanwhile.
CDS_Map* DS_GetMap(int32_t index) {
  DsLock lock;
  return g_DsMaps.Get(index);
}

void DestroyDsMap(int32_t index, bool quiet) {
  DsLock lock;
  if (g_DsMaps.Get(index) != nullptr) {
    DS_DestroyMap(index);
  } else if (!quiet) {
    g_Console->Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
  }
}

bool DS_MapAdd(int32_t index, const RValue* key, const RValue* value) {
  DsLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  if (map == nullptr) {
    Code_Error("Data structure with index %d, does not exist", index);
    return false;
  }
  return map->Add(key, value);
}

bool DS_MapAddReal(int32_t index, const char* key, double value) {
  return WithMap(index, [&](CDS_Map* m) { return AddReal(m, key, value); });
}

bool DS_MapAddInt64(int32_t index, const char* key, int64_t value) {
  const RValue v = Int64Value(value);
  return WithMap(index, [&](CDS_Map* m) { return AddTextKey(m, key, &v); });
}

bool DS_MapAddValue(int32_t index, const char* key, const RValue* value) {
  return WithMap(index, [&](CDS_Map* m) { return AddTextKey(m, key, value); });
}

bool DS_MapAddString(int32_t index, const char* key, const char* value) {
  return WithMap(index, [&](CDS_Map* m) { return AddString(m, key, value); });
}

// Both key and value are plain numbers, so there is nothing to release after the add.
bool DS_MapAddRealReal(int32_t index, double key, double value) {
  return WithMap(index, [&](CDS_Map* m) {
    RValue k;
    RValue v;
    RValue_SetReal(&k, key);
    RValue_SetReal(&v, value);
    return m->Add(&k, &v);
  });
}

bool DS_MapAddRealString(int32_t index, double key, const char* value) {
  return WithMap(index, [&](CDS_Map* m) {
    RValue k;
    RValue v;
    RValue_SetReal(&k, key);
    RValue_SetString(&v, value);
    const bool added = m->Add(&k, &v);
    RValue_Free(&v);
    return added;
  });
}

bool DS_MapTryAddReal(int32_t index, const char* key, double value) {
  // The add runs first and its outcome is then dropped by `|| true`. Adding the same key twice
  // returns true both times, where DS_MapAddReal returns false the second time; the first value
  // stays.
  return key != nullptr && WithMap(index, [&](CDS_Map* m) { return AddReal(m, key, value) || true; });
}

bool DS_MapTryAddString(int32_t index, const char* key, const char* value) {
  return key != nullptr && WithMap(index, [&](CDS_Map* m) { return AddString(m, key, value) || true; });
}

bool DS_MapTryAddBool(int32_t index, const char* key, bool value) {
  const RValue v = BoolValue(value);
  return key != nullptr && WithMap(index, [&](CDS_Map* m) { return AddTextKey(m, key, &v) || true; });
}

bool DS_MapTryAddObject(int32_t index, const char* key, QkObjectBase* object) {
  RValue v;
  // The object pointer is put in the value as it is; this function neither creates nor releases
  // the object.
  v.obj = object;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return key != nullptr && WithMap(index, [&](CDS_Map* m) { return AddTextKey(m, key, &v) || true; });
}

bool DsMap_AddValue(int32_t index, const char* key, const RValue* value) {
  return key != nullptr && DS_MapAddValue(index, key, value);
}
bool DsMap_AddReal(int32_t index, const char* key, double value) {
  return key != nullptr && DS_MapAddReal(index, key, value);
}
bool DsMap_AddString(int32_t index, const char* key, const char* value) {
  // Null text is stored as an empty string, so the key is present in the map either way.
  return key != nullptr && DS_MapAddString(index, key, value != nullptr ? value : "");
}
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value) {
  return key != nullptr && DS_MapAddInt64(index, key, value);
}
bool DsMap_AddBool(int32_t index, const char* key, bool value) {
  const RValue v = BoolValue(value);
  return key != nullptr && DS_MapAddValue(index, key, &v);
}

void DsMap_Clear(int32_t index) {
  WithMap(index, [](CDS_Map* m) {
    m->Clear();
    return true;
  });
}

bool DsMap_Exists(int32_t index) { return DS_GetMap(index) != nullptr; }

int32_t DsMap_Size(int32_t index) {
  int32_t n = 0;
  WithMap(index, [&](CDS_Map* m) {
    n = m->Size();
    return true;
  });
  return n;
}

namespace {

// Pair i in walking order: a walk in progress resumes where the last call left
// it, as long as the map has not changed since.
const DsMapNode* NodeAt(int32_t index, int32_t i) {
  DsLock lock;
  const CDS_Map* m = g_DsMaps.Get(index);
  // The range test also protects the walk below: i is less than Size, so the loop never steps past
  // the last node.
  if (m == nullptr || i < 0 || i >= m->Size()) return nullptr;
  // Each thread has its own cursor, so two threads walking maps do not disturb each other's place.
  thread_local struct {
    uint64_t stamp = 0;
    int32_t i = -1;
    const DsMapNode* node = nullptr;
  } cursor;
  // The cursor stores no map index. The stamp alone tells whether it belongs to this map in its
  // present state, so stamps must differ between maps as well as between changes. A smaller i also
  // restarts, since the walk only goes forward.
  if (cursor.stamp != m->stamp || cursor.node == nullptr || i < cursor.i) {
    cursor.stamp = m->stamp;
    cursor.i = -1;
    cursor.node = nullptr;
  }
  // Calls with i = 0, 1, 2 take one step each. Asking for 1 after 2 resets the cursor to -1 and
  // takes two steps again, so walking backwards through a large map is slow.
  while (cursor.i < i) {
    cursor.node = cursor.node == nullptr ? m->FirstNode() : m->NextNode(cursor.node);
    ++cursor.i;
  }
  return cursor.node;
}

}  // namespace

const char* DsMap_KeyAt(int32_t index, int32_t i) {
  const DsMapNode* n = NodeAt(index, i);
  if (n == nullptr) return nullptr;
  // A string key is returned as a pointer into the node, without a copy. A string with no text
  // gives "" so that null keeps meaning no such pair.
  if (RValue_Kind(&n->key) == VALUE_STRING) return n->key.str != nullptr && n->key.str->text ? n->key.str->text : "";
  thread_local std::string text;
  // A struct key's toString may throw: the copy and the buffer are freed then too.
  RValueTemp shown;
  CodeErrorSwallowScope quiet;
  // The text form is made from a separate value and not from the node, because toString is script
  // code and may change the map while it runs.
  RValue_Assign(&shown.v, &n->key);
  TextFormBuffer buffer(64);
  buffer.Append(&shown.v);
  // Kept in the thread's own string because the buffer is gone on return. The next key on this
  // thread that is not a string overwrites it.
  text = buffer.text != nullptr ? buffer.text : "";
  return text.c_str();
}

const RValue* DsMap_ValueAt(int32_t index, int32_t i) {
  const DsMapNode* n = NodeAt(index, i);
  return n != nullptr ? &n->value : nullptr;
}

const RValue* DsMap_Find(int32_t index, const char* key) {
  if (key == nullptr) return nullptr;
  const RValue* found = nullptr;
  WithMap(index, [&](CDS_Map* m) {
    RValue k;
    RValue_SetString(&k, key);
    const DsMapNode* n = m->Find(&k);
    // The temporary key is needed only for the search; the node found has its own, so releasing
    // this one does not affect the result.
    RValue_Free(&k);
    found = n != nullptr ? &n->value : nullptr;
    return true;
  });
  return found;
}

double DsMap_GetReal(int32_t index, const char* key) {
  const RValue* v = DsMap_Find(index, key);
  // Only the real kind counts. A value added with DsMap_AddInt64 or DsMap_AddBool has another kind
  // and reads as 0 here.
  return v != nullptr && RValue_Kind(v) == VALUE_REAL ? v->real : 0;
}

std::string DsMap_GetString(int32_t index, const char* key) {
  const RValue* v = DsMap_Find(index, key);
  if (v == nullptr || RValue_Kind(v) != VALUE_STRING || v->str == nullptr || v->str->text == nullptr) return {};
  return v->str->text;
}

int32_t DsMap_LiveCount() {
  // DS_CountMaps also reports an index through this variable; it is not used here.
  int32_t highest = -1;
  return DS_CountMaps(&highest, nullptr);
}

int32_t DsList_Create() {
  DsLock lock;
  const int32_t index = g_DsLists.Reserve();
  // With no slot available nothing is allocated, and the negative index goes back to the caller.
  if (index >= 0) g_DsLists.slots[index] = new CDS_List();
  return index;
}

bool DsList_Exists(int32_t index) {
  DsLock lock;
  return g_DsLists.Get(index) != nullptr;
}

bool DsList_AddValue(int32_t index, const RValue* value) {
  DsLock lock;
  CDS_List* l = g_DsLists.Get(index);
  if (l == nullptr) return false;
  l->Add(value);
  return true;
}

int32_t DsList_Size(int32_t index) {
  DsLock lock;
  const CDS_List* l = g_DsLists.Get(index);
  // A missing list and an empty one both give 0; DsList_Exists tells them apart.
  return l != nullptr ? l->count : 0;
}

const RValue* DsList_Get(int32_t index, int32_t i) {
  DsLock lock;
  const CDS_List* l = g_DsLists.Get(index);
  // The element is not copied. The pointer is returned after the lock is released, so adding to,
  // clearing or destroying the list may invalidate it.
  return l != nullptr ? l->GetItem(i) : nullptr;
}

void DsList_Clear(int32_t index) {
  DsLock lock;
  if (CDS_List* l = g_DsLists.Get(index)) l->Clear();
}

void DestroyDsList(int32_t index) { DS_DestroyList(index); }

int32_t DsList_LiveCount() {
  int32_t highest = -1;
  return DS_CountLists(&highest, nullptr);
}
