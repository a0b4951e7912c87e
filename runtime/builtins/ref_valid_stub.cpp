/*
 * Turns down negative indexes before any lookup, then lets the tag choose the table to ask; a tag
 * that matches no test counts as valid.
 */
#include "runtime/builtins/ref_valid_stub.h"

#include "runtime/builtins/asset_name_stub.h"
#include "runtime/builtins/ds_map_stub.h"
#include "runtime/script/arguments.h"
#include "runtime/value/instance.h"

bool Ref_IsValid(int32_t tag, int32_t index) {
  if (index < 0) return false;
  if (tag == RefType_FindTag("ds_map")) return DsMap_Exists(index);
  if (tag == RefType_FindTag("ds_list")) return DsList_Exists(index);
  if (tag == kRefTagInstance) return CInstance_Find(index) != nullptr;
  // The low 24 bits carry the asset kind.
  if ((uint32_t(tag) & 0xFF000000u) == 0x01000000u) return Asset_GetName(index, tag & 0xFFFFFF) != nullptr;
  return true;
}
