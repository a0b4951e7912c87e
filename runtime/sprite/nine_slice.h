// Nine-slice settings of a bitmap sprite: four insets cut a frame into a 3 x 3
// grid; drawn at another size the corners keep their pixel size, the edges fill
// their length and the centre the rest, each by its tile mode.
//
// The settings are a collected script struct ("NineSlice"): scripts read and
// write its insets, "enabled" and "tilemode" as properties, and a sprite keeps
// the struct it uses alive through its collector proxy (sprite.h).
//
// Errors: drawing raises none; bad insets (negative, or wider than the frame)
// are drawn clipped to the frame's image, never read outside it. The property
// setters raise the errors scripts see (nine_slice_struct.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/value/qk_object.h"

class CSprite;

// Object kind of nine-slice structs.
constexpr int32_t kObjectKindNineSlice = 20;

enum NineSliceTileMode : int32_t {
  NINESLICE_STRETCH = 0,
  NINESLICE_REPEAT = 1,
  NINESLICE_MIRROR = 2,
  NINESLICE_SINGLE = 3,  // any unknown value draws like this
  NINESLICE_HIDE = 4,
};
// Tile-mode slots: the edges, then the centre.
enum : int32_t { NINESLICE_LEFT = 0, NINESLICE_TOP = 1, NINESLICE_RIGHT = 2, NINESLICE_BOTTOM = 3, NINESLICE_CENTRE = 4 };

// One quad of a laid-out frame: target corners relative to the target's
// top-left corner (signs applied) and frame-pixel source corners (u0 > u1 when
// the tile is mirrored).
struct NineSliceQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class CNineSliceData : public QkObjectBase {
 public:
  // Registered with the collector and given its class; held by nobody yet, so
  // the maker must store it (or push it as an owner) before anything else is
  // allocated.
  CNineSliceData();
  ~CNineSliceData() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool enabled = false;
  int32_t tilemode[5] = {0, 0, 0, 0, 0};

  // Insets and tile modes must go through here (or be followed by MarkDirty)
  // so that cached geometry is rebuilt.
  void SetInsets(int32_t l, int32_t t, int32_t r, int32_t b);
  void SetTileMode(int32_t slot, int32_t mode);
  void MarkDirty() { m_dirty = true; }

  // Draws the frame into a target of signed size (negative mirrors that axis).
  // With the origin kept, the sprite's origin (scaled with the target) lands on
  // (x, y); else the top-left corner does. Angle in degrees.
  void Draw(uint32_t colour, int32_t frame, const CSprite* sprite, bool originIgnored, float x, float y,
            float width, float height, float angle, float alpha);

  // The quads of a frame laid out at (signed) size; false (and no quads) when
  // the sprite has no such frame, or when the layout would make more quads
  // than the current target can show. Tests and the cache both build from this.
  bool Layout(const CSprite* sprite, int32_t frame, float width, float height,
              std::vector<NineSliceQuad>* out) const;

  // Cache state (read by tests).
  bool GeometryDirty() const { return m_dirty; }
  int32_t CachedVertexCount() const { return int32_t(m_vertices.size()); }

 private:
  struct CachedVertex {
    float x, y, u, v;
  };
  void BuildGeometry(int32_t frame, const CSprite* sprite, float width, float height);

  bool m_dirty = true;
  float m_cachedWidth = 0, m_cachedHeight = 0;
  int32_t m_cachedSprite = -1, m_cachedFrame = -1;
  std::vector<CachedVertex> m_vertices;
};

// Whether a script object is a nine-slice struct.
inline bool NineSlice_Is(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == kObjectKindNineSlice;
}
