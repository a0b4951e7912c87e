// Asset tags: interned tag strings and, per asset (keyed type << 24 | index),
// its list of tags. Filled from the game data's TAGS chunk and changed by the
// tag builtins. Tags compare by identity once interned. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

struct TagList {
  int32_t count;
  const char* const* tags;  // interned
};

// Empties both maps (start-up, before each load).
void TagManager_Reset();
// Reads the TAGS chunk: version 1 (else "unknown TAGS_VERSION:%d expected:%d\n"
// and nothing more), the tag names, then each asset entry's tags. Offsets are
// file offsets into the block of blockSize bytes; anything outside it is skipped.
bool TAGS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);

// Replaces each string by its interned pointer, dropping unknown and empty ones
// (with create, unknown non-empty strings are added); the kept count.
int32_t TagManager_InternTags(const char** tags, int32_t count, bool create);
// Indices of the assets of `type` (-1: any) carrying any of the tags; scripts
// are given by the index asset lookup finds for their name. Memory-manager
// block (null when none), freed by the caller.
int32_t* TagManager_GetAssetIds(const char** tags, int32_t count, int32_t type, int32_t* outCount);
// Names of the assets carrying any of the tags (assets without a name are left
// out); memory-manager block of pointers, freed by the caller.
const char** TagManager_GetAssets(const char** tags, int32_t count, int32_t* outCount);
// The asset's tags, or null when it never had any.
const TagList* TagManager_GetAssetTags(int32_t index, int32_t type);
bool TagManager_AssetHasTags(int32_t index, int32_t type, const char** tags, int32_t count, bool all);
bool TagManager_AddAssetTags(int32_t index, int32_t type, const char** tags, int32_t count);
bool TagManager_ClearAssetTags(int32_t index, int32_t type);
bool TagManager_RemoveAssetTags(int32_t index, int32_t type, const char** tags, int32_t count);
