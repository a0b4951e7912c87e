// Assets in general: lookup by name or reference, lists of a kind, asset tags,
// and the sprite and font cache builtins that only answer 0.
#include <cstring>
#include <vector>

#include "runtime/world/builtins/asset_builtins.h"
#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/world/tag_manager.h"

namespace {

// A reference keeps its kind tag in the upper 32 bits of the payload and its index in the lower
// 32, so 0x0100000700000003 splits into tag 0x01000007 and index 3. The unsigned cast keeps the
// shift free of sign extension.
int32_t RefTagOf(const RValue* v) { return int32_t(uint64_t(v->i64) >> 32); }
int32_t RefIndexOf(const RValue* v) { return int32_t(uint32_t(v->bits)); }
// Tests a single bit, so it says nothing about the low byte; ReadAsset therefore checks the range
// of the type itself.
bool IsAssetTag(int32_t tag) { return (uint32_t(tag) & 0x01000000u) != 0; }

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The failure answer goes in first, so that each early exit below leaves -1.
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) == VALUE_REF) {
    // A reference answers with its bare index as a real, whereas a name found below answers with a
    // reference. A reference without the asset bit keeps -1 and is never tried as a name.
    if (IsAssetTag(RefTagOf(&args[0]))) Result_SetReal(result, RefIndexOf(&args[0]));
    return;
  }
  int32_t type = -1;
  const int32_t index = Asset_FindByName(QkGetString(args, 0), &type);
  if (index >= 0) Result_SetRef(result, kAssetRefTagBase | type, index);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  if (RValue_Kind(&args[0]) == VALUE_REF) {
    const int32_t tag = RefTagOf(&args[0]);
    // The type sits in the low byte of the tag: 0x01000007 & 0xFF gives 7.
    if (IsAssetTag(tag)) Result_SetReal(result, tag & 0xFF);
    return;
  }
  int32_t type = -1;
  if (Asset_FindByName(QkGetString(args, 0), &type) >= 0) Result_SetReal(result, type);
}

// result becomes an array of refs {0x01000000 | type, index}.
void RefsToArray(RValue& result, int32_t type, const int32_t* indices, int32_t count) {
  ArrayRef* array = Array_NewValue(&result, count);
  // A null array skips the fill altogether. With a count of 0 the indices are not read, so the
  // data pointer of an empty vector is fine here.
  for (int32_t i = 0; array != nullptr && i < count; ++i) RValue_SetRef(&array->items[i], kAssetRefTagBase | type, indices[i]);
}

void F_AssetGetIds(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t type = QkGetInt32(args, 0);
  std::vector<int32_t> list;
  // ASSET_NONE leaves the list empty and the script gets an empty array. So does a type number
  // that Asset_List has no case for.
  if (type != ASSET_NONE) Asset_List(type, &list);
  RefsToArray(result, type, list.data(), int32_t(list.size()));
}

// ---- Tag builtins ---------------------------------------------------------------

struct TagBuiltin {
  const char* name;       // in the messages
  const char* tagsName;   // in the tags-argument messages
  int minArgs;
  int maxArgs;
  int assetArg;           // -1: none
  int tagsArg;            // -1: none
  // Compared with argc: the type counts as given when argc > typeArg. With typeArg 2, three
  // arguments include a type and two do not.
  int typeArg;            // the optional type's position
};

// The tags argument as C strings; false (after the console line) when it is
// neither a string nor an array of strings.
bool ReadTags(const TagBuiltin& b, const RValue* args, std::vector<const char*>* tags) {
  // The collected pointers are borrowed from the script strings in args, so the list must not
  // outlive the call. A null string becomes "", which keeps null pointers out of the list.
  const RValue& v = args[b.tagsArg];
  if (RValue_Kind(&v) == VALUE_STRING) {
    tags->push_back(v.str != nullptr && v.str->text != nullptr ? v.str->text : "");
    return true;
  }
  if (RValue_Kind(&v) != VALUE_ARRAY) {
    // Positions are stored from 0 but printed from 1, so tagsArg 1 is reported as parameter 2.
    g_Console->Output("%s: parameter %d should be string or array of strings\n", b.tagsName, b.tagsArg + 1);
    return false;
  }
  if (v.arr == nullptr || v.arr->items == nullptr) {
    g_Console->Output("%s: array parameter %d invalid\n", b.tagsName, b.tagsArg + 1);
    return false;
  }
  // Items that are not strings are skipped without a message: ["a", 5, "b"] gives the two tags "a"
  // and "b".
  for (int32_t i = 0; i < v.arr->length; ++i) {
    const RValue& item = v.arr->items[i];
    if (RValue_Kind(&item) == VALUE_STRING) tags->push_back(item.str != nullptr && item.str->text != nullptr ? item.str->text : "");
  }
  return true;
}

