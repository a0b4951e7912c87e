/*
 * Answers script queries about tile sets. Each builtin takes the tile set's index from its first
 * argument, looks the background up and writes into the caller's result. The texture and UV
 * queries go through a lookup that raises an error for an unknown index, while the description
 * query quietly leaves the result as it was. The description is a struct that nests a second one
 * holding the animation frames.
 */
#include "runtime/world/builtins/tileset_builtins.h"

#include <string>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/struct.h"
#include "runtime/world/background.h"

namespace {

// Callers still test the pointer, so after a failed lookup nothing is written to the result.
const CBackground* Tileset(const RValue* args) {
  const CBackground* b = Background_Get(QkGetInt32(args, 0));
  if (b == nullptr) Code_Error("Trying to get texture from non-existing tileset.");
  return b;
}

// Each animated tile by number: its frames up to the first empty one. A tile
// whose frames only ever show itself is not animated.
QkObjectBase* AnimatedTiles(const CBackground* b) {
  QkObjectBase* frames = Struct_New();
  if (frames == nullptr || b->tileFrames == nullptr || b->frameCount <= 0) return frames;
  for (int32_t t = 0; t < b->tileCount; ++t) {
    // The table holds frameCount entries per tile, one tile after another: with 4 frames, tile 3
    // starts at entry 12.
    const uint32_t* row = b->tileFrames + size_t(t) * size_t(b->frameCount);
    if (row[0] == 0) continue;
    int32_t n = 0;
    bool moves = false;
    // With tile 5, a row 5, 6, 0 gives the list [5, 6], while 5, 5, 0 never sets the flag and is
    // left out.
    for (; n < b->frameCount && row[n] != 0; ++n) moves = moves || row[n] != uint32_t(t);
    if (!moves) continue;
    RValue list;
    RValue_SetUndefined(&list);
    ArrayRef* a = Array_NewValue(&list, n);
    for (int32_t i = 0; a != nullptr && i < n; ++i) RValue_SetReal(&a->items[i], row[i]);
    frames->AddValueMember(std::to_string(t).c_str(), &list, 0);
    RValue_Free(&list);
  }
  return frames;
}

}  // namespace

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (const CBackground* b = Tileset(args)) Result_SetTexture(result, b->GetTexturePageEntry());
}

void F_TilesetGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (const CBackground* b = Tileset(args)) Result_SetUvs(result, b->entry, 8);
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetText(result, Background_GetName(QkGetInt32(args, 0)));
}

void F_TilesetGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CBackground* b = Background_Get(QkGetInt32(args, 0));
  if (b == nullptr) return;
  QkObjectBase* s = Struct_New();
  if (s == nullptr) return;
  s->AddRealMember("width", b->GetWidth(), 0);
  s->AddRealMember("height", b->GetHeight(), 0);
  // Without a texture page entry the background's own texture id is reported.
  s->AddRealMember("texture", b->entry != nullptr ? b->entry->texture : b->textureId, 0);
  s->AddRealMember("tile_width", b->tileWidth, 0);
  s->AddRealMember("tile_height", b->tileHeight, 0);
  s->AddRealMember("tile_horizontal_separator", b->separatorX, 0);
  s->AddRealMember("tile_vertical_separator", b->separatorY, 0);
  s->AddRealMember("tile_border_x", b->borderX, 0);
  s->AddRealMember("tile_border_y", b->borderY, 0);
  s->AddRealMember("tile_columns", b->columns, 0);
  s->AddRealMember("tile_count", b->tileCount, 0);
  s->AddRealMember("frame_count", b->frameCount, 0);
  // Stored in microseconds and reported in milliseconds with the fraction kept: 33333 becomes
  // 33.333.
  s->AddRealMember("frame_length_ms", double(b->frameTimeUs) / 1000.0, 0);
  s->AddObjectMember("frames", AnimatedTiles(b), 0);
  s->AddRealMember("sprite_index", b->spriteIndex, 0);
  Result_SetObject(result, s);
}
