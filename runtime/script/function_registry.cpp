/*
 * Keeps the builtin functions in one growing array, where a function's position is its index, and
 * finds them by name through a hash map that stores those indices. Registration appends to the
 * array and then maps the name, so a repeated name leads to the newest entry while the older one
 * keeps its index. Calls by index or entry go through Function_CallEntry, which marks the current
 * builtin, and Builtin_CallPadded, which fills missing arguments. Function_Reset empties all of
 * this state together.
 */
#include "runtime/script/function_registry.h"

#include <cstring>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/script/code_error.h"

// Set while Function_CallEntry runs and put back afterwards, so a builtin that calls another sees
// itself again when the inner call ends.
BuiltinFunction* g_CurrentBuiltin = nullptr;

namespace {

// Growth step of the entries array: six reallocations cover every registration.
constexpr int32_t kEntriesGrowth = 500;

struct NameEntry {
  const char* key;  // the registered name (a literal, not copied)
  int32_t value;    // function index
  uint32_t hash;    // 0: empty
};

// Name -> index: MurmurHash3 masked to 31 bits, Robin Hood probing, never
// shrinks. Names are never removed one by one; the whole map is cleared.
struct NameMap {
  NameEntry* entries = nullptr;
  // Zero or a power of two (8, 16, 32, ...), because slots are computed by masking with capacity -
  // 1.
  int32_t capacity = 0;
  int32_t count = 0;
};

struct Table {
  BuiltinFunction* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  NameMap names;
};

Table g_Table;
// Gets one element per repeated registration, so a name registered three times appears twice.
std::vector<const char*> g_RegisteredTwice;

uint32_t NameHash(const char* name) {
  uint32_t h = Hash_MurmurHash3(name, std::strlen(name), 0) & kMurmurNameMask;
  return h == 0 ? 1 : h;  // 0 marks an empty entry
}

// How far a slot lies past the hash's home slot, wrapping at the end. With capacity 8 and hash 14
// the home is 6, so slot 1 is at distance (1 + 8 - 6) & 7 = 3.
int32_t Distance(const NameMap& map, int32_t slot, uint32_t hash) {
  return (slot + map.capacity - int32_t(hash & uint32_t(map.capacity - 1))) & (map.capacity - 1);
}

const NameEntry* NameMap_Find(const NameMap& map, const char* name) {
  if (map.capacity == 0 || name == nullptr) return nullptr;
  const uint32_t h = NameHash(name);
  const int32_t mask = map.capacity - 1;
  int32_t slot = int32_t(h & uint32_t(mask));
  for (int32_t d = 0; d < map.capacity; ++d) {
    const NameEntry& e = map.entries[slot];
    // An entry closer to its home than the search is to its own ends the search: NameMap_Put would
    // have given this slot to the name sought, had it been present.
    if (e.hash == 0 || Distance(map, slot, e.hash) < d) return nullptr;
    if (e.hash == h && std::strcmp(e.key, name) == 0) return &e;
    slot = (slot + 1) & mask;
  }
  return nullptr;
}

// Declared ahead because growing reinserts through NameMap_Put, which itself may grow the map.
void NameMap_Put(NameMap& map, const char* key, int32_t value);

bool NameMap_Grow(NameMap& map) {
  const int32_t oldCapacity = map.capacity;
  NameEntry* old = map.entries;
  const int32_t capacity = oldCapacity == 0 ? 8 : oldCapacity * 2;
  auto* entries = static_cast<NameEntry*>(
      MemoryManager::Alloc(sizeof(NameEntry) * size_t(capacity), "Files/Code/Code_Function", __LINE__, true));
  if (entries == nullptr) return false;
  map.entries = entries;
  map.capacity = capacity;
  // NameMap_Put counts the entries again as they are reinserted. The doubled table is at most
  // about 30% full, so none of these insertions grows it again.
  map.count = 0;
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) NameMap_Put(map, old[i].key, old[i].value);
  }
  MemoryManager::Free(old);
  return true;
}

