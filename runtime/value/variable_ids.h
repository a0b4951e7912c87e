// Variable ids and callable indices: the number spaces that compiled code, the
// interpreter and every variable map use instead of names, the string-keyed
// Robin Hood map that turns a name into its number, the arrays that turn it
// back, and the load-time fix-up of the compiled code's reference tables.
//
// VariableId: 0 .. 9999 builtin variable (per-instance ones first), 100000 + n
// script variable n, -1 none. FunctionIndex: 0 .. 99999 builtin, 100000 + i
// script i, 500000 + i native extension function i, -1 none.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "runtime/value/rvalue.h"

constexpr int32_t kVariableIdScriptBase = 100000;
constexpr int32_t kBuiltinVariableIdLast = 9999;
// The array index that stands for the whole value in every variable access.
constexpr int32_t kArrayIndexWhole = INT_MIN;

// ---- String-keyed Robin Hood map (name -> int32) ---------------------------

struct NameMapEntry {
  int32_t value;
  const char* key;
  uint32_t hash;  // 0 marks an empty slot
};

// Called for an entry that is replaced, removed or dropped with the map.
using NameMapRelease = void (*)(NameMapEntry* entry);

struct NameMap {
  int32_t capacity;  // power of two
  int32_t count;
  int32_t mask;  // capacity - 1
  int32_t growThreshold;  // int(0.6 x capacity)
  NameMapEntry* entries;
  NameMapRelease release;
  int32_t longestProbe;
  int32_t shrinkThreshold;  // int(0.4 x capacity)
};

// The map hash of a key: MurmurHash3 (x86, 32-bit, seed 0) of its bytes, low
// 31 bits. A key whose hash comes out as 0 uses 1, since 0 marks empty slots.
uint32_t NameMap_Hash(const char* key);

// Null when memory runs out. Capacity is rounded up to a power of two (min 1).
NameMap* NameMap_Create(int32_t capacity, NameMapRelease release);
// Releases every entry (when a release callback is set) and frees the map.
void NameMap_Destroy(NameMap* map);
// Inserts or replaces (an equal key is released and overwritten). The key
// pointer is stored as given.
void NameMap_Insert(NameMap* map, const char* key, int32_t value);
void NameMap_InsertHashed(NameMap* map, const char* key, uint32_t hash, int32_t value);
// True and *out = the value of an equal key.
bool NameMap_Find(const NameMap* map, const char* key, int32_t* out);
bool NameMap_FindHashed(const NameMap* map, const char* key, uint32_t hash, int32_t* out);
// Removes an equal key (released), shifting the following run back so that
// lookups never need tombstones. False when absent.
bool NameMap_Remove(NameMap* map, const char* key);
// Probe distance of the entry at slot i from its home slot.
inline int32_t NameMap_ProbeDistance(const NameMap* map, int32_t i) {
  return (i + map->capacity - int32_t(map->entries[i].hash & uint32_t(map->mask))) & map->mask;
}

// ---- Compiled-code reference tables ---------------------------------------

// One entry of the compiled code's variable-reference list; id -1 until fixed up.
// The rest is the call sites' own-slot cache (runtime/value/slot_cache.h): the
// position last resolved through this reference, and the layout and id it was
// resolved for as one key, so that a hit is one compare.
struct VariableRef {
  const char* name;
  int32_t id;
  mutable int32_t cachePosition = 0;
  mutable uint64_t cacheKey = CacheKey(0, -1);

  static constexpr uint64_t CacheKey(uint32_t layout, int32_t id) {
    return uint64_t(uint32_t(id)) << 32 | layout;
  }
};
// The cache check reads the id and the position as one word.
static_assert(offsetof(VariableRef, cachePosition) == offsetof(VariableRef, id) + 4);
// One entry of the function-reference list; id -1 until fixed up.
struct FunctionRef {
  const char* name;
  int32_t id;
};

// ---- Variable ids ----------------------------------------------------------

// Empties the global-name list (capacity = global name count) and the
// variable-name array (capacity = name capacity) and starts a new, empty name map.
void Variable_ResetIds(int32_t globalNameCount, int32_t nameCapacity);
// Counts the resets above: ids a caller keeps are valid while it is unchanged.
uint32_t Variable_IdsGeneration();
// The id of a name, giving a new name the next script-variable id.
int32_t Variable_AssignId(const char* name);
// Maps a copy of the name to the id (replacing an equal key).
void Variable_RegisterName(const char* name, int32_t id);
// Builtin index, else 100000 + position in the compiled variable list. A name
// the list lacks takes its id from the name map when mapped, else the next id
// after both name lists, and is entered in the list, the map and the
// variable-name array under it.
int32_t Variable_FindOrAddCodeName(const char* name);
// Script id when mapped, else the builtin index, else -1.
int32_t Variable_FindId(const char* name);
// Script id, else builtin index, else a new script-variable id.
int32_t Variable_GetOrAddId(const char* name);
// Script id, or -1 (builtins are not consulted).
int32_t Variable_FindCodeId(const char* name);
// Builtin index; else for scopes 1 and 4 the instance-variable (script) id; else -1.
int32_t Variable_FindIdByScope(const char* name, int32_t scope);
// Name text of an id; "<unknown built-in variable>" or "<unknown variable>"
// when it has none.
const char* Variable_GetName(int32_t id);

// The game header's bytecode version: 14 or lower makes Variable_GetName read
// the compiled variable list. Set by the game-header reader; 17 until then.
void Variable_SetBytecodeVersion(int32_t version);
// The global name count of the last reset (the saved-game check uses it).
int32_t Variable_GetGlobalNameCount();
// Names handed out (highest script index + 1) and the global-name list's size.
int32_t Variable_GetNameCount();
int32_t Variable_GetGlobalNameListCount();

// Load-time fix-up, first pass (before the chunks): resets the ids and gives
// the first global-name-count entries of the list (pointers, null-terminated)
// consecutive ids in order. A count or capacity of 0 or less keeps the current
// one; the global name count is taken only while the global object does not
// exist yet.
void Variable_AssignCodeIds(VariableRef* const* refs, int32_t linkGlobalNameCount, int32_t linkNameCapacity,
                            bool globalObjectExists);
// Later passes (after the chunks): the variable pass over refs (up to count
// entries or the null pointer), the function pass over funcs, then the script pass
// (when given); prints the timing line with the script count.
using CodeReferencePass = void (*)();
void Variable_PatchCodeReferences(VariableRef* const* refs, int32_t refCount, FunctionRef* const* funcs, int32_t funcCount,
                                  int32_t linkNameCapacity, int32_t scriptCount, CodeReferencePass scriptPass);

// ---- Callable and asset names ----------------------------------------------

// Name lookups of areas that land later (the script table and the native
// extensions): -1 until they install their finder.
using NameIndexFinder = int32_t (*)(const char* name);
extern NameIndexFinder g_ScriptIndexFinder;
extern NameIndexFinder g_ExtensionFunctionFinder;
// Asset lookup by name: the index and, in *type, the asset type; -1 when none.
using AssetFinder = int32_t (*)(const char* name, int32_t* type);
extern AssetFinder g_AssetFinder;

// Script over extension function over builtin; false and -1 when none.
bool Function_Find(const char* name, int32_t* out);
// A ref {0x01000000 | asset type, index} of the named asset; false and -1.0 when none.
bool Asset_GetRefByName(const char* name, RValue* out);
