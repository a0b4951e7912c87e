// Texture pages and texture groups from scripts: readiness, prefetching and
// flushing, what a group holds, loading and unloading dynamic groups, the
// loading mode and a console trace of pages as they go on and off the GPU.
#include "runtime/gfx/builtins/texture_builtins.h"

#include <span>

#include "runtime/world/builtins/asset_builtins.h"
#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"

// Starts at 0, so TracePage stays quiet until texture_debug_messages stores another level; the
// number is kept as given, without clamping.
int32_t g_TextureDebugLevel = 0;

namespace {

// Two flag bits in one value, 0x40000000 and 0x80. texturegroup_set_mode sets both but does not
// clear both.
constexpr uint32_t kOverlayTextureWindow = 0x40000080;

// The texture id an argument names: an id, or the texture of a page entry the
// engine handed out (never an address a script made up); -1 for neither.
int32_t TextureArg(const RValue* args, int index) { return TextureHandle_Id(QkGetPtrOrInt(args, index)); }

// The record of a texture that is present (known and not borrowed), or null.
TexturePage* PresentPage(int32_t id) {
  TexturePage* page = GR_Texture_Lookup(id);
  return page != nullptr && page->borrowed == 0 ? page : nullptr;
}

// Ready needs three things: a record that is not borrowed, a texture object on it and a GL texture
// behind that object. A page that is known but not uploaded gives false.
bool PageReady(int32_t id) {
  const TexturePage* page = PresentPage(id);
  return page != nullptr && page->texture != nullptr && page->texture->HasGLTexture();
}

void PrefetchPage(int32_t id) {
  // The order matters: the request comes before the lookup, so a texture object it brings in is
  // the one uploaded, and the group's status is refreshed last, after the upload was tried.
  GR_Texture_Get(id, true, true, false, false);
  TexturePage* page = PresentPage(id);
  if (page != nullptr && page->texture != nullptr) page->texture->EnsureUploaded(0);
  if (page != nullptr) TextureGroup_UpdateStatus(page->group);
}

// Nothing here removes the page record, so a later prefetch can find it again. Unlike
// PrefetchPage, this does not refresh the group's status.
void FlushPage(int32_t id) {
  TexturePage* page = PresentPage(id);
  if (page != nullptr && page->texture != nullptr) page->texture->ReleaseDevice();
}

// The group an argument names, or null (after "<builtin>(): Texture group %s
// not found" on the console when a message is given).
TextureGroup* GroupArg(const RValue* args, int index, int32_t* groupIndex, const char* notFound) {
  // The index is written before the group is checked, so callers should use it only when the
  // returned pointer is not null.
  const char* name = QkGetString(args, index);
  *groupIndex = TextureGroup_FindByName(name);
  TextureGroup* group = TextureGroup_Get(*groupIndex);
  if (group == nullptr && notFound != nullptr) g_Console->Output(notFound, name);
  return group;
}

// The page ids of a group.
std::span<const int32_t> PagesOf(const TextureGroup* group) {
  // A null page array gives an empty span whatever pageCount says, so loops over it do not run.
  return {group->pages, size_t(group->pages != nullptr ? group->pageCount : 0)};
}

void F_TextureIsReady(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The 0 is set first, so an unknown group and the first page that is not ready can both just
  // return.
  Result_SetReal(result, 0);
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    int32_t index = -1;
    const TextureGroup* group = GroupArg(args, 0, &index, "texture_is_ready(): Texture group %s not found\n");
    if (group == nullptr) return;
    for (int32_t id : PagesOf(group)) {
      if (!PageReady(id)) return;
    }
    // Reached when no page failed the test, which includes a group with no pages: it counts as
    // ready.
    Result_SetReal(result, 1);
    return;
  }
  Result_SetReal(result, PageReady(TextureArg(args, 0)) ? 1 : 0);
}

void F_TexturePrefetch(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The result stays -1 on success too, so a script cannot tell from it whether the page or group
  // was found.
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    int32_t index = -1;
    const TextureGroup* group = GroupArg(args, 0, &index, "texture_prefetch(): Texture group %s not found\n");
    if (group == nullptr) return;
    for (int32_t id : PagesOf(group)) PrefetchPage(id);
    // PrefetchPage refreshes the group named by each page's record; this refreshes the group asked
    // for, even when it has no pages and the loop did nothing.
    TextureGroup_UpdateStatus(index);
    return;
  }
  PrefetchPage(TextureArg(args, 0));
}

void F_TextureFlush(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) == VALUE_STRING) {
    int32_t index = -1;
    const TextureGroup* group = GroupArg(args, 0, &index, "texture_flush(): Texture group %s not found\n");
    if (group == nullptr) return;
    // Requests are cancelled before the pages are released; the other way round, a load still
    // pending could bring a page back after its flush.
    TextureLoadManager::Get().CancelGroup(index, true);
    for (int32_t id : PagesOf(group)) FlushPage(id);
    return;
  }
  const int32_t id = TextureArg(args, 0);
  TextureLoadManager::Get().CancelTexture(id, true);
  FlushPage(id);
}