void NameMap_Put(NameMap& map, const char* key, int32_t value) {
  // Keeps the load at or below 60%, so the probe loop below can count on meeting an empty slot. At
  // capacity 8 the fifth name triggers growth (50 > 48). If growing fails, the old table stays as
  // it was and the name is not mapped.
  if ((map.count + 1) * 10 > map.capacity * 6 && !NameMap_Grow(map)) return;
  NameEntry carried{key, value, NameHash(key)};
  const int32_t mask = map.capacity - 1;
  int32_t slot = int32_t(carried.hash & uint32_t(mask));
  int32_t distance = 0;
  for (;;) {
    NameEntry& e = map.entries[slot];
    if (e.hash == 0) {
      e = carried;
      ++map.count;
      return;
    }
    if (e.hash == carried.hash && std::strcmp(e.key, carried.key) == 0) {
      e.value = carried.value;
      return;
    }
    const int32_t residentDistance = Distance(map, slot, e.hash);
    // The entry farther from home takes the slot. A carried name at distance 2 meeting a resident
    // at distance 1 displaces it, and the loop goes on to place the resident, starting from
    // distance 1.
    if (residentDistance < distance) {
      NameEntry swapped = e;
      e = carried;
      carried = swapped;
      distance = residentDistance;
    }
    slot = (slot + 1) & mask;
    ++distance;
  }
}

void NameMap_Clear(NameMap& map) {
  // The keys are borrowed pointers, so the entry block is all there is to free.
  MemoryManager::Free(map.entries);
  map = NameMap{};
}

// Restores the current builtin however the call ends.
struct CurrentBuiltinScope {
  explicit CurrentBuiltinScope(BuiltinFunction* entry) : saved(g_CurrentBuiltin) { g_CurrentBuiltin = entry; }
  ~CurrentBuiltinScope() { g_CurrentBuiltin = saved; }
  BuiltinFunction* saved;
};

}  // namespace

// The new index is the current count, so registration order decides the indices. The last
// parameter is ignored. Growing may move the array, so entry pointers obtained earlier must not be
// kept across registrations.
void Function_Add(const char* name, BuiltinFn fn, int argc, bool) {
  Table& t = g_Table;
  if (t.count >= t.capacity) {
    const int32_t capacity = t.capacity + kEntriesGrowth;
    void* grown = MemoryManager::ReAlloc(t.entries, sizeof(BuiltinFunction) * size_t(capacity),
                                         "Files/Code/Code_Function", __LINE__, false);
    if (grown == nullptr) return;  // reported by the memory manager
    t.entries = static_cast<BuiltinFunction*>(grown);
    t.capacity = capacity;
  }
  t.entries[t.count] = BuiltinFunction{name, fn, argc};
  ++t.count;
  // An unnamed function still takes an index but cannot be found by name.
  if (name == nullptr) return;
  if (NameMap_Find(t.names, name) != nullptr) {
    g_RegisteredTwice.push_back(name);
    // Mapped to the new entry all the same, even when the error is caught.
    NameMap_Put(t.names, name, t.count - 1);
    Code_Error("Function_Add being called twice for the same function name %s", name);
    return;
  }
  NameMap_Put(t.names, name, t.count - 1);
}

// Unlike Function_Add, keeps the first registration of a name and raises no error; the repeat is
// just recorded. A null name is never considered a repeat.
bool Function_AddIfNew(const char* name, BuiltinFn fn, int argc) {
  if (name != nullptr && NameMap_Find(g_Table.names, name) != nullptr) {
    g_RegisteredTwice.push_back(name);
    return false;
  }
  Function_Add(name, fn, argc, false);
  return true;
}

// The span views the live vector, so another repeated registration or a reset can invalidate it.
std::span<const char* const> Function_RegisteredTwice() { return g_RegisteredTwice; }

void Function_Replace(const char* name, BuiltinFn fn) {
  const NameEntry* e = NameMap_Find(g_Table.names, name);
  if (e == nullptr || e->value < 0 || e->value >= g_Table.count) return;
  // Index, name and declared argument count stay, so calls by an index already handed out reach
  // the new function.
  g_Table.entries[e->value].function = fn;
}

const char* Function_GetName(const BuiltinFunction* entry) {
  return entry == nullptr ? "Unknown Function" : entry->name;
}

int32_t Function_FindBuiltin(const char* name) {
  const NameEntry* e = NameMap_Find(g_Table.names, name);
  return e == nullptr ? -1 : e->value;
}

// After this the next registration gets index 0 again, so indices and entry pointers from before
// are meaningless.
void Function_Reset() {
  MemoryManager::Free(g_Table.entries);
  g_Table.entries = nullptr;
  g_Table.count = 0;
  g_Table.capacity = 0;
  NameMap_Clear(g_Table.names);
  g_RegisteredTwice.clear();
  g_CurrentBuiltin = nullptr;
}

