// Tile-set information builtins: the texture, UVs, name and a description of
// a tile set (registered among the tilemap builtins).
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetUvs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetName(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TilesetGetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
