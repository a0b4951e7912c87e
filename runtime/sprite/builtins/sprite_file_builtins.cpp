// Sprites from image files and URLs, and frames saved as PNG files in the save
// area. Image bytes are untrusted: what cannot be read or decoded gives -1.
#include "runtime/sprite/builtins/sprite_file_builtins.h"

#include <algorithm>
#include <vector>

#include "runtime/gfx/draw_helpers.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"

namespace {

// The PNG writer's side limit: larger strips are refused before anything is made.
constexpr int64_t kLargestSaveSide = 65535;

void F_SpriteAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* path = QkGetString(args, 0);
  const int32_t frames = QkGetInt32(args, 1);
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
  const int64_t stripWidth = int64_t(s->frameCount) * s->width;
  if (stripWidth > kLargestSaveSide || s->height > kLargestSaveSide) {
    g_Console->Output("sprite_save_strip() failed - the strip (%lld x %d) is too large\n",
                      static_cast<long long>(stripWidth), s->height);
    return;
  }
  const int32_t w = int32_t(stripWidth), h = s->height;
  // Opaque black where a frame leaves the strip uncovered.
  std::vector<uint32_t> strip(size_t(w) * size_t(h), 0xFF000000u);
  for (int32_t i = 0; i < s->frameCount; ++i) {
    if (size_t(i) >= s->frameBitmaps.size() || s->frameBitmaps[size_t(i)].Empty()) {
      g_Console->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    // A frame of another size is copied clipped to its cell.
    const SpriteBitmap& b = s->frameBitmaps[size_t(i)];
    const int32_t cw = std::min(b.width, s->width), ch = std::min(b.height, h);
    for (int32_t y = 0; y < ch; ++y) {
      const uint32_t* from = b.pixels.data() + size_t(y) * size_t(b.width);
      std::copy(from, from + cw, strip.data() + size_t(y) * size_t(w) + size_t(i) * size_t(s->width));
    }
  }
  write_png_file(name, reinterpret_cast<const uint8_t*>(strip.data()), w, h, -1);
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
  const bool has = frame >= 0 && frame < s->frameCount && size_t(frame) < s->frameBitmaps.size() &&
                   !s->frameBitmaps[size_t(frame)].Empty();
  if (!has) {
    g_Console->Output("sprite_save() failed - no bitmap data available\n");
    return;
  }
  // The bitmap's own size: it is what holds the pixels.
  const SpriteBitmap& b = s->frameBitmaps[size_t(frame)];
  write_png_file(name, reinterpret_cast<const uint8_t*>(b.pixels.data()), b.width, b.height, -1);
}

const BuiltinRow kRows[] = {
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_save", F_SpriteSave, 3},
};

}  // namespace

BuiltinGroup Sprite_FileBuiltins() { return BuiltinGroup_Of(kRows); }