int32_t Function_Count() { return g_Table.count; }

BuiltinFunction* Function_GetEntry(int32_t index) {
  return index >= 0 && index < g_Table.count ? &g_Table.entries[index] : nullptr;
}

void Function_GetBuiltin(int32_t index, const char** name, BuiltinFn* fn, int32_t* argc) {
  BuiltinFunction* e = Function_GetEntry(index);
  // A bad index leaves the outputs untouched, so callers need to preset them.
  if (e == nullptr) return;
  if (name != nullptr) *name = e->name;
  if (fn != nullptr) *fn = e->function;
  if (argc != nullptr) *argc = e->argc;
}

// Linear search; when several entries share one function, the lowest index is returned.
int32_t Function_FindIndexByFunction(BuiltinFn fn) {
  for (int32_t i = 0; i < g_Table.count; ++i) {
    if (g_Table.entries[i].function == fn) return i;
  }
  return -1;
}

namespace {

// The argument array a builtin is handed: the caller's own when it holds at least
// the declared count, otherwise a copy padded with undefined. The copy borrows
// the caller's values (no references taken), and what the builtin did to them is
// written back however the call ends, so a builtin that consumes an argument
// leaves the caller's array as an unpadded call would.
class PaddedArguments {
 public:
  PaddedArguments(int32_t declared, int argc, RValue* args) : m_caller(args), m_count(argc > 0 ? argc : 0) {
    // Enough arguments, or a declared count of zero or less, means no copy. Declared 3 with one
    // argument a gives a, undefined, undefined.
    if (declared <= m_count) {
      m_values = args;
      return;
    }
    m_values = m_inline;
    if (declared > kInline) {
      m_values = static_cast<RValue*>(
          MemoryManager::Alloc(sizeof(RValue) * size_t(declared), __FILE__, __LINE__, false));
      if (m_values == nullptr) return;
    }
    for (int i = 0; i < m_count; ++i) m_values[i] = args[i];
    for (int i = m_count; i < declared; ++i) RValue_SetUndefined(&m_values[i]);
  }
  ~PaddedArguments() {
    if (m_values == nullptr || m_values == m_caller) return;
    // Just the passed arguments go back, since the caller's array has no room for the padding.
    for (int i = 0; i < m_count; ++i) m_caller[i] = m_values[i];
    if (m_values != m_inline) MemoryManager::Free(m_values);
  }
  PaddedArguments(const PaddedArguments&) = delete;
  PaddedArguments& operator=(const PaddedArguments&) = delete;

  // Null when a long padding could not be allocated (the call must not be made).
  RValue* Values() const { return m_values; }

 private:
  static constexpr int kInline = 17;
  RValue m_inline[kInline];
  RValue* m_caller;
  RValue* m_values = nullptr;
  int m_count;
};

}  // namespace

void Builtin_CallPadded(BuiltinFn fn, int32_t declared, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args) {
  if (fn == nullptr) return;
  // A null array counts as no arguments whatever argc says, so the padding never copies from it.
  if (argc < 0 || args == nullptr) argc = 0;
  PaddedArguments padded(declared, argc, args);
  // Values() is also null when the caller passed no array and no padding was needed; comparing the
  // counts tells that valid call from a failed allocation.
  if (padded.Values() == nullptr && declared > argc) {
    Code_Error("Out of memory passing %d arguments", int(declared));
    return;
  }
  // The builtin gets the real argc, not the padded length, so it can tell an omitted argument from
  // a passed undefined.
  fn(result, self, other, argc, padded.Values());
}

void Function_CallEntry(BuiltinFunction* entry, RValue& result, CInstance* self, CInstance* other, int argc,
                        RValue* args) {
  if (entry == nullptr) return;
  CurrentBuiltinScope scope(entry);
  Builtin_CallPadded(entry->function, entry->argc, result, self, other, argc, args);
}

bool Function_CallBuiltin(int32_t index, RValue& result, CInstance* self, CInstance* other, int argc,
                          RValue* args) {
  BuiltinFunction* e = Function_GetEntry(index);
  if (e == nullptr || e->function == nullptr) return false;
  // A builtin that writes no result thus yields undefined. Function_CallEntry does not do this, so
  // its direct callers must prepare result themselves.
  RValue_SetUndefined(&result);
  Function_CallEntry(e, result, self, other, argc, args);
  return true;
}
