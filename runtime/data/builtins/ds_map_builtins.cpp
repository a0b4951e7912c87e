// The ds_map builtin family. Every builtin holds "DsMutex" while it works:
// event maps are published from other threads.
#include <cstring>

#include "runtime/data/buffer_table.h"
#include "runtime/data/builtins/builtin_support.h"
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_map_secure.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"

namespace {

// Null means the argument did not resolve to a map, and the builtins here return on it at once.
// Pass `index` when the table index is needed as well as the map, for a message or for a second
// lookup.
CDS_Map* Map(RValue* args, int i = 0, int32_t* index = nullptr) {
  return DS_ResolveArg(args, i, g_DsMaps, kRefTagDsMap, index);
}

void SetMapRef(RValue& result, int32_t index) { DS_SetRef(&result, kRefTagDsMap, index); }

// A value naming a nested structure: its low kind bits with the mark.
RValue Marked(const RValue* value, uint32_t mark) {
  RValue v = *value;
  // Clears the top four bits before the mark goes in, so a value that was already marked cannot
  // end up carrying two marks. A kind word of 0x40000005 is cut to 0x00000005 first. The work is
  // done on a local copy, so the script's own argument is not marked.
  v.kind = (v.kind & 0x0FFFFFFFu) | mark;
  return v;
}

DATA_BUILTIN(F_DsMapCreate) {
  if (!Builtin_CheckArgc(argc, 0, 1)) return;
  DsLock lock;
  const int32_t buckets = argc > 0 ? QkGetInt32(args, 0) : kDsMapDefaultBuckets;
  const int32_t index = g_DsMaps.Reserve();
  // A negative index means no slot could be had. No map has been allocated yet, so there is
  // nothing to release, and the result is left as it was passed in.
  if (index < 0) return;
  // The slot is filled under the same lock as the Reserve call. Letting go of the lock in between
  // would let another thread reserve a slot before this one is taken.
  g_DsMaps.slots[index] = new CDS_Map(buckets);
  SetMapRef(result, index);
}

DATA_BUILTIN(F_DsMapDestroy) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  // Range only: a destroyed map is a warning, not an error.
  const int32_t index = QkGetRef(args, 0, kRefTagDsMap, g_DsMaps.count, nullptr, false, false);
  // Guards the lookup below. An index outside the table ends the call here, while a free slot
  // inside the range goes on to the warning.
  if (index < 0 || index >= g_DsMaps.count) return;
  if (g_DsMaps.Get(index) == nullptr) {
    Code_Warning("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", index);
    return;
  }
  DS_DestroyMap(index);
}

DATA_BUILTIN(F_DsMapClear) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  if (CDS_Map* m = Map(args)) m->Clear();
}

DATA_BUILTIN(F_DsMapCopy) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  CDS_Map* destination = Map(args);
  // Argument 0 is the destination and argument 1 the source. Both must resolve before CopyFrom
  // runs, so a bad source leaves the destination's contents alone.
  if (destination == nullptr) return;
  if (CDS_Map* source = Map(args, 1)) destination->CopyFrom(source);
}

DATA_BUILTIN(F_DsMapSize) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  if (CDS_Map* m = Map(args)) Builtin_SetReal(result, m->Size());
}

DATA_BUILTIN(F_DsMapEmpty) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  if (CDS_Map* m = Map(args)) Builtin_SetReal(result, m->Empty() ? 1 : 0);
}

// The map of ds_map_add and its kin, raising also the add's own message.
CDS_Map* MapToAddTo(RValue* args) {
  // Starts at -1 so that the message below has a defined number to print even if resolving fails
  // before an index is known.
  int32_t index = -1;
  CDS_Map* m = Map(args, 0, &index);
  if (m == nullptr) Code_Error("Data structure with index %d, does not exist", index);
  return m;
}

DATA_BUILTIN(F_DsMapAdd) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  // The 0 is stored before the map is resolved, so a missing map and a refused add both read as 0.
  // Add refuses a key that is already present and keeps the old pair.
  Builtin_SetReal(result, 0);
  if (CDS_Map* m = MapToAddTo(args)) Builtin_SetReal(result, m->Add(&args[1], &args[2]) ? 1 : 0);
}

