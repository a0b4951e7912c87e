/*
 * Answers scripts about a sprite's texture, UVs and full description, and reads, attaches or
 * creates nine-slice settings. The description is built as one struct: common fields first, then
 * frame places for bitmap sprites, skeleton data for skeleton sprites, and the sequence's messages
 * and frames. Small helpers turn C++ lists into script arrays and failed allocations into
 * undefined entries. Sequence data is reached only through g_SpriteSequenceHooks, whose functions
 * may be unset, so each one is tested before its call.
 */
#include "runtime/sprite/builtins/sprite_info_builtins.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"

// Keeps self available because a negative frame in sprite_get_uvs refers to the calling instance.
#define BUILTIN(name) \
  void name(RValue& result, [[maybe_unused]] CInstance* self, CInstance*, int, RValue* args)
// For builtins that check their own argument count.
#define BUILTIN_ARGC(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

// A frame number as given: truncated toward zero, kept in the int32 range.
int32_t Truncated(double v) { return Real_ToInt32(v); }

BUILTIN(F_SpriteGetTexture) {
  const CSprite* s = Sprite_Get(SpriteArg(args, 0, false));
  const int32_t frame = Truncated(QkGetReal(args, 1));
  if (s == nullptr) {
    Code_Error("Trying to get texture from non-existing sprite.");
    return;
  }
  // These kinds are refused before the frame list is looked at. The -1 is stored ahead of
  // Code_Error, so the result is set whatever the error call does.
  if (s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG || s->kind == SPRITE_KIND_SKELETON) {
    Result_SetReal(result, -1);
    Code_Error(s->kind == SPRITE_KIND_SKELETON ? "sprite_get_texture: not supported for skeleton based sprites"
                                                : "sprite_get_texture: not supported for vector sprites");
    return;
  }
  // A bitmap sprite with no frame entries is no script error; it just answers -1.
  if (s->frameEntries.empty()) {
    Result_SetReal(result, -1);
    return;
  }
  Result_SetTexture(result, s->GetFrameTPE(frame));
}

BUILTIN(F_SpriteGetUvs) {
  const int32_t index = SpriteArg(args, 0, false);
  int32_t frame = Truncated(QkGetReal(args, 1));
  // A negative frame stands for the calling instance's current image. The test follows truncation,
  // so -0.5 has already become 0 and does not count as negative.
  if (frame < 0) {
    CInstance* in = Instance_Cast(self);
    if (in == nullptr) {
      Code_Error("sprite_get_uvs() can only be called with a negative index from an instance\n");
      return;
    }
    // Floored before the conversion: an image index of 2.7 gives 2, and -0.5 gives -1, where
    // truncation alone would give 0.
    frame = Truncated(std::floor(in->GetImageIndex()));
  }
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) {
    Code_Error("Trying to get texture from non-existing sprite.");
    return;
  }
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_get_uvs: not supported for non-bitmap sprites");
    return;
  }
  // Without frame entries a null entry is passed on, and Result_SetUvs decides what the script
  // receives.
  const TPageEntry* e = s->frameEntries.empty() ? nullptr : s->GetFrameTPE(frame);
  Result_SetUvs(result, e, 8);
}

// Describes one frame's place on its texture page. The entry must not be null, but the answer can
// be, when no struct could be made.
QkObjectBase* FrameInfo(const TPageEntry* e) {
  QkObjectBase* f = Struct_New();
  if (f == nullptr) return nullptr;
  f->AddIntMember("x", e->x, 0);
  f->AddIntMember("y", e->y, 0);
  f->AddIntMember("w", e->w, 0);
  f->AddIntMember("h", e->h, 0);
  f->AddIntMember("x_offset", e->xOffset, 0);
  f->AddIntMember("y_offset", e->yOffset, 0);
  f->AddIntMember("crop_width", e->cropWidth, 0);
  f->AddIntMember("crop_height", e->cropHeight, 0);
  f->AddIntMember("original_width", e->frameWidth, 0);
  f->AddIntMember("original_height", e->frameHeight, 0);
  f->AddIntMember("texture", e->texture, 0);
  return f;
}

// Adds the member with the value undefined rather than leaving it out, so the name is there in
// every struct this is used for.
void AddUndefined(QkObjectBase* s, const char* name) {
  RValue none;
  RValue_SetUndefined(&none);
  s->AddValueMember(name, &none, 0);
}

