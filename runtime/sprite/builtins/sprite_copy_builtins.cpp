// Sprite copies and combinations: frames taken from surfaces, duplicates,
// assignment, merging and transparency taken from another sprite. Vector and
// skeleton sprites are refused with the builtin's own error.
#include "runtime/sprite/builtins/sprite_copy_builtins.h"

#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/surface.h"
#include "runtime/platform/bitmap.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr int32_t kRefTagSurface = 0x08000004;

// Skeleton sprites do not count as vector here. The builtins that use this test check
// SPRITE_KIND_SKELETON separately, which gives that kind its own message.
bool IsVector(const CSprite* s) { return s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG; }

// The rectangle of the surface as a bitmap; empty when it cannot be read. A
// rectangle larger than any image is refused before memory is asked for it.
std::unique_ptr<IBitmap> SurfacePart(const char* caller, int32_t surface, int32_t x, int32_t y, int32_t w,
                                     int32_t h) {
  // This is an upper bound alone: zero and negative sizes pass it, so a caller has to turn away w
  // < 1 or h < 1 before calling.
  if (w > kImageMaxSide || h > kImageMaxSide) {
    g_Console->Output("%s: the rectangle (%d x %d) is larger than %d pixels a side\n", caller, w, h, kImageMaxSide);
    return nullptr;
  }
  // The pixel buffer belongs to this function once the call succeeds. It is freed after the
  // conversion whether or not a bitmap came back, so a new early return between the two steps
  // would leak it.
  uint8_t* pixels = GR_Surface_Screenshot_Part(surface, x, y, w, h);
  if (pixels == nullptr) return nullptr;
  std::unique_ptr<IBitmap> b = Sprite_PixelsAsBitmap(pixels, w, h);
  MemoryManager::Free(pixels);
  return b;
}

void F_SpriteSetAlphaFromSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CSprite* d = Sprite_Get(SpriteArg(args, 0, false));
  CSprite* s = Sprite_Get(SpriteArg(args, 1, false));
  if (d == nullptr || s == nullptr) return;
  // The test is for anything but a bitmap sprite, so a skeleton sprite is refused here as well,
  // with the same text as a vector one.
  if (d->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    return;
  }
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from "
               "is a vector sprite");
    return;
  }
  // A source without frames ends the call silently and leaves the destination as it was. Because
  // this comes before the two frame bitmap checks, neither of their errors is raised for such a
  // source.
  if (s->frameCount <= 0) return;
  if (!d->HasFrameBitmaps()) {
    Code_Error("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
    return;
  }
  if (!s->HasFrameBitmaps()) {
    Code_Error("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
    return;
  }
  d->SetAlphaFromSprite(*s);
}

void F_SpriteCreateFromSurface(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The result starts as -1 so that the early return for an empty rectangle hands the script no
  // sprite; it is overwritten as soon as a sprite exists.
  Result_SetSprite(result, -1);
  const int32_t x = QkGetInt32(args, 1), y = QkGetInt32(args, 2);
  const int32_t w = QkGetInt32(args, 3), h = QkGetInt32(args, 4);
  const int32_t removeBack = QkGetInt32(args, 5), smooth = QkGetInt32(args, 6);
  const int32_t xOrigin = QkGetInt32(args, 7), yOrigin = QkGetInt32(args, 8);
  // An empty rectangle raises nothing and leaves the surface argument unread: a call with w = 0
  // returns -1 even if args[0] is not a surface.
  if (w < 1 || h < 1) return;
  // The surface is read before the sprite is made: a surface argument that
  // raises makes no sprite.
  const int32_t surface = QkGetRefChecked(args, 0, kRefTagSurface, nullptr, true, false);
  // From here on the script gets a real index, even if reading the pixels fails below, so it still
  // has a handle to the empty sprite and can fill or delete it.
  const int32_t index = Sprite_New(nullptr);
  Result_SetSprite(result, index);
  const std::unique_ptr<IBitmap> part = SurfacePart("sprite_create_from_surface", surface, x, y, w, h);
  // A rectangle that cannot be read leaves the new sprite empty.
  if (part == nullptr) return;
  // The two flags derived from removeBack are opposites: 1 passes true and then false at the end,
  // while 0 or a negative number passes false and then true. Change them together.
  Sprite_Get(index)->ReplaceFromBitmap(part.get(), true, removeBack > 0, smooth > 0, false, xOrigin, yOrigin,
                                       removeBack <= 0);
}

void F_SpriteAddFromSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  // Unlike in sprite_create_from_surface, the surface is read before the size is looked at, so a
  // bad surface argument is reported even when the rectangle is empty.
  const int32_t surface = QkGetRefChecked(args, 1, kRefTagSurface, nullptr, true, false);
  const int32_t x = QkGetInt32(args, 2), y = QkGetInt32(args, 3);
  const int32_t w = QkGetInt32(args, 4), h = QkGetInt32(args, 5);
  const int32_t removeBack = QkGetInt32(args, 6), smooth = QkGetInt32(args, 7);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_add_from_surface: not supported with vector sprites");
    return;
  }
  if (!s->HasFrameBitmaps()) {
    Code_Error("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    return;
  }
  // The size test follows the kind and frame bitmap checks, so an unsuitable destination raises
  // its error even for a rectangle of no size.
  if (w < 1 || h < 1) return;
  const std::unique_ptr<IBitmap> part = SurfacePart("sprite_add_from_surface", surface, x, y, w, h);
  if (part == nullptr) return;
  s->AddFrameFromBitmap(part.get(), removeBack > 0, smooth > 0, removeBack <= 0);
  // Reached only after AddFrameFromBitmap has run. The returns above leave the sprite unchanged,
  // so instance boxes need no refresh there.
  Sprite_RefreshInstanceBoxes(index);
}

