/*
 * Gives script variables, functions and assets the numbers that running code uses in place of
 * their names. A Robin Hood hash map leads from owned name copies to ids, and arrays ordered by
 * index lead from an id back to its name. At load, Variable_AssignCodeIds empties the map and the
 * main arrays and numbers the global names; Variable_PatchCodeReferences then settles the code's
 * references against the same tables, so it has to come second. Function and asset lookups go
 * through finder pointers, where a null one counts as no match.
 */
#include "runtime/script/variable_ids.h"

#include <algorithm>

#include <cstring>
#include <utility>

#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/platform/timing.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

// ---- String-keyed Robin Hood map --------------------------------------------

namespace {

// Keeps capacities to powers of two so that a mask can wrap slot numbers: 5 gives 8, and 8 stays
// 8. Doubling stops at 2^30, the largest power of two an int32_t holds.
int32_t RoundUpPowerOfTwo(int32_t n) {
  int32_t capacity = 1;
  while (capacity < n && capacity < (1 << 30)) capacity <<= 1;
  return capacity;
}

// The last argument asks for cleared memory, which makes a new block an empty table, since hash 0
// marks a free slot.
NameMapEntry* AllocEntries(int32_t capacity) {
  return static_cast<NameMapEntry*>(
      MemoryManager::Alloc(sizeof(NameMapEntry) * size_t(capacity), __FILE__, __LINE__, true));
}

// Capacity 8 gives mask 7, growThreshold 4 and shrinkThreshold 3, the products 4.8 and 3.2 being
// cut down. The count goes back to zero, so a caller that moves entries over must count them
// again.
void SetCapacity(NameMap* map, NameMapEntry* entries, int32_t capacity) {
  map->entries = entries;
  map->capacity = capacity;
  map->mask = capacity - 1;
  map->growThreshold = int32_t(0.6 * capacity);
  map->shrinkThreshold = int32_t(0.4 * capacity);
  map->count = 0;
  map->longestProbe = 0;
}

// Stores an entry whose count the caller has already added.
void PlaceEntry(NameMap* map, NameMapEntry carried) {
  // The walk ends at a free slot or an equal key, so the table must offer one of them.
  int32_t slot = int32_t(carried.hash & uint32_t(map->mask));
  int32_t distance = 0;
  int32_t steps = 0;
  for (;;) {
    NameMapEntry& resident = map->entries[slot];
    if (resident.hash == 0) {
      resident = carried;
      break;
    }
    if (resident.hash == carried.hash && std::strcmp(resident.key, carried.key) == 0) {
      if (map->release != nullptr) map->release(&resident);
      resident = carried;
      // The caller counted a new entry, but this one took over the slot of an equal key, so the
      // addition is undone.
      --map->count;
      break;
    }
    int32_t residentDistance = NameMap_ProbeDistance(map, slot);
    // The entry further from its home wins the slot, and the loser is carried on. A carried entry
    // at distance 2 evicts a resident at distance 1, and the walk continues with distance 1. The
    // early exit in FindSlot depends on this order.
    if (residentDistance < distance) {
      std::swap(resident, carried);
      distance = residentDistance;
    }
    slot = (slot + 1) & map->mask;
    ++distance;
    ++steps;
  }
  // Steps keep adding up across swaps, so longestProbe measures the whole chain of displacements
  // and not one entry's distance.
  if (steps > map->longestProbe) map->longestProbe = steps;
}

// The new block is obtained before the map is touched, so a failure leaves the old table usable.
// Keys move along with their entries, which is why release is not called and just the old block is
// freed.
bool Grow(NameMap* map) {
  int32_t oldCapacity = map->capacity;
  if (oldCapacity >= (1 << 30)) return false;
  NameMapEntry* fresh = AllocEntries(oldCapacity * 2);
  if (fresh == nullptr) return false;
  NameMapEntry* old = map->entries;
  SetCapacity(map, fresh, oldCapacity * 2);
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash == 0) continue;
    ++map->count;
    PlaceEntry(map, old[i]);
  }
  MemoryManager::Free(old);
  return true;
}