// An array member of `count` items made by `make` (a new struct or value each);
// the real 0 when there are none.
template <class Make>
void AddArray(QkObjectBase* s, const char* name, size_t count, Make make) {
  RValue list;
  RValue_SetReal(&list, 0);
  ArrayRef* a = count > 0 ? Array_NewValue(&list, int32_t(count)) : nullptr;
  for (size_t i = 0; a != nullptr && i < count; ++i) {
    // Each item is freed once its copy is in the array, so make has to return a value of its own
    // and not one that something else still holds.
    RValue item = make(i);
    ArrayRef_StoreCopy(a, int32_t(i), &item);
    RValue_Free(&item);
  }
  s->AddValueMember(name, &list, 0);
  RValue_Free(&list);
}

// Wraps a struct as a value. Null becomes undefined, so a struct that could not be made leaves an
// undefined entry and the later entries keep their positions.
RValue ObjectValue(QkObjectBase* o) {
  RValue v;
  RValue_SetUndefined(&v);
  if (o == nullptr) return v;
  v.obj = o;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  return v;
}

RValue TextValue(const std::string& text) {
  RValue v;
  // The value gets a valid kind before Result_SetText writes to it, as an uninitialised one could
  // hold anything.
  RValue_SetUndefined(&v);
  Result_SetText(v, text.c_str());
  return v;
}

// Adds the skeleton members to the same struct that holds the common fields. Bones and slots
// become arrays of structs, names become arrays of text, and an empty list appears as the real 0,
// as AddArray does for every list.
void AddSkeleton(QkObjectBase* s, const SkeletonSpriteInfo& k) {
  s->AddIntMember("num_atlas", int32_t(k.atlasTextures.size()), 0);
  AddArray(s, "atlas_textures", k.atlasTextures.size(), [&](size_t i) {
    RValue v;
    RValue_SetReal(&v, k.atlasTextures[i]);
    return v;
  });
  s->AddBoolMember("premultiplied", k.premultiplied, 0);
  AddArray(s, "animation_names", k.animations.size(), [&](size_t i) { return TextValue(k.animations[i]); });
  AddArray(s, "skin_names", k.skins.size(), [&](size_t i) { return TextValue(k.skins[i]); });
  AddArray(s, "bones", k.bones.size(), [&](size_t i) {
    const SkeletonSpriteInfo::Bone& b = k.bones[i];
    QkObjectBase* o = Struct_New();
    // All returns of the lambda must have the type RValue, so failure is also wrapped by
    // ObjectValue.
    if (o == nullptr) return ObjectValue(nullptr);
    // A bone without a parent still has the member, set to undefined.
    if (b.hasParent) o->AddStringMember("parent", b.parent.c_str(), 0);
    else AddUndefined(o, "parent");
    o->AddStringMember("name", b.name.c_str(), 0);
    o->AddIntMember("index", b.index, 0);
    o->AddRealMember("length", b.length, 0);
    o->AddRealMember("x", b.x, 0);
    o->AddRealMember("y", b.y, 0);
    o->AddRealMember("rotation", b.rotation, 0);
    o->AddRealMember("scale_x", b.scaleX, 0);
    o->AddRealMember("scale_y", b.scaleY, 0);
    o->AddRealMember("shear_x", b.shearX, 0);
    o->AddRealMember("shear_y", b.shearY, 0);
    o->AddIntMember("transform_mode", b.transformMode, 0);
    return ObjectValue(o);
  });
  AddArray(s, "slots", k.slots.size(), [&](size_t i) {
    const SkeletonSpriteInfo::Slot& sl = k.slots[i];
    QkObjectBase* o = Struct_New();
    if (o == nullptr) return ObjectValue(nullptr);
    o->AddStringMember("name", sl.name.c_str(), 0);
    o->AddIntMember("index", sl.index, 0);
    o->AddStringMember("bone", sl.bone.c_str(), 0);
    o->AddStringMember("attachment", sl.attachment.c_str(), 0);
    o->AddRealMember("red", sl.colour[0], 0);
    o->AddRealMember("green", sl.colour[1], 0);
    o->AddRealMember("blue", sl.colour[2], 0);
    o->AddRealMember("alpha", sl.colour[3], 0);
    o->AddIntMember("blend_mode", sl.blendMode, 0);
    // Unlike a bone's parent, the dark colour members are absent when the slot has none, so a
    // script must test for them before reading.
    if (sl.hasDark) {
      o->AddRealMember("dark_red", sl.dark[0], 0);
      o->AddRealMember("dark_green", sl.dark[1], 0);
      o->AddRealMember("dark_blue", sl.dark[2], 0);
      o->AddRealMember("dark_alpha", sl.dark[3], 0);
    }
    AddArray(o, "attachments", sl.attachments.size(), [&](size_t n) { return TextValue(sl.attachments[n]); });
    return ObjectValue(o);
  });
}

