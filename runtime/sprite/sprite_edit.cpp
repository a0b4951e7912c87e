// Editing sprites at run time: copies (duplicate, assign), merging frames of
// one sprite into another and taking transparency from another sprite. Frames
// of the data file are read back from their pages when a copy needs pixels.
#include <algorithm>

#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"

namespace {

// A new texture of the whole texture read back, in its format; -1 when it
// cannot be read.
int32_t CopyTexture(int32_t id) {
  Texture* t = id >= 0 ? GR_Texture_GetDevice(id) : nullptr;
  if (t == nullptr) return -1;
  // The whole image: a texture the texture scale reduced is read at full size.
  int32_t w = 0, h = 0;
  uint8_t* pixels = Graphics::ReadWholeTexturePixels(t, &w, &h);
  if (pixels == nullptr) return -1;
  const int32_t copy =
      GR_Texture_CreateFromPixels(w, h, pixels, w * Graphics::BytesPerTexel(t->format) * h, t->format, 0);
  MemoryManager::Free(pixels);
  return copy;
}

// Frames kept only in textures (no bitmaps, entries of their own): copies of
// the source's textures, and of its entries each naming the copy of its
// texture, target rectangles scaled by (u, v). An entry on a page the source
// does not hold in its own textures (a texture group's page) is on a copy of
// that page as well: the copy must not draw nothing, nor lean on a page its
// group may delete.
void CopyTextureFrames(const CSprite& source, float u, float v, std::vector<int32_t>* textures,
                       std::vector<TPageEntry>* entries) {
  std::vector<int32_t> from = source.frameTextures;
  for (const TPageEntry& e : source.ownedEntries) {
    if (e.texture >= 0 && std::find(from.begin(), from.end(), int32_t(e.texture)) == from.end()) {
      from.push_back(e.texture);
    }
  }
  std::vector<int32_t> copies;
  for (int32_t id : from) copies.push_back(CopyTexture(id));
  for (TPageEntry e : source.ownedEntries) {
    const auto at = std::find(from.begin(), from.end(), int32_t(e.texture));
    e.texture = int16_t(at != from.end() ? copies[size_t(at - from.begin())] : -1);
    // Entries hold 16 bits: a large scale saturates.
    e.xOffset = Real_ToInt<int16_t>(float(e.xOffset) * u);
    e.cropWidth = Real_ToInt<int16_t>(float(e.cropWidth) * u);
    e.yOffset = Real_ToInt<int16_t>(float(e.yOffset) * v);
    e.cropHeight = Real_ToInt<int16_t>(float(e.cropHeight) * v);
    entries->push_back(e);
  }
  textures->insert(textures->end(), copies.begin(), copies.end());
}

bool KeptInTextures(const CSprite& s) { return s.frameBitmaps.empty() && !s.onDataPages && !s.ownedEntries.empty(); }

}  // namespace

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
  // The separate-masks flag stays this sprite's: its masks are made below.
  if (source.onDataPages) {
    // The pages stay the data file's: the copy shows the same entries, and
    // takes the bitmaps along when there are any, with no textures of its own.
    frameEntries = source.frameEntries;
    frameBitmaps = source.frameBitmaps;
    onDataPages = true;
  } else if (KeptInTextures(source)) {
    std::vector<TPageEntry> entries;
    CopyTextureFrames(source, 1, 1, &frameTextures, &entries);
    onDataPages = false;
    SetOwnedEntries(entries);
  } else {
    frameBitmaps = source.frameBitmaps;
    onDataPages = false;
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
  if (frameCount <= 0) {
    width = source.width;
    height = source.height;
  }
  // Frames on the data file's pages cannot take more either: the entry table is
  // the data file's.
  if (fromGameData || onDataPages) return false;
  // A source on the data file's pages has no textures to copy: this sprite's
  // frames are then read back into bitmaps and both go the bitmap way.
  if (KeptInTextures(*this) && source.ownedEntries.empty()) GenerateAllFrameBitmaps();
  if (KeptInTextures(*this)) {
    // Frames kept only in textures take the source's textures and entries as
    // they are, scaled to this sprite's size.
    const float u = float(width) / float(std::max(source.width, 1));
    const float v = float(height) / float(std::max(source.height, 1));
    const float box[4] = {source.bboxLeft * u, source.bboxTop * v, source.bboxRight * u, source.bboxBottom * v};
    std::vector<TPageEntry> entries = ownedEntries;
    CopyTextureFrames(source, u, v, &frameTextures, &entries);
    SetOwnedEntries(entries);
    frameCount += source.frameCount;
    bboxLeft = std::min(bboxLeft, box[0]), bboxTop = std::min(bboxTop, box[1]);
    bboxRight = std::max(bboxRight, box[2]), bboxBottom = std::max(bboxBottom, box[3]);
    BuildMasks();
    return true;
  }
  // Pixels of the source first: merging a sprite into itself reads what it had.
  std::vector<CBitmap32> added;
  for (int32_t f = 0; f < source.frameCount; ++f) {
    CBitmap32 b = source.FrameBitmapOrPage(f);
    b.Resize(width, height);
    added.push_back(std::move(b));
  }
  frameBitmaps.resize(size_t(std::max(frameCount, 0)));
  for (CBitmap32& b : added) frameBitmaps.push_back(std::move(b));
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
  const std::vector<CBitmap32> masks = source.frameBitmaps;
  for (size_t i = 0; i < frameBitmaps.size(); ++i) {
    frameBitmaps[i].ApplyAlphaMask(&masks[i % masks.size()]);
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
    copy->onDataPages = false;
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