DATA_BUILTIN(F_DsMapSet) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  // The last argument of Set is where it can hand a value back. Null asks for none; F_DsMapSetPost
  // passes the result there instead.
  if (CDS_Map* m = Map(args)) m->Set(&args[1], &args[2], nullptr);
}

DATA_BUILTIN(F_DsMapSetPre) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  // The result is the value being stored, taken from the argument and not from the map. It is
  // written only once the map has resolved.
  Builtin_SetCopy(result, &args[2]);
  m->Set(&args[1], &args[2], nullptr);
}

DATA_BUILTIN(F_DsMapSetPost) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  m->Set(&args[1], &args[2], &result);
  // Clears the top eight bits of the kind word, which include the four that Marked replaces. A
  // kind of 0x80000005 comes out as 0x00000005, so the script receives a plain value and not one
  // that still claims to belong to a container.
  result.kind &= 0x00FFFFFFu;
}

// ds_map_add_list and ds_map_add_map: the nested structure must be live.
template <bool NestedMap>
DATA_BUILTIN(F_DsMapAddNested) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  Builtin_SetReal(result, 0);
  CDS_Map* m = MapToAddTo(args);
  if (m == nullptr) return;
  // The nested handle is checked before anything is stored, because the mark makes the map the
  // owner of that structure. The result is still 0 when the check fails.
  const bool live = NestedMap ? Map(args, 2) != nullptr : DS_ResolveArg(args, 2, g_DsLists, kRefTagDsList) != nullptr;
  if (!live) return;
  // Only the stored copy carries the mark. The mark is what ds_map_is_map and ds_map_is_list test
  // later, and what makes the nested structure go when its container is cleared.
  const RValue v = Marked(&args[2], NestedMap ? kDsMarkMap : kDsMarkList);
  Builtin_SetReal(result, m->Add(&args[1], &v) ? 1 : 0);
}

DATA_BUILTIN(F_DsMapReplace) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  Builtin_SetReal(result, 0);
  if (CDS_Map* m = Map(args)) Builtin_SetReal(result, m->Replace(&args[1], &args[2]) ? 1 : 0);
}

DATA_BUILTIN(F_DsMapReplaceList) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  Builtin_SetReal(result, 0);
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  // The list is looked up here by its plain integer index, and a miss raises this builtin's own
  // message. The old value under the key is untouched in that case.
  if (g_DsLists.Get(QkGetInt32(args, 2)) == nullptr) {
    Code_Error("Invalid list index for value");
    return;
  }
  const RValue v = Marked(&args[2], kDsMarkList);
  Builtin_SetReal(result, m->Replace(&args[1], &v) ? 1 : 0);
}

DATA_BUILTIN(F_DsMapReplaceMap) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  DsLock lock;
  Builtin_SetReal(result, 0);
  int32_t index = -1;
  CDS_Map* m = Map(args, 0, &index);
  if (m == nullptr) return;
  const int32_t nested = QkGetInt32(args, 2);
  // A map marked as nested in itself would be its own container, and clearing it would lead back
  // to the same map. Both sides are table indices here, which is why Map also has to return the
  // index.
  if (nested == index) {
    Code_Error("Unable to use same map for replace");
    return;
  }
  if (g_DsMaps.Get(nested) == nullptr) {
    Code_Error("Invalid map index for value");
    return;
  }
  const RValue v = Marked(&args[2], kDsMarkMap);
  Builtin_SetReal(result, m->Replace(&args[1], &v) ? 1 : 0);
}

DATA_BUILTIN(F_DsMapDelete) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  if (CDS_Map* m = Map(args)) m->Delete(&args[1]);
}

DATA_BUILTIN(F_DsMapExists) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  if (CDS_Map* m = Map(args)) Builtin_SetReal(result, m->Exists(&args[1]) ? 1 : 0);
}

