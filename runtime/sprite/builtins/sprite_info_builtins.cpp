#include "runtime/sprite/builtins/sprite_info_builtins.h"

#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"

#define BUILTIN(name) \
  void name(RValue& result, [[maybe_unused]] CInstance* self, CInstance*, int, RValue* args)
#define BUILTIN_ARGC(name) void name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

namespace {

int32_t SpriteArg(const RValue* args) { return QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, false, false); }

// A frame number as given: truncated toward zero, kept in the int32 range.
int32_t Truncated(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::trunc(std::fmax(-2147483648.0, std::fmin(2147483647.0, v))));
}

BUILTIN(F_SpriteGetTexture) {
  const CSprite* s = Sprite_Get(SpriteArg(args));
  const int32_t frame = Truncated(QkGetReal(args, 1));
  if (s == nullptr) {
    Code_Error("Trying to get texture from non-existing sprite.");
    return;
  }
  if (s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG || s->kind == SPRITE_KIND_SKELETON) {
    Result_SetReal(result, -1);
    Code_Error(s->kind == SPRITE_KIND_SKELETON ? "sprite_get_texture: not supported for skeleton based sprites"
                                                : "sprite_get_texture: not supported for vector sprites");
    return;
  }
  if (s->frameEntries.empty()) {
    Result_SetReal(result, -1);
    return;
  }
  Result_SetTexture(result, s->GetFrameTPE(frame));
}

BUILTIN(F_SpriteGetUvs) {
  const int32_t index = SpriteArg(args);
  int32_t frame = Truncated(QkGetReal(args, 1));
  if (frame < 0) {
    CInstance* in = Instance_Cast(self);
    if (in == nullptr) {
      Code_Error("sprite_get_uvs() can only be called with a negative index from an instance\n");
      return;
    }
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
  const TPageEntry* e = s->frameEntries.empty() ? nullptr : s->GetFrameTPE(frame);
  Result_SetUvs(result, e, 8);
}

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

void AddUndefined(QkObjectBase* s, const char* name) {
  RValue none;
  RValue_SetUndefined(&none);
  s->AddValueMember(name, &none, 0);
}

BUILTIN(F_SpriteGetInfo) {
  const CSprite* sp = Sprite_Get(SpriteArg(args));
  if (sp == nullptr) return;
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return;
  const bool bitmap = sp->kind == SPRITE_KIND_BITMAP;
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
  s->AddRealMember("frame_speed", sp->playbackSpeed, 0);
  s->AddIntMember("frame_type", sp->playbackSpeedType, 0);
  s->AddBoolMember("use_mask", sp->bboxMode == SPRITE_BBOX_FULL_IMAGE, 0);
  s->AddBoolMember("rotated_bounds", sp->bboxMode == SPRITE_BBOX_MANUAL, 0);
  s->AddIntMember("num_masks", sp->ownedMasks.empty() ? sp->storedMaskCount : int32_t(sp->ownedMasks.size()), 0);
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
      if (item.obj != nullptr) ArrayRef_StoreCopy(a, i, &item);
    }
    s->AddValueMember("frames", &list, 0);
    RValue_Free(&list);
  }
  // The settings themselves, not a copy: writes through them change the sprite.
  if (sp->nineSlice != nullptr) s->AddObjectMember("nineslice", sp->nineSlice, 0);
  else AddUndefined(s, "nineslice");
  // Playback sequences are not carried by sprites here.
  AddUndefined(s, "messages");
  AddUndefined(s, "frame_info");
  Result_SetObject(result, s);
}

// The sprite a nine-slice builtin names; null (after the message) when missing.
CSprite* NineSliceSprite(const RValue* args) {
  const int32_t index = SpriteArg(args);
  CSprite* sp = Sprite_Get(index);
  if (sp == nullptr) g_Console->Output("Sprite id %d not found\n", index);
  return sp;
}

BUILTIN_ARGC(F_SpriteGetNineSlice) {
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
    if (RValue_ToInt32(value) == -1) sp->SetNineSlice(nullptr);
    return;
  }
  if (NineSlice_Is(value->obj)) {
    sp->SetNineSlice(static_cast<CNineSliceData*>(value->obj));
    return;
  }
  g_Console->Output("Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

void F_SpriteNineSliceCreate(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Held by nobody until the result has it: nothing allocates in between.
  Result_SetObject(result, new CNineSliceData);
}

const BuiltinRow kRows[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"sprite_get_uvs", F_SpriteGetUvs, 2},
    {"sprite_get_info", F_SpriteGetInfo, 1},
    {"sprite_get_nineslice", F_SpriteGetNineSlice, -1},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, -1},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

}  // namespace

BuiltinGroup Sprite_InfoBuiltins() { return BuiltinGroup_Of(kRows); }
