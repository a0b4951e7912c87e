// What the information builtins tell scripts about where an image lies on its
// texture: the texture handle value and the UV array of a page entry.
#pragma once

#include <cstdint>

struct RValue;
struct TPageEntry;

// The entry's place on its texture: left, top, right, bottom as fractions of
// the texture's allocated size, then the x and y offsets and the cropped size
// over the original size. False (the array untouched) when the entry or its
// texture record is missing.
bool TPageEntry_GetUvs(const TPageEntry* entry, float uvs[8]);
// result = a new array of the first `count` UVs of the entry, the defaults
// [0, 0, 1, 1, 0, 0, 1, 1] when it has none. With `doubleRatios` the two
// cropped-size ratios are divided in double precision (texture_get_uvs).
void Result_SetUvs(RValue& result, const TPageEntry* entry, int32_t count, bool doubleRatios = false);
// A texture handle: a page entry, or a bare texture id, as a pointer value.
void Result_SetTexture(RValue& result, const void* entry);
void Result_SetTextureId(RValue& result, int32_t id);