// The four list builtins: (group name) -> a new array.
enum class GroupList { Textures, Sprites, Fonts, Tilesets };

void ListGroup(RValue& result, int argc, const RValue* args, GroupList which, const char* countError) {
  // An empty array is in place before the checks, so a wrong argument count or an unknown group
  // still hands the script an array. For a known group the second Array_NewValue call replaces it
  // with one of the right size.
  Array_NewValue(&result, 0);
  if (argc != 1) {
    Code_ErrorText(countError);
    return;
  }
  int32_t index = -1;
  const TextureGroup* group = GroupArg(args, 0, &index, nullptr);
  if (group == nullptr) return;
  const std::span<const int32_t> ids = which == GroupList::Textures  ? PagesOf(group)
                                       : which == GroupList::Sprites ? std::span(group->sprites, size_t(group->spriteCount))
                                       : which == GroupList::Fonts   ? std::span(group->fonts, size_t(group->fontCount))
                                                                     : std::span(group->tilesets, size_t(group->tilesetCount));
  ArrayRef* array = Array_NewValue(&result, int32_t(ids.size()));
  for (size_t i = 0; array != nullptr && i < ids.size(); ++i) {
    RValue& item = array->items[i];
    switch (which) {
      case GroupList::Textures:
        // The id itself is stored as the pointer value, so id 5 becomes pointer 5, and TextureArg
        // can turn it back into the id when a script passes the item to texture_prefetch or
        // texture_flush.
        item.ptr = reinterpret_cast<void*>(intptr_t(ids[i]));
        item.flags = 0;
        item.kind = VALUE_PTR;
        break;
      case GroupList::Sprites:
        // The tag joins the common asset base with the asset type, so the script gets a typed
        // reference and not a plain number. Fonts and tilesets differ only in the type.
        RValue_SetRef(&item, kAssetRefTagBase | ASSET_SPRITE, ids[i]);
        break;
      case GroupList::Fonts:
        RValue_SetRef(&item, kAssetRefTagBase | ASSET_FONT, ids[i]);
        break;
      case GroupList::Tilesets:
        RValue_SetRef(&item, kAssetRefTagBase | ASSET_TILESET, ids[i]);
        break;
    }
  }
}

void F_TextureGroupGetTextures(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ListGroup(result, argc, args, GroupList::Textures, "texturegroup_get_textures() - needs the name of the texture group");
}
void F_TextureGroupGetSprites(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ListGroup(result, argc, args, GroupList::Sprites, "texturegroup_get_sprites() - needs the name of the texture group");
}
void F_TextureGroupGetFonts(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ListGroup(result, argc, args, GroupList::Fonts, "texturegroup_get_fonts() - needs the name of the texture group");
}
void F_TextureGroupGetTilesets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ListGroup(result, argc, args, GroupList::Tilesets,
            "texturegroup_get_tilesets() - needs the name of the texture group");
}

void F_TextureGroupGetNames(RValue& result, CInstance*, CInstance*, int, RValue*) {
  int32_t used = 0;
  // Slots of the group table can be null, so the groups are counted first and the array gets no
  // gaps.
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) used += TextureGroup_Get(i) != nullptr ? 1 : 0;
  ArrayRef* array = Array_NewValue(&result, used);
  // Filled from the end so the array is sized once; the names stay in table order.
  for (int32_t i = TextureGroup_Count() - 1, at = used - 1; array != nullptr && i >= 0; --i) {
    const TextureGroup* group = TextureGroup_Get(i);
    // An empty slot moves i but not at. With four slots and slot 1 empty, used is 3: slot 3 goes
    // to item 2, slot 2 to item 1 and slot 0 to item 0.
    if (group == nullptr) continue;
    RValue name;
    RValue_SetUndefined(&name);
    // A group without a name still fills its item, with empty text, because it was counted in
    // used.
    Result_SetText(name, group->name != nullptr ? group->name : "");
    array->items[at--] = name;
  }
}

void F_TextureGroupLoad(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  // A missing name, or one that is not a string, gives -1 with no console line; an unknown group
  // name is reported.
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) return;
  const bool prefetch = argc > 1 ? QkGetBool(args, 1) : true;
  int32_t index = -1;
  if (GroupArg(args, 0, &index, "texturegroup_load(): Texture group \"%s\" not found\n") == nullptr) return;
  TextureLoadManager& loader = TextureLoadManager::Get();
  // The loader's own asynchronous setting decides how the group is loaded. A 0 tells the script
  // only that LoadGroup returned true; whether the pages are on the GPU is for texture_is_ready to
  // answer.
  if (loader.LoadGroup(index, prefetch, loader.asynchronous)) Result_SetReal(result, 0);
}