// The asset argument as (index, type); false after an error.
bool ReadAsset(const TagBuiltin& b, int argc, const RValue* args, int32_t* index, int32_t* type) {
  const RValue& v = args[b.assetArg];
  const bool hasType = argc > b.typeArg;
  const uint32_t kind = RValue_Kind(&v);
  // A bare number does not say which table it indexes, so it needs the type argument; a name or a
  // reference brings its own type.
  if (kind != VALUE_STRING && kind != VALUE_REF && !hasType) {
    Code_Error("%s() - asset type argument is required for numeric asset indexes", b.name);
    return false;
  }
  *index = -1;
  *type = -1;
  if (kind == VALUE_STRING) {
    *index = Asset_FindByName(QkGetString(args, b.assetArg), type);
    if (*index < 0) *type = -1;
  } else if (kind == VALUE_REF) {
    const int32_t tag = RefTagOf(&v);
    // Subtracting the base turns tag 0x01000007 into type 7. A tag of another family falls outside
    // 0..13 and leaves index and type at -1.
    const int32_t t = tag - kAssetRefTagBase;
    if (t >= 0 && t <= 13) {
      *index = RefIndexOf(&v);
      *type = t;
    }
  } else {
    *index = QkGetInt32(args, b.assetArg);
    *type = QkGetInt32(args, b.typeArg);
    // The caller's index and type are taken as given, with no check that such an asset exists. The
    // comparison below would only compare the type with itself.
    return true;
  }
  // Only an asset that was found can contradict the given type. An unknown name therefore still
  // returns true, with index and type at -1: false means that an error was raised, not that the
  // lookup missed.
  if (*index >= 0 && hasType) {
    const int32_t given = QkGetInt32(args, b.typeArg);
    if (given != *type) {
      const char* assetName = Asset_GetName(*index, *type);
      Code_Error("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", b.name,
                 assetName != nullptr ? assetName : "", AssetType_Name(*type), AssetType_Name(given));
      return false;
    }
  }
  return true;
}

// Both bounds are inclusive. Callers test this first in their || chains, so the later readers do
// not touch argument positions that argc does not cover.
bool CountOk(const TagBuiltin& b, int argc) {
  if (argc >= b.minArgs && argc <= b.maxArgs) return true;
  Code_Error("%s() - wrong number of arguments", b.name);
  return false;
}

void StringsToArray(RValue& result, const char* const* texts, int32_t count) {
  ArrayRef* array = Array_NewValue(&result, count);
  for (int32_t i = 0; array != nullptr && i < count; ++i) {
    // Each text is built in a local value that starts out undefined and is stored only when
    // complete.
    RValue text;
    RValue_SetUndefined(&text);
    Result_SetText(text, texts[i]);
    array->items[i] = text;  // the slot held the real 0
  }
}

// The numbers are minArgs, maxArgs, assetArg, tagsArg and typeArg. Here the tags come first and
// the type at position 1 is required, since both bounds are 2; in kAddTags the asset is at 0, the
// tags at 1 and an optional type at 2.
constexpr TagBuiltin kGetAssetIds{"tag_get_asset_ids", "tag_get_asset_ids", 2, 2, -1, 0, 1};
constexpr TagBuiltin kGetAssets{"tag_get_assets", "tag_get_assets", 1, 1, -1, 0, 1};
constexpr TagBuiltin kGetTags{"asset_get_tags", "asset_get_tags", 1, 2, 0, -1, 1};
constexpr TagBuiltin kAddTags{"asset_add_tags", "asset_add_tags", 2, 3, 0, 1, 2};
constexpr TagBuiltin kRemoveTags{"asset_remove_tags", "asset_remove_tags", 2, 3, 0, 1, 2};
constexpr TagBuiltin kHasTags{"asset_has_tags", "asset_has_tag", 2, 3, 0, 1, 2};
constexpr TagBuiltin kHasAnyTag{"asset_has_any_tag", "asset_has_tag", 2, 3, 0, 1, 2};
constexpr TagBuiltin kClearTags{"asset_clear_tags", "asset_clear_tags", 1, 2, 0, -1, 1};

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Set before the checks, so a rejected call still hands the script an empty array.
  Array_NewValue(&result, 0);
  std::vector<const char*> tags;
  if (!CountOk(kGetAssetIds, argc) || !ReadTags(kGetAssetIds, args, &tags)) return;
  const int32_t type = QkGetInt32(args, 1);
  int32_t count = 0;
  int32_t* ids = TagManager_GetAssetIds(tags.data(), int32_t(tags.size()), type, &count);
  RefsToArray(result, type, ids, count);
  // The id list is this function's to free, and only after RefsToArray has read it.
  MemoryManager::Free(ids);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Array_NewValue(&result, 0);
  std::vector<const char*> tags;
  if (!CountOk(kGetAssets, argc) || !ReadTags(kGetAssets, args, &tags)) return;
  int32_t count = 0;
  const char** names = TagManager_GetAssets(tags.data(), int32_t(tags.size()), &count);
  StringsToArray(result, names, count);
  // Frees the list of pointers alone, not the strings it points to, once StringsToArray has gone
  // through it.
  MemoryManager::Free(names);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Array_NewValue(&result, 0);
  int32_t index = -1, type = -1;
  if (!CountOk(kGetTags, argc) || !ReadAsset(kGetTags, argc, args, &index, &type)) return;
  // This list stays with the tag manager and is not freed here, unlike those of the two builtins
  // above. Without a list the empty array stands.
  if (const TagList* list = TagManager_GetAssetTags(index, type)) StringsToArray(result, list->tags, list->count);
}

