// Texture groups added at run time (texturegroup_add, texturegroup_delete) and
// the sprites their definitions cut from the new pages.
//
// Errors: a name already used, a missing buffer or file, JSON that does not
// parse, and a definition that fails (a sprite definition that is no struct, an
// unknown key at the top) raise script errors; other definition messages go to
// the console, one per line.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/builtins/builtin_rows.h"

class QkObjectBase;
class CSprite;
struct TextureGroup;
struct TPageEntry;

BuiltinGroup TextureGroup_AddBuiltins();

// The definition's parts, each printing its own messages.
void TextureGroup_InitDefinitionKeys();
bool TextureGroup_ParseDefinition(int32_t groupIndex, QkObjectBase* definition);
int32_t TextureGroup_ParseSprite(const TextureGroup* group, const char* name, QkObjectBase* definition);
// One definition's parse: the sprites made so far (in the group's list even
// when a later value raises) and what its masks may still take. The masks of
// a group together take at most kTextureGroupMaskBytes.
constexpr int64_t kTextureGroupMaskBytes = 134217728;
struct GroupParse {
  std::vector<int32_t> sprites;
  int64_t maskBytesLeft = kTextureGroupMaskBytes;
};
int32_t TextureGroup_ParseSprite(const TextureGroup* group, const char* name, QkObjectBase* definition,
                                 GroupParse* parse);
void Mask_SetBit(std::vector<uint8_t>* mask, uint32_t rowBytes, int32_t x, int32_t y);
