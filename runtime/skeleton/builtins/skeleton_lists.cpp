/*
 * Appends strings, or the indices of newly made maps, to a list that must not be null.
 */
#include "runtime/skeleton/builtins/skeleton_lists.h"

#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_list.h"
#include "runtime/value/string_helpers.h"

void SkeletonLists_AddNames(CDS_List* list, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    RValue v;
    RValue_SetString(&v, name.c_str());
    list->Add(&v);
    RValue_Free(&v);
  }
}

void SkeletonLists_AddSlotMap(CDS_List* list, const std::string& slot, const std::string& bone,
                              const std::string& attachment) {
  // The 3 counts the key, number and text triples that follow, and must change with them.
  const int32_t map = CreateDsMap(3, "name", 0.0, slot.c_str(), "bone", 0.0, bone.c_str(), "attachment", 0.0,
                                  attachment.c_str());
  RValue v;
  RValue_SetReal(&v, map);
  list->Add(&v);
}