// The add, remove and has forms: (asset, tags [, type]) -> real 1 or 0.
template <bool (*Apply)(int32_t, int32_t, const char**, int32_t)>
void TagChange(RValue& result, int argc, RValue* args, const TagBuiltin& b) {
  Result_SetReal(result, 0);
  int32_t index = -1, type = -1;
  std::vector<const char*> tags;
  // The order matters: the count guards the argument reads, and an asset error stops the chain
  // before the tags are looked at. Apply can receive -1 for index and type when the asset was not
  // found.
  if (!CountOk(b, argc) || !ReadAsset(b, argc, args, &index, &type) || !ReadTags(b, args, &tags)) return;
  Result_SetReal(result, Apply(index, type, tags.data(), int32_t(tags.size())) ? 1 : 0);
}

// HasAll and HasAny fix the last argument of TagManager_AssetHasTags, which gives them the
// four-parameter shape that TagChange takes as Apply.
bool HasAll(int32_t index, int32_t type, const char** tags, int32_t count) {
  return TagManager_AssetHasTags(index, type, tags, count, true);
}
bool HasAny(int32_t index, int32_t type, const char** tags, int32_t count) {
  return TagManager_AssetHasTags(index, type, tags, count, false);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TagChange<TagManager_AddAssetTags>(result, argc, args, kAddTags);
}
void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TagChange<TagManager_RemoveAssetTags>(result, argc, args, kRemoveTags);
}
void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TagChange<HasAll>(result, argc, args, kHasTags);
}
void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TagChange<HasAny>(result, argc, args, kHasAnyTag);
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, 0);
  int32_t index = -1, type = -1;
  if (!CountOk(kClearTags, argc) || !ReadAsset(kClearTags, argc, args, &index, &type)) return;
  Result_SetReal(result, TagManager_ClearAssetTags(index, type) ? 1 : 0);
}

// ---- Sprite and font cache builtins ---------------------------------------------------

void F_SpriteGetTpe(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Called only for its check of the sprite argument; the index it returns is dropped.
  QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, false, false);
  // Only the real kind passes; a number held as another kind raises the error and leaves the
  // result unset.
  if (RValue_Kind(&args[1]) != VALUE_REAL) {
    Code_Error("%s argument %d should be a Real!", Function_GetName(g_CurrentBuiltin), 1);
    return;
  }
  Result_SetReal(result, 0);
}

void F_ReturnZero(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 0); }

// The last number in a row is the argument count. These three functions ignore argc and read
// args[0] straight away.
const BuiltinRow kLookupRows[] = {
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
    {"asset_get_ids", F_AssetGetIds, 1},
};

// The counts here equal the minArgs of the matching TagBuiltin; the upper limit for the optional
// type is checked in CountOk. Change both places together.
const BuiltinRow kTagRows[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2},
    {"tag_get_assets", F_TagGetAssets, 1},
    {"asset_get_tags", F_AssetGetTags, 1},
    {"asset_add_tags", F_AssetAddTags, 2},
    {"asset_remove_tags", F_AssetRemoveTags, 2},
    {"asset_has_tags", F_AssetHasTags, 2},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2},
    {"asset_clear_tags", F_AssetClearTags, 1},
};

const BuiltinRow kCacheRows[] = {
    {"sprite_set_cache_size", F_ReturnZero, 2},
    {"sprite_set_cache_size_ext", F_ReturnZero, 3},
    {"font_set_cache_size", F_ReturnZero, 2},
    {"sprite_get_tpe", F_SpriteGetTpe, 2},
};

}  // namespace

BuiltinGroup Asset_LookupBuiltins() { return BuiltinGroup_Of(kLookupRows); }
BuiltinGroup Asset_TagBuiltins() { return BuiltinGroup_Of(kTagRows); }
BuiltinGroup Asset_CacheBuiltins() { return BuiltinGroup_Of(kCacheRows); }