int32_t FindSlot(const NameMap* map, const char* key, uint32_t hash) {
  if (map == nullptr || key == nullptr) return -1;
  int32_t slot = int32_t(hash & uint32_t(map->mask));
  for (int32_t distance = -1;;) {
    const NameMapEntry& resident = map->entries[slot];
    if (resident.hash == 0) return -1;
    if (resident.hash == hash && std::strcmp(resident.key, key) == 0) return slot;
    ++distance;
    // Had the key been stored, it would have displaced a resident closer to home than the distance
    // walked so far, so the search can stop here. This also ends the search in a table without
    // free slots.
    if (distance > NameMap_ProbeDistance(map, slot)) return -1;
    slot = (slot + 1) & map->mask;
  }
}

}  // namespace

uint32_t NameMap_Hash(const char* key) {
  uint32_t hash = Hash_MurmurHash3(key, key != nullptr ? std::strlen(key) : 0, 0) & kMurmurNameMask;
  // Hash 0 would make an occupied slot look free, so it is replaced by 1.
  return hash != 0 ? hash : 1;
}

// A capacity below 1 is taken as 1. The release callback may be null, in which case the map leaves
// its keys alone when entries go.
NameMap* NameMap_Create(int32_t capacity, NameMapRelease release) {
  auto* map = static_cast<NameMap*>(MemoryManager::Alloc(sizeof(NameMap), __FILE__, __LINE__, true));
  if (map == nullptr) return nullptr;
  capacity = RoundUpPowerOfTwo(capacity < 1 ? 1 : capacity);
  NameMapEntry* entries = AllocEntries(capacity);
  if (entries == nullptr) {
    MemoryManager::Free(map);
    return nullptr;
  }
  SetCapacity(map, entries, capacity);
  map->release = release;
  return map;
}

void NameMap_Destroy(NameMap* map) {
  if (map == nullptr) return;
  if (map->release != nullptr) {
    for (int32_t i = 0; i < map->capacity; ++i) {
      if (map->entries[i].hash != 0) map->release(&map->entries[i]);
    }
  }
  MemoryManager::Free(map->entries);
  MemoryManager::Free(map);
}

// The hash must be what NameMap_Hash gives for the key, or lookups by name will miss the entry.
// The map keeps the key pointer itself, so the string has to live as long as its entry.
void NameMap_InsertHashed(NameMap* map, const char* key, uint32_t hash, int32_t value) {
  if (map == nullptr || key == nullptr) return;
  // With capacity 8 the sixth insert finds count 5 above the threshold of 4 and doubles the table
  // first. Long chains bring growth forward, but not while the table is at most about 40 percent
  // full.
  if (map->count > map->growThreshold || (map->longestProbe > 16 && map->count > map->shrinkThreshold)) {
    // A failed growth keeps inserting while the old block has room.
    if (!Grow(map) && map->count >= map->capacity - 1) return;
  }
  ++map->count;
  PlaceEntry(map, NameMapEntry{value, key, hash});
}

void NameMap_Insert(NameMap* map, const char* key, int32_t value) {
  NameMap_InsertHashed(map, key, NameMap_Hash(key), value);
}

// A miss leaves *out untouched, so a caller can preset its own default, as MapLookup does with -1.
bool NameMap_FindHashed(const NameMap* map, const char* key, uint32_t hash, int32_t* out) {
  int32_t slot = FindSlot(map, key, hash);
  if (slot < 0) return false;
  if (out != nullptr) *out = map->entries[slot].value;
  return true;
}

bool NameMap_Find(const NameMap* map, const char* key, int32_t* out) {
  if (key == nullptr) return false;
  return NameMap_FindHashed(map, key, NameMap_Hash(key), out);
}

bool NameMap_Remove(NameMap* map, const char* key) {
  if (key == nullptr) return false;
  int32_t slot = FindSlot(map, key, NameMap_Hash(key));
  if (slot < 0) return false;
  if (map->release != nullptr) map->release(&map->entries[slot]);
  // Backward shift: pull each displaced follower one slot nearer its home.
  for (;;) {
    // Shifting stops at a free slot or at an entry already in its home slot, which must not move
    // before it. Leaving a gap instead would make FindSlot stop early and lose the entries behind
    // it.
    int32_t next = (slot + 1) & map->mask;
    if (map->entries[next].hash == 0 || NameMap_ProbeDistance(map, next) == 0) break;
    map->entries[slot] = map->entries[next];
    slot = next;
  }
  map->entries[slot] = NameMapEntry{0, nullptr, 0};
  --map->count;
  return true;
}

// ---- Variable ids -------------------------------------------------------------

