// Stub of the sprite table until sprites land.
#include "runtime/sprite/sprite_stub.h"

#include <cstddef>
#include <vector>

namespace {
// Allocated at the first call and not destroyed at exit, so static constructors and destructors
// elsewhere can still use it.
std::vector<CSprite*>& Table() {
  static auto* table = new std::vector<CSprite*>();
  return *table;
}
}  // namespace

bool CSprite::PointCollision(int32_t, float, float, float, float) const { return true; }
bool CSprite::RectangleCollision(int32_t, float, float, float, float) const { return true; }
bool CSprite::EllipseCollision(int32_t, float, float, float, float) const { return true; }
bool CSprite::LineCollision(int32_t, float, float, float, float) const { return true; }
bool CSprite::InstanceCollision(int32_t, const CSprite*, int32_t) const { return true; }
const uint8_t* CSprite::GetMaskData(int32_t) const { return nullptr; }
// Mask and scales are ignored, so the null that GetMaskData returns is a valid argument here. A
// sprite left at its default size of 0 by 0 has no set pixel.
bool CSprite::TestMaskPixel(const uint8_t*, int32_t x, int32_t y, float, float) const {
  return x >= 0 && y >= 0 && x < width && y < height;
}

int32_t Sprite_GetFirstFrameTexture(int32_t) { return -1; }

CSprite* Sprite_Get(int32_t index) {
  return index >= 0 && size_t(index) < Table().size() ? Table()[size_t(index)] : nullptr;
}
bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }
int32_t Sprite_Count() { return int32_t(Table().size()); }

void SpriteStub_Set(int32_t index, CSprite* sprite) {
  if (index < 0) return;
  // Setting index 5 in an empty table makes six slots, the first five null, and Sprite_Count then
  // gives 6.
  if (size_t(index) >= Table().size()) Table().resize(size_t(index) + 1, nullptr);
  Table()[size_t(index)] = sprite;
}
// The sprites are not deleted: they still belong to whoever set them.
void SpriteStub_Reset() { Table().clear(); }
