#include "runtime/sprite/builtins/sprite_texture_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/sprite/builtins/sprite_query_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/array_ref.h"

#define BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int, RValue* args)

namespace {

// The device textures a bitmap sprite's frames lie on, -1 for a frame without one.
template <typename Visit>
void ForEachFrameTexture(const CSprite& s, Visit visit) {
  for (const TPageEntry* e : s.frameEntries) visit(e != nullptr ? int32_t(e->texture) : -1);
}

// Uploads a page from its kept image data. False when there was nothing of
// its own to upload; else *group is the page's texture group (-1 none).
bool Prefetch(int32_t id, int32_t* group) {
  if (id < 0) return false;
  GR_Texture_Get(id, true, true, false, false);
  TexturePage* page = GR_Texture_Lookup(id);
  if (page == nullptr || page->texture == nullptr || page->borrowed != 0) return false;
  page->texture->EnsureUploaded(0);
  *group = page->group;
  return true;
}

// Releases a page's device texture; its image data stays for a later upload.
void Flush(int32_t id) {
  TexturePage* page = id >= 0 ? GR_Texture_Lookup(id) : nullptr;
  if (page != nullptr && page->texture != nullptr && page->borrowed == 0) page->texture->ReleaseDevice();
}

// What the per-sprite step did: went on with the next one, or ended the call.
enum class Step { kNext, kStop };

// One sprite of prefetch or flush: the checks both share, then `page` on each
// device texture of a bitmap sprite's frames or of a skeleton sprite's atlas,
// and `done` once after a bitmap sprite's frames. `prefix` names the builtin in
// its messages; `result` becomes 0 where a bitmap sprite was done (the single
// forms). A skeleton sprite ends the call of the array forms and answers -1.
template <typename Page, typename Done>
Step ForSprite(const char* prefix, int32_t index, RValue* result, Page page, Done done) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    g_Console->Output("%s: Sprite id %d not found\n", prefix, index);
    if (result != nullptr) Result_SetReal(*result, 0);
    return Step::kNext;
  }
  if (s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG) {
    g_Console->Output("%s: not supported for vector sprites (sprite id %d)\n", prefix, index);
    return Step::kStop;
  }
  if (s->kind == SPRITE_KIND_SKELETON) {
    if (s->skeleton == nullptr) {
      g_Console->Output("%s: spine sprite does not have skeleton (sprite id %d)\n", prefix, index);
      return Step::kStop;
    }
    const int32_t pages = SkeletonSprite_AtlasPageCount(s->skeleton);
    for (int32_t i = 0; i < pages; ++i) {
      const int32_t id = SkeletonSprite_AtlasPageTexture(s->skeleton, i);
      if (id == -1)
        g_Console->Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", prefix, index);
      else
        page(id, true);
    }
    return Step::kStop;
  }
  ForEachFrameTexture(*s, [&](int32_t id) { page(id, false); });
  done();
  if (result != nullptr) Result_SetReal(*result, 0);
  return Step::kNext;
}

Step PrefetchSprite(const char* prefix, int32_t index, RValue* result) {
  // The group of the last frame page uploaded learns its new status; each
  // atlas page's group learns it at once.
  int32_t group = -1;
  return ForSprite(
      prefix, index, result,
      [&](int32_t id, bool atlas) {
        int32_t pageGroup = -1;
        if (!Prefetch(id, &pageGroup)) return;
        if (atlas)
          TextureGroup_UpdateStatus(pageGroup);
        else
          group = pageGroup;
      },
      [&] {
        if (group >= 0) TextureGroup_UpdateStatus(group);
      });
}

Step FlushSprite(const char* prefix, int32_t index, RValue* result) {
  return ForSprite(prefix, index, result, [](int32_t id, bool) { Flush(id); }, [] {});
}

BUILTIN(F_SpritePrefetch) {
  Result_SetReal(result, -1);
  PrefetchSprite("sprite_prefetch", SpriteArg_Checked(args), &result);
}

BUILTIN(F_SpriteFlush) {
  Result_SetReal(result, -1);
  const int32_t index = SpriteArg_Checked(args);
  // Queued triangles must not refer to a texture about to be released.
  if (Sprite_Exists(index)) Graphics::Flush();
  FlushSprite("sprite_flush", index, &result);
}

// The array forms: the whole array is walked unless a vector or skeleton
// sprite ends the call; only a walk to the end answers 0.
void ForEachOfArray(RValue& result, const RValue* args, const char* prefix, bool flush,
                    Step (*step)(const char*, int32_t, RValue*)) {
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) != VALUE_ARRAY) {
    g_Console->Output("%s: parameter should be array of sprite indices\n", prefix);
    return;
  }
  const ArrayRef* array = args[0].arr;
  if (array == nullptr || (array->length > 0 && array->items == nullptr)) {
    g_Console->Output("%s: array parameter invalid\n", prefix);
    return;
  }
  if (flush) Graphics::Flush();
  for (int32_t i = 0; i < array->length; ++i) {
    if (step(prefix, SpriteArg_Checked(&array->items[i]), nullptr) == Step::kStop) return;
  }
  Result_SetReal(result, 0);
}

BUILTIN(F_SpritePrefetchMulti) { ForEachOfArray(result, args, "sprite_prefetch_multi", false, PrefetchSprite); }
BUILTIN(F_SpriteFlushMulti) { ForEachOfArray(result, args, "sprite_flush_multi", true, FlushSprite); }

const BuiltinRow kRows[] = {
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
};

}  // namespace

BuiltinGroup Sprite_TextureBuiltins() { return BuiltinGroup_Of(kRows); }
