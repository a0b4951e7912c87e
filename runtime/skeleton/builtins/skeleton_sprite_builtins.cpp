/*
 * Answers script questions about a sprite's skeleton data, with no instance involved. Each builtin
 * resolves argument 0 to a skeleton, raising its own error text if that fails, then looks up the
 * ds_list of argument 1 and appends to it. The name lists share one routine that is told which
 * lister to call; the slot records are built here from the setup data.
 */
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/code_error.h"
#include "runtime/skeleton/builtins/skeleton_builtins.h"
#include "runtime/skeleton/builtins/skeleton_lists.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/string_helpers.h"

namespace {

using Lister = void (CSkeletonSprite::*)(std::vector<std::string>*) const;

// The skeleton of argument 0, or null once `error` was raised.
const CSkeletonSprite* SkeletonOf(const RValue* args, const char* error) {
  const int32_t index = QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, true, true);
  const CSprite* s = Sprite_Get(index);
  // A sprite of the skeleton kind with no skeleton attached is turned down too, so callers need to
  // check only for null.
  if (s == nullptr || s->kind != SPRITE_KIND_SKELETON || s->skeleton == nullptr) {
    // The text goes in as an argument, not as the format, so a percent sign in it would print as
    // itself.
    Code_Error("%s", error);
    return nullptr;
  }
  return s->skeleton;
}

void ListNames(RValue& result, const RValue* args, const char* error, Lister lister) {
  Result_SetReal(result, -1);
  const CSkeletonSprite* skeleton = SkeletonOf(args, error);
  if (skeleton == nullptr) return;
  CDS_List* list = DS_GetList(QkGetInt32(args, 1));
  if (list == nullptr) return;  // raised by the lookup
  // The names are gathered in a local vector first, and the list keeps what it already held.
  std::vector<std::string> names;
  (skeleton->*lister)(&names);
  SkeletonLists_AddNames(list, names);
}

// This and the next three differ only in the error text and the lister they pass.
void F_AnimationList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ListNames(result, args, "skeleton_animation_list: Sprite is not a Skeleton", &CSkeletonSprite::ListAnimationNames);
}
void F_SkinList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ListNames(result, args, "skeleton_skin_list: Sprite is not a Skeleton", &CSkeletonSprite::ListSkinNames);
}
void F_BoneList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ListNames(result, args, "skeleton_bone_list: Sprite is not a Skeleton", &CSkeletonSprite::ListBoneNames);
}
void F_SlotList(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ListNames(result, args, "skeleton_slot_list: Sprite is not a Skeleton", &CSkeletonSprite::ListSlotNames);
}

void F_SlotData(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  const CSkeletonSprite* skeleton = SkeletonOf(args, "skeleton_slot_map: Sprite is not a Skeleton");
  if (skeleton == nullptr) return;
  CDS_List* list = DS_GetList(QkGetInt32(args, 1));
  if (list == nullptr) return;
  const skel::SkeletonData* data = skeleton->Data();
  for (const skel::SlotData& slot : data->slots) {
    // The attachment is the one named in the setup, whatever an instance shows now; an empty name
    // becomes "(none)", the same word skeleton_slot_data_instance uses.
    SkeletonLists_AddSlotMap(list, slot.name, data->bones[static_cast<size_t>(slot.bone)].name,
                             slot.attachmentName.empty() ? "(none)" : slot.attachmentName);
  }
  Result_SetReal(result, 1);
}

// Every row takes two arguments, the sprite and the list to fill.
const BuiltinRow kRows[] = {
    {"skeleton_animation_list", F_AnimationList, 2},
    {"skeleton_skin_list", F_SkinList, 2},
    {"skeleton_bone_list", F_BoneList, 2},
    {"skeleton_slot_list", F_SlotList, 2},
    {"skeleton_slot_data", F_SlotData, 2},
};

}  // namespace

BuiltinGroup Skeleton_SpriteBuiltins() { return BuiltinGroup_Of(kRows); }
