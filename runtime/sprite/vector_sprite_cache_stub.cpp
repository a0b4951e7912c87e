/*
 * Holds the limit, usage counters and settings as plain globals; s_used is never raised, so used
 * and most-used both read 0 whatever limit is set.
 */
#include "runtime/sprite/vector_sprite_cache_stub.h"

VectorSpriteSettings g_VectorSpriteSettings;

namespace {
int32_t s_limit = kVectorSpriteCacheDefaultLimit;
int32_t s_used = 0;
int32_t s_maxUsed = 0;
}  // namespace

void VectorSpriteCache_SetLimit(int32_t bytes) {
  if (bytes != s_limit) s_maxUsed = s_used;
  // No entries are ever held, so a lower limit has nothing to evict.
  s_limit = bytes < 0 ? 0 : bytes;
}

int32_t VectorSpriteCache_GetLimit() { return s_limit; }
int32_t VectorSpriteCache_GetUsed() { return s_used; }
int32_t VectorSpriteCache_GetMaxUsed() { return s_maxUsed; }
int64_t VectorSpriteCache_GetOldestEntryAge() { return -1; }

void VectorSpriteCache_Reset() {
  // Assigning a fresh struct restores the defaults given by the header's member initialisers.
  g_VectorSpriteSettings = VectorSpriteSettings{};
  s_limit = kVectorSpriteCacheDefaultLimit;
  s_used = s_maxUsed = 0;
}