// Appends the keys or the values after a given array's elements, or into a new one.
template <bool Keys>
DATA_BUILTIN(F_DsMapToArray) {
  if (!Builtin_CheckArgc(argc, 1, 2)) return;
  DsLock lock;
  RValue_Free(&result);
  // The result starts as undefined for two reasons: a missing map then returns undefined, and the
  // kind test at the end can tell whether the walk wrote any element.
  RValue_SetUndefined(&result);
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  if (argc > 1 && RValue_Kind(&args[1]) != VALUE_ARRAY) {
    Code_Error("expected array got %s\n", RValue_GetKindName(&args[1]));
    return;
  }
  // An argument of array kind whose array pointer is null has no elements to keep, so it falls
  // through to the path that builds a new array.
  if (argc > 1 && args[1].arr != nullptr) {
    RValue_Assign(&result, &args[1]);
    // Writing starts just past the existing elements. With an array of length 3 and a map of two
    // pairs, the new elements land at 3 and 4.
    int32_t at = args[1].arr->length;
    m->ForEach([&](const DsMapNode* n) { ArrayRef_SetElement(&result, Keys ? &n->key : &n->value, self, at++); });
    return;
  }
  int32_t at = 0;
  // The first write turns the undefined result into an array. With no pairs there is no write,
  // which the test below makes up for.
  m->ForEach([&](const DsMapNode* n) { RValue_SetIndexed(&result, Keys ? &n->key : &n->value, self, at++); });
  if (RValue_Kind(&result) != VALUE_ARRAY) {
    // An empty map gives an empty array.
    result.arr = ArrayRef_Create();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
  }
}

DATA_BUILTIN(F_DsMapFindValue) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  // The value is copied out while the lock is held, because the node may change or go once another
  // thread gets in. An absent key leaves the result as it was passed in.
  if (const DsMapNode* n = m->Find(&args[1])) Builtin_SetCopy(result, &n->value);
}

// Tests the mark on the stored value, not whether the number happens to be a live index. A 5
// stored without a mark gives false even if map 5 exists. An absent key writes no result.
template <uint32_t Mark>
DATA_BUILTIN(F_DsMapIsMarked) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  if (const DsMapNode* n = m->Find(&args[1])) Builtin_SetBool(result, (n->value.kind & Mark) != 0);
}

// One body serves both directions, chosen at compile time. The step starts from the key given in
// argument 1, and when the map has no key to offer the result is left alone.
template <bool Next>
DATA_BUILTIN(F_DsMapFindStep) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  if (const RValue* key = Next ? m->FindNext(&args[1]) : m->FindPrevious(&args[1])) Builtin_SetCopy(result, key);
}

template <bool First>
DATA_BUILTIN(F_DsMapFindEnd) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  if (const RValue* key = First ? m->FindFirst() : m->FindLast()) Builtin_SetCopy(result, key);
}

DATA_BUILTIN(F_DsMapWrite) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  char* text = nullptr;
  m->WriteToString(&text);
  // The text made by WriteToString passes into the result, so it must not be freed here.
  Builtin_SetStringTaking(result, text);
}

DATA_BUILTIN(F_DsMapRead) {
  if (!Builtin_CheckArgc(argc, 2, 3)) return;
  DsLock lock;
  CDS_Map* m = Map(args);
  if (m == nullptr) return;
  if (argc > 2) QkGetReal(args, 2);  // accepted, without effect
  m->ReadFromString(QkGetString(args, 1));
}

DATA_BUILTIN(F_DsMapSecureSave) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  Builtin_SetReal(result, 0);
  int32_t index = -1;
  if (Map(args, 0, &index) == nullptr) return;
  char* text = DS_MapSecureText(index);
  // Null text means there is nothing to save, and no file is written. The length leaves out the
  // terminating zero, so the file holds just the characters.
  if (text != nullptr) LoadSave_WriteSaveFile(QkGetString(args, 1), text, std::strlen(text));
  MemoryManager::Free(text);
}

DATA_BUILTIN(F_DsMapSecureLoad) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  // Index -1 is stored first, so a save file that cannot be read returns a map reference that
  // names no map.
  SetMapRef(result, -1);
  size_t length = 0;
  char* bytes = LoadSave_ReadSaveFile(QkGetString(args, 0), &length);
  if (bytes == nullptr) return;
  SetMapRef(result, DS_MapFromSecureText(bytes, int64_t(length)));
  // The file's bytes still belong to this function after the map has been made from them, so they
  // are released here.
  MemoryManager::Free(bytes);
}

