// The global variables' section of a saved game: the global name count, the
// global-variable flag bytes, and every variable the global object holds.
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/gc.h"
#include "runtime/value/variable_ids.h"

namespace {

// Every used entry of an object's map, in map order, set or not.
template <typename Fn>
void ForEachUsedEntry(const QkObjectBase* object, Fn fn) {
  const VariableMap* map = object != nullptr ? object->m_variables : nullptr;
  if (map == nullptr) return;
  for (int32_t i = 0; i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash != 0 && e.slot != nullptr) fn(e.id, e.slot);
  }
}

int32_t CountUsed(const QkObjectBase* object) {
  int32_t n = 0;
  ForEachUsedEntry(object, [&](int32_t, const RValue*) { ++n; });
  return n;
}

}  // namespace

int32_t SavedGlobals_CurrentCount() { return CountUsed(g_GlobalObject); }

void SavedVariables_Write(const QkObjectBase* object, SaveWriter& out) {
  out.S32(CountUsed(object));
  ForEachUsedEntry(object, [&](int32_t id, const RValue* value) {
    out.S32(id);
    RValue_WriteToBuffer(value, out);
  });
}

bool SavedVariables_Read(SaveReader& in, std::vector<SavedVariable>* out, int32_t* count) {
  const int32_t n = in.S32();
  if (count != nullptr) *count = n;
  if (!in.Count(n, 8, "variable")) return false;
  out->reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    SavedVariable v;
    v.id = in.S32();
    if (!SavedValue_Read(in, &v.value)) return false;
    // Every other id gets its slot, also one this run has no name for yet.
    if (VariableMap_Hash(v.id) == 0) return in.Fail("impossible variable id " + std::to_string(v.id));
    out->push_back(std::move(v));
  }
  return in.ok();
}

void Variable_SaveGlobals(SaveWriter& out) {
  out.S32(Variable_GetGlobalNameCount());
  int32_t count = 0;
  const uint8_t* flags = Variable_GlobalFlagBytes(&count);
  out.S32(count);
  for (int32_t i = 0; i < count; ++i) out.S32(flags[i] != 0 ? 1 : 0);
  // An unset global goes too, so that a load makes it unset again.
  out.S32(CountUsed(g_GlobalObject));
  ForEachUsedEntry(g_GlobalObject, [&](int32_t id, const RValue* value) {
    out.S32(id);
    RValue_WriteToBuffer(value, out);
  });
}

bool SavedGlobals_Read(SaveReader& in, SavedGlobals* out) {
  out->nameCount = in.S32();
  if (in.ok() && out->nameCount != Variable_GetGlobalNameCount()) return in.Fail("Save game format has changed");
  const int32_t n = in.S32();
  if (!in.Count(n, 4, "global flag")) return false;
  out->flags.resize(size_t(n));
  // Each flag by the script truth rule: above one half is true.
  for (uint8_t& flag : out->flags) flag = in.S32() > 0 ? 1 : 0;
  return SavedVariables_Read(in, &out->variables, &out->variableCount);
}

void Variable_LoadGlobals(const SavedGlobals& globals) {
  Variable_SetGlobalFlagBytes(globals.flags.data(), int32_t(globals.flags.size()));
  if (g_GlobalObject == nullptr) return;
  GCOwnerScope owner(g_GlobalObject);
  for (const SavedVariable& v : globals.variables) {
    // The snapshot holds only the kind of an object: the running one stays.
    if (!SavedValue_Restores(v.value)) continue;
    // The engine's own members ("@@ObjectContainer@@", the collector's roots)
    // are no game variable: a snapshot whose bytes give one a value would let
    // the collector free everything the engine holds.
    const char* name = Variable_GetName(v.id);
    if (name != nullptr && name[0] == '@' && name[1] == '@') continue;
    RValue value;
    RValue_SetUndefined(&value);
    SavedValue_ToRValue(v.value, &value);
    Variable_SetGlobal(v.id, kArrayIndexWhole, &value);
    RValue_Free(&value);
  }
}
