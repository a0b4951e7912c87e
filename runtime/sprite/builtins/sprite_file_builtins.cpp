// Sprites from image files and URLs, and frames saved as PNG files in the save
// area. Image bytes are untrusted: what cannot be read or decoded gives -1.
#include "runtime/sprite/builtins/sprite_file_builtins.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/gfx/draw_helpers.h"
#include "runtime/platform/bitmap.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"

namespace {

// Writes a bitmap made for saving as a PNG file and destroys it.
void WriteBitmap(const char* name, TBitmap* bitmap) {
  // Callers pass on whatever the conversion gave them, so null is accepted and nothing is written.
  if (bitmap == nullptr) return;
  // The file is written between Lock and Unlock, while the pixel pointer is in use. The bitmap
  // belongs to this function from the call on, so callers must not touch it afterwards.
  uint8_t* pixels = bitmap->Lock(0, nullptr, nullptr);
  if (pixels != nullptr) write_png_file(name, pixels, bitmap->GetWidth(), bitmap->GetHeight(), -1);
  bitmap->Unlock();
  delete bitmap;
}

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* path = QkGetString(args, 0);
  const int32_t frames = QkGetInt32(args, 1);
  // Both switches are numbers compared with 0, so a negative value counts as off, just like 0.
  const int32_t removeBack = QkGetInt32(args, 2), smooth = QkGetInt32(args, 3);
  const int32_t xOrigin = QkGetInt32(args, 4), yOrigin = QkGetInt32(args, 5);
  Result_SetSprite(result, Sprite_Add(path, frames, false, removeBack > 0, smooth > 0, false, xOrigin, yOrigin));
}

void F_SpriteAddExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* path = QkGetString(args, 0);
  const int32_t frames = QkGetInt32(args, 1);
  const int32_t xOrigin = QkGetInt32(args, 2), yOrigin = QkGetInt32(args, 3);
  const bool prefetch = QkGetBool(args, 4);
  Result_SetSprite(result, Sprite_AddExt(path, frames, xOrigin, yOrigin, prefetch));
}

// Answers a status, not a new index: -1 when the sprite does not exist, 1 when the replacement
// worked and 0 when it failed.
void F_SpriteReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const char* path = QkGetString(args, 1);
  const int32_t frames = QkGetInt32(args, 2);
  const int32_t removeBack = QkGetInt32(args, 3), smooth = QkGetInt32(args, 4);
  const int32_t xOrigin = QkGetInt32(args, 5), yOrigin = QkGetInt32(args, 6);
  if (!Sprite_Exists(index)) {
    Result_SetSprite(result, -1);
    return;
  }
  const bool done = Sprite_Replace(index, path, frames, true, removeBack > 0, smooth > 0, true, xOrigin, yOrigin);
  Result_SetSprite(result, done ? 1 : 0);
}

// Lays the frames side by side in one bitmap, each in a cell as wide as the sprite: 3 frames of 32
// x 16 give a 96 x 16 strip, with frame 2 starting at column 64.
void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const char* name = QkGetString(args, 1);
  const CSprite* s = Sprite_Get(index);
  if (name == nullptr || s == nullptr) return;
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_save_strip: not supported for vector sprites");
    return;
  }
  if (s->frameCount <= 0) return;
  // Multiplied in 64 bits so that the limit test below sees the true width: 70000 frames of 40000
  // pixels make 2800000000, which an int32 cannot hold.
  const int64_t stripWidth = int64_t(s->frameCount) * s->width;
  // Opaque black where a frame leaves the strip uncovered. Only a strip no
  // bitmap can hold is refused.
  CBitmap32 strip = stripWidth <= INT32_MAX ? CBitmap32(int32_t(stripWidth), s->height, 0) : CBitmap32();
  // A strip that was too wide arrives here as an empty bitmap and shares this message with one
  // that got no pixels.
  if (!strip.HasPixels()) {
    g_Console->Output("sprite_save_strip() failed - the strip (%lld x %d) is too large\n",
                      static_cast<long long>(stripWidth), s->height);
    return;
  }
  const int32_t w = strip.GetWidth(), h = strip.GetHeight();
  for (int32_t i = 0; i < s->frameCount; ++i) {
    // The list of bitmaps can be shorter than frameCount, so the index is tested before the
    // access. One missing frame gives up the whole strip, and no file is written because that
    // happens only after the loop.
    if (size_t(i) >= s->frameBitmaps.size() || !s->frameBitmaps[size_t(i)].HasPixels()) {
      g_Console->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    // A frame of another size is copied clipped to its cell.
    const CBitmap32& b = s->frameBitmaps[size_t(i)];
    // Without the clip, a 40 pixel wide frame in a 32 pixel cell would run 8 pixels into the next
    // cell, and past the end of the row from the last one.
    const int32_t cw = std::min(b.GetWidth(), s->width), ch = std::min(b.GetHeight(), h);
    for (int32_t y = 0; y < ch; ++y) {
      const uint32_t* from = b.Pixels() + size_t(y) * size_t(b.GetWidth());
      // Row offset plus cell offset: in the 96 pixel wide strip, row 2 of frame 1 starts at 2 * 96
      // + 1 * 32 = 224.
      std::copy(from, from + cw, strip.Pixels() + size_t(y) * size_t(w) + size_t(i) * size_t(s->width));
    }
  }
  WriteBitmap(name, strip.ToTBitmap());
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = SpriteArg(args, 0, false);
  const int32_t frame = QkGetInt32(args, 1);
  const char* name = QkGetString(args, 2);
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return;
  if (s->kind != SPRITE_KIND_BITMAP) {
    Code_Error("sprite_save: not supported for vector sprites");
    return;
  }
  // The bitmap's own size: it is what holds the pixels.
  TBitmap* bitmap = s->GetFrameBitmapForSave(frame);
  // The frame number is not checked in this function; a null from the getter ends the call with a
  // console message instead of a script error.
  if (bitmap == nullptr) {
    g_Console->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  WriteBitmap(name, bitmap);
}

// The handlers ignore argc and read fixed positions, so the count in a row has to cover the
// highest one read: F_SpriteAdd reads up to args[5] and needs 6.
const BuiltinRow kAddRows[] = {
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
};

const BuiltinRow kReplaceRows[] = {
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
};

const BuiltinRow kSaveRows[] = {
    {"sprite_save", F_SpriteSave, 3},
};

}  // namespace

BuiltinGroup Sprite_AddBuiltins() { return BuiltinGroup_Of(kAddRows); }
BuiltinGroup Sprite_ReplaceBuiltins() { return BuiltinGroup_Of(kReplaceRows); }
BuiltinGroup Sprite_SaveBuiltins() { return BuiltinGroup_Of(kSaveRows); }