void F_TextureGroupUnload(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) != VALUE_STRING) return;
  int32_t index = -1;
  if (GroupArg(args, 0, &index, "texturegroup_unload(): Texture group \"%s\" not found\n") == nullptr) return;
  if (TextureLoadManager::Get().UnloadGroup(index)) Result_SetReal(result, 0);
}

void F_TextureGroupGetStatus(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) != VALUE_STRING) return;
  int32_t index = -1;
  if (GroupArg(args, 0, &index, "texturegroup_get_status(): Texture group \"%s\" not found\n") == nullptr) return;
  const int32_t status = TextureGroup_GetStatus(index);
  // The result already holds -1 here, so a script sees the same value as for a missing group; only
  // the console line differs.
  if (status == -1) {
    g_Console->Output("texturegroup_get_status(): Status of texture group \"%s\" cannot be determined\n",
                      QkGetString(args, 0));
    return;
  }
  Result_SetReal(result, status);
}

void F_TextureGroupSetMode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  TextureLoadManager& loader = TextureLoadManager::Get();
  // The flag is stored inverted: true from the script turns implicit loading off. An argument left
  // out leaves its setting as it was.
  if (argc >= 1) loader.implicitLoading = !QkGetBool(args, 0);
  if (argc >= 2) {
    loader.debug = QkGetBool(args, 1);
    if (loader.debug) {
      OverlayFlags |= kOverlayTextureWindow;
    } else {
      // The mask keeps the low 16 bits of 0x40000080, which is 0x80, so only that bit is cleared;
      // 0x40000000 stays set in OverlayFlags.
      OverlayFlags &= ~(kOverlayTextureWindow & 0xFFFFu);
    }
  }
  if (argc >= 3) {
    const int32_t sprite = QkGetInt32(args, 2);
    // An id that names no sprite is not stored, and a sprite chosen earlier is dropped as well,
    // since loadingSprite goes to -1.
    if (Sprite_Exists(sprite)) {
      loader.loadingSprite = sprite;
    } else {
      g_Console->Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
      loader.loadingSprite = -1;
    }
  }
}

void F_TextureGroupExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t index = -1;
  // The kind test comes first, so GroupArg reads the argument only when it is a string. The null
  // message keeps a false answer off the console.
  Result_SetBool(result, RValue_Kind(&args[0]) == VALUE_STRING && GroupArg(args, 0, &index, nullptr) != nullptr);
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_TextureDebugLevel = QkGetInt32(args, 0);
  Result_SetReal(result, -1);
}

// One trace line for a page going on ("unpacked") or off ("flushed") the GPU.
void TracePage(int32_t textureId, int32_t width, int32_t height, const char* what) {
  // Tested before the search, so with the trace off a page costs no walk through the groups. A
  // negative level passes here but fails the test for 2 below, so -1 traces as 1 does.
  if (g_TextureDebugLevel == 0 || textureId == -1) return;
  for (int32_t i = 0; i < TextureGroup_Count(); ++i) {
    const TextureGroup* group = TextureGroup_Get(i);
    if (group == nullptr) continue;
    for (int32_t id : PagesOf(group)) {
      if (id != textureId) continue;
      g_Console->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                        group->name != nullptr ? group->name : "", textureId, width, height);
      // The first group that holds the page ends the search, so a page listed in several groups
      // still gives one line.
      return;
    }
  }
  if (g_TextureDebugLevel >= 2) {
    g_Console->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, textureId, width, height);
  }
}

// The two rows with -1 belong to handlers with optional arguments, which test argc before they
// read each one.
const BuiltinRow kRows[] = {
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_TextureGroupGetTextures, 1},
    {"texturegroup_get_sprites", F_TextureGroupGetSprites, 1},
    {"texturegroup_get_fonts", F_TextureGroupGetFonts, 1},
    {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, 1},
    {"texturegroup_get_names", F_TextureGroupGetNames, 0},
    {"texturegroup_load", F_TextureGroupLoad, -1},
    {"texturegroup_unload", F_TextureGroupUnload, 1},
    {"texturegroup_get_status", F_TextureGroupGetStatus, 1},
    {"texturegroup_set_mode", F_TextureGroupSetMode, -1},
    {"texturegroup_exists", F_TextureGroupExists, 1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
};

}  // namespace

// The sizes are printed as the caller passes them; the trace does not look them up in the page
// record.
void Texture_DebugUnpacked(int32_t textureId, int32_t width, int32_t height) {
  TracePage(textureId, width, height, "unpacked");
}

void Texture_DebugFlushed(int32_t textureId, int32_t width, int32_t height) {
  TracePage(textureId, width, height, "flushed");
}

BuiltinGroup Texture_Builtins() { return BuiltinGroup_Of(kRows); }
