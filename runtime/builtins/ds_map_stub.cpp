// Stub of the ds_map and ds_list tables until data structures land.
#include "runtime/builtins/ds_map_stub.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "runtime/script/string_helpers.h"

namespace {

// Entries keep insertion order; the index gives each key's position in them. Entries are appended
// or cleared all at once and not removed singly, so stored positions stay right.
struct Map {
  std::vector<std::pair<std::string, RValue>> entries;
  std::unordered_map<std::string, size_t> index;
};
struct List {
  std::vector<RValue> items;
};

// A map's index is its slot here. Destroying a map leaves a null slot, so the other indices do not
// shift.
std::vector<std::unique_ptr<Map>>& Maps() {
  static auto* table = new std::vector<std::unique_ptr<Map>>();
  return *table;
}
std::vector<std::unique_ptr<List>>& Lists() {
  static auto* table = new std::vector<std::unique_ptr<List>>();
  return *table;
}
// Recursive because a thread that holds the lock through DsMutex_Lock can still call the functions
// below, which take it again.
std::recursive_mutex& Lock() {
  static auto* mutex = new std::recursive_mutex();
  return *mutex;
}

// Gives null alike for a negative index, one past the end and a destroyed slot. It takes no lock
// itself.
template <class T>
T* Get(std::vector<std::unique_ptr<T>>& table, int32_t i) {
  return i >= 0 && size_t(i) < table.size() ? table[size_t(i)].get() : nullptr;
}

template <class T>
int32_t Insert(std::vector<std::unique_ptr<T>>& table) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  // The first empty slot is reused before the table grows: with 0, 1 and 2 live, destroying 1
  // makes the next creation return 1. An index kept after destruction can therefore name a newer
  // container.
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) {
      table[i] = std::make_unique<T>();
      return int32_t(i);
    }
  }
  table.push_back(std::make_unique<T>());
  return int32_t(table.size() - 1);
}

// Releases a held value; a marked index destroys what it names.
void ReleaseValue(RValue* v) {
  // The ownership marks sit in the raw kind word, so they are tested there, while RValue_Kind
  // gives the kind to compare. An unmarked real is a plain number even if it equals a live index.
  if (RValue_Kind(v) == VALUE_REAL && (v->kind & KIND_MARK_MAP) != 0) {
    // Quiet, because the owned map may already have been destroyed on its own.
    DestroyDsMap(int32_t(v->real), true);
  } else if (RValue_Kind(v) == VALUE_REAL && (v->kind & KIND_MARK_LIST) != 0) {
    DestroyDsList(int32_t(v->real));
  } else {
    RValue_Free(v);
  }
}

}  // namespace

void DsMutex_Lock() { Lock().lock(); }
void DsMutex_Unlock() { Lock().unlock(); }

int32_t CreateDsMap() { return Insert(Maps()); }

bool DsMap_AddValue(int32_t map, const char* key, const RValue* value) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  Map* m = Get(Maps(), map);
  // The first value under a key wins: a second add changes nothing and returns false.
  if (m == nullptr || key == nullptr || m->index.count(key) != 0) return false;
  RValue copy;
  RValue_CopyNew(&copy, value);
  // The size before the append is the new entry's position, so this must come before the
  // emplace_back.
  m->index.emplace(key, m->entries.size());
  m->entries.emplace_back(key, copy);
  return true;
}

bool DsMap_AddReal(int32_t map, const char* key, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  return DsMap_AddValue(map, key, &v);
}

bool DsMap_AddString(int32_t map, const char* key, const char* value) {
  RValue v;
  RValue_SetString(&v, value != nullptr ? value : "");
  const bool added = DsMap_AddValue(map, key, &v);
  // The map holds its own copy, so the temporary is freed whether or not the add succeeded.
  RValue_Free(&v);
  return added;
}

void DestroyDsMap(int32_t map, bool quiet) {
  std::unique_ptr<Map> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (Get(Maps(), map) == nullptr) {
      if (!quiet) std::fprintf(stderr, "ds_map_destroy: map %d does not exist\n", map);
      return;
    }
    // Moving the map out empties its slot before its values are released below, outside the lock.
    // That also ends cycles: if maps 0 and 1 hold each other's marked index, destroying 0 destroys
    // 1, whose attempt on 0 finds an empty slot and returns.
    gone = std::move(Maps()[size_t(map)]);
  }
  for (auto& entry : gone->entries) ReleaseValue(&entry.second);
}

