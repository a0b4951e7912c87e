// The glyph cache of a rasterised font: one square RGBA texture cut into equal
// cells, reused in least-recently-used order, filled by FreeType on first use.
#pragma once

#include <cstdint>

class CFontKw;
typedef struct FT_FaceRec_* FT_Face;

struct GlyphSlot {
  GlyphSlot* next = nullptr;  // toward least recent
  GlyphSlot* previous = nullptr;
  struct CFontGlyph* glyph = nullptr;
  int32_t x = 0, y = 0;  // inner top-left corner of the cell
  int64_t lastFrame = -1;
};

// The largest cache side: a texture of 16384 x 16384 texels (1 GiB).
constexpr int32_t kLargestGlyphCacheSide = 16384;

class GlyphCache {
 public:
  // Takes the face. A side below 1 or above the largest, or a texture without
  // pixels, leaves the cache without pixels (HasPixels); the texture, when one
  // was made, is still Texture() for its owner to free.
  GlyphCache(FT_Face face, int32_t side, int32_t spread, bool antiAlias);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  bool Valid() const { return m_texture >= 0 && m_pixels != nullptr; }
  int32_t Texture() const { return m_texture; }
  int32_t Side() const { return m_width; }
  // The glyph at `index` of the font: rendered when not cached, slot stamped.
  void Use(CFontKw* font, int32_t index);
  // Drops every cached glyph (cell size kept).
  void Reset(CFontKw* font);
  void SetSDF(CFontKw* font, bool sdf, int32_t spread);
  bool RendersSDF() const { return m_sdf; }
  int32_t Resets() const { return m_resets; }
  // The texture's pixels (RGBA, side x side), for tests.
  const uint8_t* Pixels() const { return m_pixels; }

 private:
  GlyphSlot* CacheGlyph(CFontKw* font, CFontGlyph* glyph);
  void FreeSlots();
  void Touch(GlyphSlot* slot);

  FT_Face m_face;
  uint8_t* m_pixels = nullptr;
  int32_t m_texture = -1;
  GlyphSlot* m_mostRecent = nullptr;
  GlyphSlot* m_leastRecent = nullptr;
  GlyphSlot* m_slotBlock = nullptr;
  int32_t m_slotCount = 0;
  int32_t m_cellWidth = -1, m_cellHeight = -1;
  int32_t m_width = 0, m_height = 0;
  int32_t m_padX = 2, m_padY = 2;
  int32_t m_spread = 8;
  int32_t m_resets = 0;
  bool m_sdf = false;
  bool m_antiAlias = true;
};