namespace {

// Owns its strings. The count is one past the highest index stored, so null gaps can lie below it.
struct NameArray {
  char** names = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

NameMap* g_VariableNameMap = nullptr;
NameArray g_VariableNames;  // names by index (id - 100000)
NameArray g_GlobalNameList;  // copies the first fix-up pass gave ids; nothing reads them
NameArray g_CompiledNames;  // names by index as the fix-up found them
int32_t g_GlobalNameCount = 0;
int32_t g_NameCapacity = 0;
int32_t g_BytecodeVersion = 17;

char* CopyName(const char* name) { return EngineString_Dup(name, __FILE__, __LINE__); }

// The map's release callback: keys in the variable name map are its own copies, separate from
// those in the name arrays.
void ReleaseOwnedKey(NameMapEntry* entry) {
  MemoryManager::Free(const_cast<char*>(entry->key));
  entry->key = nullptr;
}

NameMap* VariableNameMap() {
  if (g_VariableNameMap == nullptr) g_VariableNameMap = NameMap_Create(8, ReleaseOwnedKey);
  return g_VariableNameMap;
}

void NameArray_Free(NameArray* array) {
  for (int32_t i = 0; i < array->count; ++i) MemoryManager::Free(array->names[i]);
  MemoryManager::Free(array->names);
  *array = NameArray{};
}

// Room for index `index`, growing by half again (or to fit) as needed.
bool NameArray_Reserve(NameArray* array, int32_t index) {
  if (index < array->capacity) return true;
  // Growth runs 0, 1, 2, 4, 7 when indexes arrive in order; a jump to index 499 from empty gives
  // exactly 500 slots. Slots not yet filled must read as null, because NameArray_Put frees the old
  // pointer and readers test for null.
  int32_t capacity = (3 * array->capacity + 2) / 2;
  if (capacity <= index) capacity = index + 1;
  void* grown = MemoryManager::ReAlloc(array->names, sizeof(char*) * size_t(capacity), __FILE__, __LINE__, true);
  if (grown == nullptr) return false;
  array->names = static_cast<char**>(grown);
  array->capacity = capacity;
  return true;
}

// Stores (owning) name at index, freeing what was there; count covers index.
void NameArray_Put(NameArray* array, int32_t index, char* name) {
  // Ownership passes in even on failure, so the caller must not use or free the name afterwards.
  if (!NameArray_Reserve(array, index)) {
    MemoryManager::Free(name);
    return;
  }
  MemoryManager::Free(array->names[index]);
  array->names[index] = name;
  if (array->count <= index) array->count = index + 1;
}

int32_t MapLookup(const char* name) {
  int32_t id = -1;
  if (name != nullptr && NameMap_Find(VariableNameMap(), name, &id)) return id;
  return -1;
}

// The next id follows from the array's count: with three names stored, the new one gets 100003.
// The array and the map each receive a copy of their own.
int32_t AddScriptName(const char* name) {
  int32_t index = g_VariableNames.count;
  char* copy = CopyName(name);
  if (copy == nullptr) return -1;
  NameArray_Put(&g_VariableNames, index, copy);
  Variable_RegisterName(name, kVariableIdScriptBase + index);
  return kVariableIdScriptBase + index;
}

}  // namespace

namespace {
// Goes up at each reset, so an id kept from before can be recognised as belonging to older tables.
uint32_t g_IdsGeneration = 0;
}  // namespace

uint32_t Variable_IdsGeneration() { return g_IdsGeneration; }

void Variable_ResetIds(int32_t globalNameCount, int32_t nameCapacity) {
  ++g_IdsGeneration;
  NameArray_Free(&g_GlobalNameList);
  // Reserve takes an index, hence the minus one. It makes room without raising the count, so ids
  // still start at the script base.
  if (globalNameCount > 0) NameArray_Reserve(&g_GlobalNameList, globalNameCount - 1);
  NameArray_Free(&g_VariableNames);
  if (nameCapacity > 0) NameArray_Reserve(&g_VariableNames, nameCapacity - 1);
  // The old map's keys are its own copies: freed with it.
  NameMap_Destroy(g_VariableNameMap);
  g_VariableNameMap = NameMap_Create(8, ReleaseOwnedKey);
  g_GlobalNameCount = globalNameCount;
  g_NameCapacity = nameCapacity;
  Code_SetVariableTablesReady(g_VariableNameMap != nullptr);
}

// The map is asked before the builtin variables, and a name found in neither is added. Repeated
// calls with one name therefore agree on its id.
int32_t Variable_AssignId(const char* name) {
  if (name == nullptr) return -1;
  int32_t id = MapLookup(name);
  if (id >= 0) return id;
  id = BuiltinVariable_Find(name);
  if (id >= 0) return id;
  return AddScriptName(name);
}

// Registering a known name again replaces its id, and the map frees the older key copy.
void Variable_RegisterName(const char* name, int32_t id) {
  if (name == nullptr) return;
  char* copy = CopyName(name);
  if (copy != nullptr) NameMap_Insert(VariableNameMap(), copy, id);
}

// Resolves a name used by compiled code, trying builtins, then the compiled names, then the map,
// before it makes a new id.
int32_t Variable_FindOrAddCodeName(const char* name) {
  if (name == nullptr) return -1;
  int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  for (int32_t i = 0; i < g_CompiledNames.count; ++i) {
    if (g_CompiledNames.names[i] != nullptr && std::strcmp(g_CompiledNames.names[i], name) == 0) {
      return kVariableIdScriptBase + i;
    }
  }
  // A name the name map already knows keeps its id, and a new one is entered in
  // the map and the variable-name array too: lookups by name (and names added
  // at run time) must agree with the id compiled code uses.
  int32_t id = MapLookup(name);
  // Taking the larger count finds an index free in both arrays: with 5 compiled names and 8
  // variable names, the new id is 100008.
  if (id < kVariableIdScriptBase) id = kVariableIdScriptBase + std::max(g_CompiledNames.count, g_VariableNames.count);
  const int32_t index = id - kVariableIdScriptBase;
  char* copy = CopyName(name);
  if (copy == nullptr) return -1;
  NameArray_Put(&g_CompiledNames, index, copy);
  // An index that already has a variable name keeps it, along with its map entry; the compiled
  // array alone is updated then.
  if (index >= g_VariableNames.count || g_VariableNames.names[index] == nullptr) {
    if (char* entry = CopyName(name)) NameArray_Put(&g_VariableNames, index, entry);
    Variable_RegisterName(name, id);
  }
  return id;
}

// Searches like Variable_AssignId but adds nothing, so an unknown name gives -1.
int32_t Variable_FindId(const char* name) {
  int32_t id = MapLookup(name);
  if (id >= 0) return id;
  return name != nullptr ? BuiltinVariable_Find(name) : -1;
}

int32_t Variable_GetOrAddId(const char* name) { return Variable_AssignId(name); }

int32_t Variable_FindCodeId(const char* name) { return MapLookup(name); }

// Builtins match in any scope, while script names are looked up for scopes 1 and 4 alone.
int32_t Variable_FindIdByScope(const char* name, int32_t scope) {
  if (name == nullptr) return -1;
  int32_t builtin = BuiltinVariable_Find(name);
  if (builtin >= 0) return builtin;
  if (scope == 1 || scope == 4) return MapLookup(name);
  return -1;
}

// The returned text belongs to the tables, so it can go away when they are reset or its slot is
// replaced. Gaps and indexes past the end give the placeholder.
const char* Variable_GetName(int32_t id) {
  if (id < kVariableIdScriptBase) return BuiltinVariable_GetName(id);
  const NameArray& names = g_BytecodeVersion > 14 ? g_VariableNames : g_CompiledNames;
  int32_t index = id - kVariableIdScriptBase;
  if (index < names.count && names.names[index] != nullptr) return names.names[index];
  return "<unknown variable>";
}

void Variable_SetBytecodeVersion(int32_t version) { g_BytecodeVersion = version; }
int32_t Variable_GetGlobalNameCount() { return g_GlobalNameCount; }
int32_t Variable_GetNameCount() { return g_VariableNames.count; }
int32_t Variable_GetGlobalNameListCount() { return g_GlobalNameList.count; }

// ---- Load-time fix-up -------------------------------------------------------

void Variable_AssignCodeIds(VariableRef* const* refs, int32_t linkGlobalNameCount, int32_t linkNameCapacity,
                            bool globalObjectExists) {
  int32_t globalCount = g_GlobalNameCount;
  int32_t capacity = g_NameCapacity;
  // The linked count applies just while no global object exists; otherwise the count already in
  // force is kept.
  if (linkGlobalNameCount > 0 && !globalObjectExists) globalCount = linkGlobalNameCount;
  if (linkNameCapacity > 0) capacity = linkNameCapacity;
  Variable_ResetIds(globalCount, capacity);
  if (refs == nullptr) return;
  // The list ends at the count or at the first null, whichever comes first. Names that are new and
  // not builtin get consecutive ids in list order.
  for (int32_t i = 0; i < globalCount && refs[i] != nullptr; ++i) {
    refs[i]->id = Variable_AssignId(refs[i]->name);
    char* copy = CopyName(refs[i]->name);
    if (copy != nullptr) NameArray_Put(&g_GlobalNameList, g_GlobalNameList.count, copy);
  }
}

void Variable_PatchCodeReferences(VariableRef* const* refs, int32_t refCount, FunctionRef* const* funcs, int32_t funcCount,
                                  int32_t linkNameCapacity, int32_t scriptCount, CodeReferencePass scriptPass) {
  int64_t start = Timing_GetMicroseconds();

  NameArray_Free(&g_CompiledNames);
  if (linkNameCapacity > 0 && NameArray_Reserve(&g_CompiledNames, linkNameCapacity - 1)) {
    // Counting the whole linked range as used makes names added below start after it: with a
    // capacity of 200, new indexes begin at 200 or later.
    g_CompiledNames.count = linkNameCapacity;
  }
  int32_t varCount = 0;
  for (int32_t i = 0; refs != nullptr && i < refCount && refs[i] != nullptr; ++i, ++varCount) {
    VariableRef& ref = *refs[i];
    // A reference without a script id is resolved by name. One that has such an id keeps it, and
    // its name is entered in both arrays and the map so that lookups agree with it.
    if (ref.id < kVariableIdScriptBase) {
      ref.id = Variable_FindOrAddCodeName(ref.name);
      continue;
    }
    int32_t index = ref.id - kVariableIdScriptBase;
    if (char* copy = CopyName(ref.name)) NameArray_Put(&g_CompiledNames, index, copy);
    if (char* copy = CopyName(ref.name)) NameArray_Put(&g_VariableNames, index, copy);
    Variable_RegisterName(ref.name, ref.id);
  }
  int64_t afterVariables = Timing_GetMicroseconds();

  for (int32_t i = 0; funcs != nullptr && i < funcCount && funcs[i] != nullptr; ++i) {
    int32_t index = -1;
    // Function_Find writes -1 first, so a function that is not found gets id -1.
    Function_Find(funcs[i]->name, &index);
    funcs[i]->id = index;
  }
  int64_t afterFunctions = Timing_GetMicroseconds();

  // Runs once variable and function ids are settled.
  if (scriptPass != nullptr) scriptPass();
  int64_t end = Timing_GetMicroseconds();

  g_Console->Output("QkC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                    int((end - start) / 1000), int((afterVariables - start) / 1000),
                    int((afterFunctions - afterVariables) / 1000), int((end - afterFunctions) / 1000), scriptCount,
                    funcCount, varCount);
}

// ---- Callable and asset names -----------------------------------------------

NameIndexFinder g_ScriptIndexFinder = nullptr;
NameIndexFinder g_ExtensionFunctionFinder = nullptr;
AssetFinder g_AssetFinder = nullptr;

// Scripts are tried first, then extension functions, then builtins, so an earlier kind hides a
// later one of the same name. Each of the first two has its own base added, which keeps the index
// ranges apart.
bool Function_Find(const char* name, int32_t* out) {
  *out = -1;
  if (name == nullptr || name[0] == '\0') return false;
  int32_t index = g_ScriptIndexFinder != nullptr ? g_ScriptIndexFinder(name) : -1;
  if (index >= 0) {
    *out = kFunctionIndexScriptBase + index;
    return true;
  }
  index = g_ExtensionFunctionFinder != nullptr ? g_ExtensionFunctionFinder(name) : -1;
  if (index >= 0) {
    *out = kFunctionIndexExtensionBase + index;
    return true;
  }
  index = Function_FindBuiltin(name);
  if (index >= 0) {
    *out = index;
    return true;
  }
  return false;
}

bool Asset_GetRefByName(const char* name, RValue* out) {
  int32_t type = 0;
  int32_t index = (g_AssetFinder != nullptr && name != nullptr) ? g_AssetFinder(name, &type) : -1;
  if (index < 0) {
    RValue_SetReal(out, -1.0);
    return false;
  }
  // The upper half holds a marker bit and the type, the lower half the index: type 3 with index 7
  // gives 0x0100000300000007.
  out->i64 = int64_t((uint64_t(0x01000000u | uint32_t(type)) << 32) | uint32_t(index));
  out->flags = 0;
  out->kind = VALUE_REF;
  return true;
}
