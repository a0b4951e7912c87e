// Editing sprites at run time: copies (duplicate, assign), merging frames of
// one sprite into another and taking transparency from another sprite. Frames
// of the data file are read back from their pages when a copy needs pixels.
#include <algorithm>

#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_bitmap.h"

void CSprite::AssignFrom(const CSprite& source) {
  if (source.kind != SPRITE_KIND_BITMAP || &source == this) return;
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  width = source.width;
  height = source.height;
  bboxLeft = source.bboxLeft, bboxTop = source.bboxTop, bboxRight = source.bboxRight;
  bboxBottom = source.bboxBottom;
  transparent = source.transparent;
  smooth = source.smooth;
  preload = source.preload;
  bboxMode = source.bboxMode;
  collisionKind = source.collisionKind;
  originX = source.originX;
  originY = source.originY;
  boundingRadius = source.boundingRadius;
  frameCount = source.frameCount;
  separateMasks = source.separateMasks;
  if (source.fromGameData && source.frameBitmaps.empty()) {
    // The pages stay the data file's: the copy shows the same entries.
    frameEntries = source.frameEntries;
    fromGameData = true;
  } else {
    frameBitmaps = source.frameBitmaps;
    fromGameData = false;
    CreateTextures();
    BuildOwnedEntries();
  }
  BuildMasks();
  if (source.nineSlice != nullptr) {
    auto* copy = new CNineSliceData();
    SetNineSlice(copy);
    copy->SetInsets(source.nineSlice->left, source.nineSlice->top, source.nineSlice->right, source.nineSlice->bottom);
    copy->enabled = source.nineSlice->enabled;
    for (int32_t i = 0; i < 5; ++i) copy->SetTileMode(i, source.nineSlice->tilemode[i]);
    copy->MarkDirty();
  }
}

bool CSprite::Merge(const CSprite& source) {
  if (fromGameData) return false;
  if (frameCount <= 0) {
    width = source.width;
    height = source.height;
  }
  // Pixels of the source first: merging a sprite into itself reads what it had.
  std::vector<SpriteBitmap> added;
  for (int32_t f = 0; f < source.frameCount; ++f) {
    SpriteBitmap b = source.FrameBitmapOrPage(f);
    SpriteBitmap_Resize(&b, width, height);
    added.push_back(std::move(b));
  }
  frameBitmaps.resize(size_t(std::max(frameCount, 0)));
  for (SpriteBitmap& b : added) frameBitmaps.push_back(std::move(b));
  frameCount = int32_t(frameBitmaps.size());
  CreateTextures();
  BuildOwnedEntries();
  ComputeBoundingBox();
  BuildMasks();
  return true;
}

bool CSprite::SetAlphaFromSprite(const CSprite& source) {
  if (source.frameCount <= 0) return true;
  if (!HasFrameBitmaps() || source.frameBitmaps.empty()) return false;
  // A copy first: the source may be this sprite.
  const std::vector<SpriteBitmap> masks = source.frameBitmaps;
  for (size_t i = 0; i < frameBitmaps.size(); ++i) {
    SpriteBitmap_ApplyAlphaMask(&frameBitmaps[i], masks[i % masks.size()]);
  }
  CreateTextures();
  BuildOwnedEntries();
  return true;
}

int32_t Sprite_Duplicate(int32_t index) {
  const CSprite* source = Sprite_Get(index);
  if (source == nullptr) return -1;
  const int32_t copyIndex = Sprite_New(nullptr);
  CSprite* copy = Sprite_Get(copyIndex);
  copy->AssignFrom(*Sprite_Get(index));
  // A copy of the data file's frames gets pixels of its own when they can be
  // read back, so that it can be edited.
  if (copy->frameBitmaps.empty() && copy->kind == SPRITE_KIND_BITMAP && copy->GenerateAllFrameBitmaps()) {
    copy->frameEntries.clear();
    copy->fromGameData = false;
    copy->CreateTextures();
    copy->BuildOwnedEntries();
    copy->BuildMasks();
  }
  return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
  if (destination < 0 || destination >= Sprite_Count()) return false;
  const CSprite* from = Sprite_Get(source);
  if (from == nullptr) return false;
  CSprite* to = Sprite_Get(destination);
  if (to == nullptr) to = Sprite_Put(destination, nullptr, nullptr, true);
  to->AssignFrom(*from);
  return true;
}
