// Whether a reference names something that exists. Stub until the core builtins
// land: ds_maps and ds_lists by their tables, instances by id, assets by name;
// other kinds of reference are taken as valid when their index is not negative.
#pragma once

#include <cstdint>

bool Ref_IsValid(int32_t tag, int32_t index);