bool DsMap_Exists(int32_t map) { return Get(Maps(), map) != nullptr; }

void DsMap_Clear(int32_t map) {
  std::vector<std::pair<std::string, RValue>> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    Map* m = Get(Maps(), map);
    if (m == nullptr) return;
    // The entries are swapped out and released after the lock is dropped; the map stays live under
    // the same index, now empty.
    gone.swap(m->entries);
    m->index.clear();
  }
  for (auto& entry : gone) ReleaseValue(&entry.second);
}

int32_t DsMap_Size(int32_t map) {
  Map* m = Get(Maps(), map);
  return m != nullptr ? int32_t(m->entries.size()) : 0;
}

const char* DsMap_KeyAt(int32_t map, int32_t i) {
  Map* m = Get(Maps(), map);
  // The text belongs to the entry, so it must be copied if it is to outlive a later add, clear or
  // destroy.
  return m != nullptr && i >= 0 && size_t(i) < m->entries.size() ? m->entries[size_t(i)].first.c_str() : nullptr;
}

const RValue* DsMap_ValueAt(int32_t map, int32_t i) {
  Map* m = Get(Maps(), map);
  return m != nullptr && i >= 0 && size_t(i) < m->entries.size() ? &m->entries[size_t(i)].second : nullptr;
}

const RValue* DsMap_Find(int32_t map, const char* key) {
  Map* m = Get(Maps(), map);
  if (m == nullptr || key == nullptr) return nullptr;
  auto it = m->index.find(key);
  return it != m->index.end() ? &m->entries[it->second].second : nullptr;
}

double DsMap_GetReal(int32_t map, const char* key) {
  const RValue* v = DsMap_Find(map, key);
  // An absent key and a string both read as 0, the same as a stored 0; DsMap_Find tells them
  // apart.
  return v != nullptr && RValue_Kind(v) != VALUE_STRING ? v->real : 0;
}

std::string DsMap_GetString(int32_t map, const char* key) {
  const RValue* v = DsMap_Find(map, key);
  if (v == nullptr || RValue_Kind(v) != VALUE_STRING || v->str == nullptr || v->str->text == nullptr) return {};
  return v->str->text;
}

int32_t DsMap_LiveCount() {
  int32_t n = 0;
  // Destroyed maps leave null slots in the table, so its size would count too many.
  for (auto& m : Maps()) n += m ? 1 : 0;
  return n;
}

int32_t DsList_Create() { return Insert(Lists()); }

bool DsList_Exists(int32_t list) { return Get(Lists(), list) != nullptr; }

bool DsList_AddValue(int32_t list, const RValue* value) {
  std::lock_guard<std::recursive_mutex> hold(Lock());
  List* l = Get(Lists(), list);
  if (l == nullptr) return false;
  RValue copy;
  RValue_CopyNew(&copy, value);
  l->items.push_back(copy);
  return true;
}

int32_t DsList_Size(int32_t list) {
  List* l = Get(Lists(), list);
  return l != nullptr ? int32_t(l->items.size()) : 0;
}

const RValue* DsList_Get(int32_t list, int32_t i) {
  List* l = Get(Lists(), list);
  return l != nullptr && i >= 0 && size_t(i) < l->items.size() ? &l->items[size_t(i)] : nullptr;
}

void DsList_Clear(int32_t list) {
  std::vector<RValue> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    List* l = Get(Lists(), list);
    if (l == nullptr) return;
    gone.swap(l->items);
  }
  for (RValue& v : gone) ReleaseValue(&v);
}

void DestroyDsList(int32_t list) {
  std::unique_ptr<List> gone;
  {
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (Get(Lists(), list) == nullptr) return;
    // As with maps, the slot is emptied before the elements are released, so a list that holds its
    // own marked index is destroyed once.
    gone = std::move(Lists()[size_t(list)]);
  }
  for (RValue& v : gone->items) ReleaseValue(&v);
}

int32_t DsList_LiveCount() {
  int32_t n = 0;
  for (auto& l : Lists()) n += l ? 1 : 0;
  return n;
}
