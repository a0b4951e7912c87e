// Filling ds_lists for the skeleton builtins: names as strings, slot records
// as new ds_maps {"name", "bone", "attachment"} whose indices go in as numbers.
#pragma once

#include <string>
#include <vector>

class CDS_List;

void SkeletonLists_AddNames(CDS_List* list, const std::vector<std::string>& names);
void SkeletonLists_AddSlotMap(CDS_List* list, const std::string& slot, const std::string& bone,
                              const std::string& attachment);