DATA_BUILTIN(F_DsMapSecureLoadBuffer) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  SetMapRef(result, -1);
  const int32_t index = QkGetRef(args, 0, kRefTagBuffer, Buffer_Capacity(), nullptr, false, false);
  IBuffer* b = Buffer_Get(index);
  if (b == nullptr) {
    Code_Error("Illegal Buffer Index %d", index);
    return;
  }
  // The buffer's size in bytes from its position: a wrap buffer reads on past
  // its end from the start, the others stop at the end.
  const int32_t length = int32_t(b->size);
  // One byte more than the buffer's size is requested, so an empty buffer still asks for a block
  // of one byte.
  auto* bytes = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
  if (bytes == nullptr) return;
  // Only the n bytes really read are passed on. For a buffer of 100 bytes at position 40, one that
  // stops at its end gives 60, and a wrap buffer gives the full 100.
  const int32_t n = b->ReadBytes(bytes, length, 1);
  SetMapRef(result, DS_MapFromSecureText(bytes, n));
  MemoryManager::Free(bytes);
}

DATA_BUILTIN(F_DsMapSecureSaveBuffer) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  DsLock lock;
  int32_t index = -1;
  if (Map(args, 0, &index) == nullptr) return;
  // The buffer is read before the text is made, and the text is held across
  // the write (a missing buffer raises): neither leaves the text behind.
  const int32_t buffer = QkGetInt32(args, 1);
  RValueTemp value;
  Builtin_SetStringTaking(value.v, DS_MapSecureText(index));
  Builtin_SetReal(result, Buffer_WriteValue(buffer, BUFFER_TEXT, &value.v));
}

// The number in a row is not the limit a function applies: ds_map_create lists 0 and ds_map_read
// lists 2, yet each accepts one argument more. The Builtin_CheckArgc call in the body sets the
// real range, so change both together.
const BuiltinFunction kRows[] = {
    {"ds_map_create", F_DsMapCreate, 0},
    {"ds_map_destroy", F_DsMapDestroy, 1},
    {"ds_map_clear", F_DsMapClear, 1},
    {"ds_map_copy", F_DsMapCopy, 2},
    {"ds_map_size", F_DsMapSize, 1},
    {"ds_map_empty", F_DsMapEmpty, 1},
    {"ds_map_add", F_DsMapAdd, 3},
    {"ds_map_set", F_DsMapSet, 3},
    {"ds_map_set_pre", F_DsMapSetPre, 3},
    {"ds_map_set_post", F_DsMapSetPost, 3},
    {"ds_map_add_list", F_DsMapAddNested<false>, 3},
    {"ds_map_add_map", F_DsMapAddNested<true>, 3},
    {"ds_map_replace", F_DsMapReplace, 3},
    {"ds_map_replace_list", F_DsMapReplaceList, 3},
    {"ds_map_replace_map", F_DsMapReplaceMap, 3},
    {"ds_map_delete", F_DsMapDelete, 2},
    {"ds_map_exists", F_DsMapExists, 2},
    {"ds_map_keys_to_array", F_DsMapToArray<true>, -1},
    {"ds_map_values_to_array", F_DsMapToArray<false>, -1},
    {"ds_map_find_value", F_DsMapFindValue, 2},
    {"ds_map_is_map", F_DsMapIsMarked<kDsMarkMap>, 2},
    {"ds_map_is_list", F_DsMapIsMarked<kDsMarkList>, 2},
    {"ds_map_find_previous", F_DsMapFindStep<false>, 2},
    {"ds_map_find_next", F_DsMapFindStep<true>, 2},
    {"ds_map_find_first", F_DsMapFindEnd<true>, 1},
    {"ds_map_find_last", F_DsMapFindEnd<false>, 1},
    {"ds_map_write", F_DsMapWrite, 1},
    {"ds_map_read", F_DsMapRead, 2},
    {"ds_map_secure_save", F_DsMapSecureSave, 2},
    {"ds_map_secure_load", F_DsMapSecureLoad, 1},
    {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
    {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
};

}  // namespace

// The row count is taken from the array itself, so a new builtin needs only its row.
void DS_RegisterMapBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }
