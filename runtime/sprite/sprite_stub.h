// Sprites as instances see them: the sprite table and the fields that bounding
// boxes, image counts and collision tests read. Stub until sprites land: a table
// that tests fill; precise masks are solid (every pixel of the bounding rectangle
// is set) and there are no nine-slice, skeleton or sequence sprites.
#pragma once

#include <cstdint>

// Sprite kinds and collision kinds.
enum : int32_t { SPRITE_KIND_BITMAP = 0, SPRITE_KIND_SKELETON = 2 };
enum : int32_t {
  SPRITE_COLLISION_RECT = 0,
  SPRITE_COLLISION_PRECISE = 1,
  SPRITE_COLLISION_ROTATED = 2,
  SPRITE_COLLISION_SKELETON = 3,
};

class CSprite {
 public:
  // Precise mask tests of a placed frame (stub: the mask covers its rectangle).
  bool PointCollision(int32_t frame, float x, float y, float px, float py) const;
  bool RectangleCollision(int32_t frame, float x1, float y1, float x2, float y2) const;
  bool EllipseCollision(int32_t frame, float x1, float y1, float x2, float y2) const;
  bool LineCollision(int32_t frame, float x1, float y1, float x2, float y2) const;
  bool InstanceCollision(int32_t frame, const CSprite* other, int32_t otherFrame) const;
  // A frame's collision mask bits (stub: none, every pixel is set), and the bit at
  // a pixel of the sprite (false outside the sprite).
  const uint8_t* GetMaskData(int32_t frame) const;
  bool TestMaskPixel(const uint8_t* mask, int32_t x, int32_t y, float xscale, float yscale) const;

  int32_t kind = SPRITE_KIND_BITMAP;
  int32_t collisionKind = SPRITE_COLLISION_RECT;
  float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // inclusive, sprite pixels
  int32_t originX = 0, originY = 0;
  int32_t width = 0, height = 0;
  int32_t frameCount = 1;
  float playbackSpeed = 1;
  int32_t playbackSpeedType = 0;  // 1 = per game frame
};

// The sprite with that index, or null when out of range or empty.
CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Count();

// Texture id of a sprite's first frame, -1 when the sprite has none (stub: none).
int32_t Sprite_GetFirstFrameTexture(int32_t sprite);

// Filling the stub (the table keeps the pointers; Reset forgets them).
void SpriteStub_Set(int32_t index, CSprite* sprite);
void SpriteStub_Reset();