// "messages" and "frame_info" of a sprite played by its own sequence.
void AddSequence(QkObjectBase* s, const CSequence* sequence) {
  std::vector<SpriteSequenceMessage> messages;
  std::vector<SpriteSequenceFrame> frames;
  const SpriteSequenceHooks& hooks = g_SpriteSequenceHooks;
  // Three outcomes: an array when there are messages, the real 0 when the hook succeeds with an
  // empty list, and undefined when there is no sequence, no hook or the hook fails. The frame list
  // below follows the same rule.
  if (sequence != nullptr && hooks.messages != nullptr && hooks.messages(sequence, &messages)) {
    AddArray(s, "messages", messages.size(), [&](size_t i) {
      QkObjectBase* o = Struct_New();
      if (o == nullptr) return ObjectValue(nullptr);
      o->AddRealMember("frame", messages[i].frame, 0);
      o->AddStringMember("message", messages[i].text.c_str(), 0);
      return ObjectValue(o);
    });
  } else {
    AddUndefined(s, "messages");
  }
  if (sequence != nullptr && hooks.frames != nullptr && hooks.frames(sequence, &frames)) {
    AddArray(s, "frame_info", frames.size(), [&](size_t i) {
      QkObjectBase* o = Struct_New();
      if (o == nullptr) return ObjectValue(nullptr);
      o->AddRealMember("frame", frames[i].frame, 0);
      o->AddRealMember("duration", frames[i].duration, 0);
      o->AddIntMember("image_index", frames[i].image, 0);
      return ObjectValue(o);
    });
  } else {
    AddUndefined(s, "frame_info");
  }
}

BUILTIN(F_SpriteGetInfo) {
  const CSprite* sp = Sprite_Get(SpriteArg(args, 0, false));
  // A missing sprite leaves the result as it came in; no message is given at this point.
  if (sp == nullptr) return;
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return;
  const bool bitmap = sp->kind == SPRITE_KIND_BITMAP;
  // A bitmap sprite whose first frame has no page entry is reported as having no frames: with a
  // frameCount of 4, num_subimages is still 0 and "frames" is the real 0.
  const bool framesMissing = bitmap && (sp->frameEntries.empty() || sp->frameEntries[0] == nullptr);
  const int32_t frames = framesMissing ? 0 : sp->frameCount;
  s->AddIntMember("width", sp->width, 0);
  s->AddIntMember("height", sp->height, 0);
  s->AddIntMember("xoffset", sp->originX, 0);
  s->AddIntMember("yoffset", sp->originY, 0);
  s->AddBoolMember("transparent", sp->transparent, 0);
  s->AddBoolMember("smooth", sp->smooth, 0);
  s->AddBoolMember("preload", sp->preload, 0);
  s->AddIntMember("type", sp->kind, 0);
  s->AddRealMember("bbox_left", sp->bboxLeft, 0);
  s->AddRealMember("bbox_top", sp->bboxTop, 0);
  s->AddRealMember("bbox_right", sp->bboxRight, 0);
  s->AddRealMember("bbox_bottom", sp->bboxBottom, 0);
  s->AddStringMember("name", Sprite_GetName(sp->index), 0);
  s->AddIntMember("num_subimages", frames, 0);
  // A sprite played by its sequence plays at the sequence's speed.
  float speed = sp->playbackSpeed;
  int32_t speedType = sp->playbackSpeedType;
  // The hook overwrites both values, so the sprite's own speed remains the answer when there is no
  // sequence or no hook.
  if (sp->sequence != nullptr && g_SpriteSequenceHooks.getSpeed != nullptr) {
    g_SpriteSequenceHooks.getSpeed(sp->sequence, &speed, &speedType);
  }
  s->AddRealMember("frame_speed", speed, 0);
  s->AddIntMember("frame_type", speedType, 0);
  // Both flags come from the one box mode, so at most one of them is true, and both are false for
  // any other mode.
  s->AddBoolMember("use_mask", sp->bboxMode == SPRITE_BBOX_FULL_IMAGE, 0);
  s->AddBoolMember("rotated_bounds", sp->bboxMode == SPRITE_BBOX_MANUAL, 0);
  // Masks owned by the sprite take precedence; the stored count is used only when it owns none.
  s->AddIntMember("num_masks", sp->ownedMasks.empty() ? sp->storedMaskCount : int32_t(sp->ownedMasks.size()), 0);
  // Only bitmap sprites get the "frames" member; for other kinds it is absent.
  if (bitmap) {
    // An array of each frame's place on its page; the real 0 when there are none.
    RValue list;
    RValue_SetReal(&list, 0);
    ArrayRef* a = frames > 0 ? Array_NewValue(&list, frames) : nullptr;
    for (int32_t i = 0; a != nullptr && i < frames; ++i) {
      const TPageEntry* e = sp->GetFrameTPE(i);
      RValue item;
      item.obj = e != nullptr ? FrameInfo(e) : nullptr;
      item.flags = 0;
      item.kind = VALUE_OBJECT;
      // A frame without a page entry is skipped and its element stays as the new array had it, so
      // element i still belongs to frame i.
      if (item.obj != nullptr) ArrayRef_StoreCopy(a, i, &item);
    }
    s->AddValueMember("frames", &list, 0);
    RValue_Free(&list);
  }
  SkeletonSpriteInfo skeleton;
  // The kind is tested first, so the skeleton is only asked about for skeleton sprites; if it
  // gives no information, the struct goes without these members.
  if (sp->kind == SPRITE_KIND_SKELETON && SkeletonSprite_GetInfo(sp->skeleton, &skeleton)) AddSkeleton(s, skeleton);
  // The settings themselves, not a copy: writes through them change the sprite.
  if (sp->nineSlice != nullptr) s->AddObjectMember("nineslice", sp->nineSlice, 0);
  else AddUndefined(s, "nineslice");
  AddSequence(s, sp->sequence);
  // The result receives the struct only after all members have been added.
  Result_SetObject(result, s);
}

