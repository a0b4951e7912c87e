// Texture handles as scripts hold them: a texture id, or the address of a page
// entry the engine handed out (sprite, font and tile-set textures). 0, -1 and
// any value below the texture count are ids; anything else is taken as an entry
// only when it is one the engine still owns, so no number a script makes up is
// ever read as an address.
#pragma once

#include <cstddef>
#include <cstdint>

struct TPageEntry;

// The entries of the game data's TPAG chunk (kept until TextureHandle_ForgetData).
void TextureHandle_AddDataEntry(const TPageEntry* entry);
void TextureHandle_ForgetData();
// The data entries in the order they were added (sorted once a handle was looked up).
size_t TextureHandle_DataEntryCount();
const TPageEntry* TextureHandle_DataEntry(size_t index);
// Entries made at run time: `count` consecutive records from `first`, known
// until forgotten by the same first address.
void TextureHandle_TrackEntries(const TPageEntry* first, size_t count);
void TextureHandle_ForgetEntries(const TPageEntry* first);

// The page entry a handle names; null for ids and for values the engine did not
// hand out (or whose owner is gone).
const TPageEntry* TextureHandle_Entry(intptr_t value);
// The texture id a handle names: an id as it is, an entry's texture, else -1.
int32_t TextureHandle_Id(intptr_t value);