void F_SpriteDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  // A missing, vector or skeleton sprite leaves this -1 in place; the last line replaces it with
  // whatever Sprite_Duplicate returns.
  Result_SetSprite(result, -1);
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  if (IsVector(s)) {
    Code_Error("sprite_duplicate: not supported for vector sprites");
    return;
  }
  if (s->kind == SPRITE_KIND_SKELETON) {
    Code_Error("sprite_duplicate: not supported for skeleton based sprites");
    return;
  }
  Result_SetSprite(result, Sprite_Duplicate(index));
}

// The checks sprite_assign and sprite_merge share, in their order; false after
// raising the first that fails. (A missing sprite has already raised the
// reference error; its own text is what runs while errors are swallowed.)
bool CheckPair(const char* verb, const char* noun, const CSprite* d, const CSprite* s) {
  if (d == nullptr || s == nullptr) {
    Code_Error("Cannot %s to or from non-existing sprite", noun);
    return false;
  }
  // The null test has to stay above this table, because building it dereferences both d and s for
  // all four rows before the loop looks at the first one.
  const struct {
    bool fails;
    const char* what;
  } checks[] = {
      {IsVector(d), "not supported for vector sprites - destination sprite is a vector sprite"},
      {IsVector(s), "not supported for vector sprites - source sprite is a vector sprite"},
      {d->kind == SPRITE_KIND_SKELETON,
       "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
      {s->kind == SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
  };
  // Row order decides which error is seen when several apply. With a skeleton destination and a
  // vector source, rows two and three both fail, and the message is the one about the vector
  // source.
  for (const auto& c : checks) {
    if (c.fails) {
      Code_Error("%s: %s", verb, c.what);
      return false;
    }
  }
  return true;
}

void F_SpriteAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t d = SpriteArg(args, 0, false), s = SpriteArg(args, 1, false);
  if (!CheckPair("sprite_assign", "assign", Sprite_Get(d), Sprite_Get(s))) return;
  if (!Sprite_Assign(d, s)) Code_Error("Error assigning a sprite.");
  Sprite_RefreshInstanceBoxes(d);
}

void F_SpriteMerge(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t d = SpriteArg(args, 0, false), s = SpriteArg(args, 1, false);
  CSprite* to = Sprite_Get(d);
  if (!CheckPair("sprite_merge", "merge", to, Sprite_Get(s))) return;
  // The second Sprite_Get(s) can be dereferenced directly, since CheckPair has just rejected a
  // null source. A false result from Merge is reported and skips the box refresh.
  if (!to->Merge(*Sprite_Get(s))) {
    Code_Error("sprite_merge() requires the destination sprite to have been either duplicated or loaded dynamically");
    return;
  }
  Sprite_RefreshInstanceBoxes(d);
}

const BuiltinRow kAlphaRows[] = {
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
};

// The number in a row matches the arguments its function reads: sprite_create_from_surface goes up
// to args[8], hence 9. Reading a further argument means raising it too.
const BuiltinRow kSurfaceRows[] = {
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
};

const BuiltinRow kDuplicateRows[] = {
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
};

}  // namespace

BuiltinGroup Sprite_AlphaBuiltins() { return BuiltinGroup_Of(kAlphaRows); }
BuiltinGroup Sprite_SurfaceBuiltins() { return BuiltinGroup_Of(kSurfaceRows); }
BuiltinGroup Sprite_DuplicateBuiltins() { return BuiltinGroup_Of(kDuplicateRows); }