// The sprite a nine-slice builtin names; null (after the message) when missing.
CSprite* NineSliceSprite(const RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  CSprite* sp = Sprite_Get(index);
  if (sp == nullptr) g_Console->Output("Sprite id %d not found\n", index);
  return sp;
}

BUILTIN_ARGC(F_SpriteGetNineSlice) {
  // Set first, so that each early return below answers -1.
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    return;
  }
  CSprite* sp = NineSliceSprite(args);
  if (sp == nullptr) return;
  // Made on first request, then the same struct every time.
  if (sp->nineSlice == nullptr) sp->SetNineSlice(new CNineSliceData);
  Result_SetObject(result, sp->nineSlice);
}

// Attaches or removes nine-slice settings. The result is -1 on every path, success included, so a
// script cannot tell from it whether the call worked.
BUILTIN_ARGC(F_SpriteSetNineSlice) {
  Result_SetReal(result, -1);
  if (argc != 2) {
    Code_Error("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    return;
  }
  CSprite* sp = NineSliceSprite(args);
  if (sp == nullptr) return;
  const RValue* value = &args[1];
  if (RValue_Kind(value) != VALUE_OBJECT) {
    // Among values that are not objects, -1 removes the settings; others fall through to the
    // message at the end, as do objects of another type.
    if (RValue_ToInt32(value) == -1) {
      sp->SetNineSlice(nullptr);
      return;
    }
  } else if (NineSlice_Is(value->obj)) {
    // The cast relies on the NineSlice_Is test just passed. The script's own object is handed
    // over, with no copy made here.
    sp->SetNineSlice(static_cast<CNineSliceData*>(value->obj));
    return;
  }
  g_Console->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

// Makes a fresh settings object on each call, tied to no sprite until sprite_set_nineslice is
// given it.
void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Held by nobody until the result has it: nothing allocates in between.
  Result_SetObject(result, new CNineSliceData);
}

const BuiltinRow kGraphicsRows[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"sprite_get_uvs", F_SpriteGetUvs, 2},
    {"sprite_get_info", F_SpriteGetInfo, 1},
};

const BuiltinRow kRows[] = {
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

}  // namespace

BuiltinGroup Sprite_InfoBuiltins() { return BuiltinGroup_Of(kGraphicsRows); }
BuiltinGroup Sprite_NineSliceBuiltins() { return BuiltinGroup_Of(kRows); }
