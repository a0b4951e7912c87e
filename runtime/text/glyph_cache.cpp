/*
 * Keeps the rendered glyphs of one FreeType face in cells of a single texture and reuses the least
 * recently used cell for a new glyph. Use is the way in: a hit moves the slot to the front of the
 * list, a miss goes to CacheGlyph, which renders the glyph, takes the last slot and uploads that
 * cell. Reset rebuilds the grid when cells must grow or the SDF settings change. A glyph x of -1
 * is the shared sign that its pixels are not in the texture.
 */
#include "runtime/text/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/text/font.h"
#include "runtime/text/font_freetype.h"

namespace {
constexpr uint32_t kEmptyTexel = 0x00FFFFFFu;  // white, transparent

void Clear(uint8_t* pixels, int32_t stride, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (int32_t y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride));
    std::fill(row + left, row + right, kEmptyTexel);
  }
}
}  // namespace

GlyphCache::GlyphCache(FT_Face face, int32_t side, int32_t spread, bool antiAlias)
    : m_face(face), m_spread(spread), m_antiAlias(antiAlias) {
  // A side no texture takes (font_texture_page_size is a script's) makes none.
  if (side < 1 || side > kLargestGlyphCacheSide) return;
  std::vector<uint32_t> texels(size_t(side) * size_t(side), kEmptyTexel);
  m_texture = GR_Texture_CreateFromPixels(side, side, texels.data(), int32_t(texels.size() * 4), kSurfaceRGBA8, 0);
  ::Texture* t = m_texture >= 0 ? GR_Texture_GetDevice(m_texture) : nullptr;
  if (t == nullptr || t->pixels == nullptr) return;
  m_pixels = t->pixels;
  m_width = t->width;
  m_height = t->height;
  Clear(m_pixels, m_width * 4, 0, 0, m_width, m_height);
}

GlyphCache::~GlyphCache() {
  FreeSlots();
  // The cache owns the face it was given and must be destroyed before Font_FreeTypeShutdown,
  // because FT_Done_FreeType releases the library's faces as well.
  if (m_face != nullptr) FT_Done_Face(m_face);
}

void GlyphCache::FreeSlots() {
  MemoryManager_free(m_slotBlock);
  m_slotBlock = nullptr;
  m_mostRecent = m_leastRecent = nullptr;
  m_slotCount = 0;
}

void GlyphCache::Reset(CFontKw* font) {
  // Draws already queued may sample the old cells, so they go out before the cells pass to other
  // glyphs.
  Graphics::Flush();
  ++m_resets;
  for (int32_t i = 0; i < m_slotCount; ++i) {
    if (m_slotBlock[i].glyph != nullptr) m_slotBlock[i].glyph->x = m_slotBlock[i].glyph->y = -1;
  }
  // These entries point into the slot block that is freed next.
  if (font->m_slots != nullptr) std::fill(font->m_slots, font->m_slots + font->m_glyphCount, nullptr);
  FreeSlots();
  // Without a cell size there are no slots; CacheGlyph calls Reset again once a glyph has set one.
  if (m_cellWidth <= 0 || m_cellHeight <= 0 || m_pixels == nullptr) return;
  const int32_t stepX = m_cellWidth + 2 * m_padX;
  const int32_t stepY = m_cellHeight + 2 * m_padY;
  // A 256 x 256 texture with 20 x 30 cells and padding 2 has steps of 24 and 34, so 10 * 7 = 70
  // slots. One slot is made even when the cell cannot fit, and CacheGlyph then reports the
  // overflow.
  const int32_t count = std::max(1, (m_width / stepX) * (m_height / stepY));
  m_slotBlock = static_cast<GlyphSlot*>(MemoryManager_calloc(size_t(count), sizeof(GlyphSlot)));
  if (m_slotBlock == nullptr) return;
  m_slotCount = count;
  int32_t x = m_padX;
  int32_t y = m_padY;
  for (int32_t i = 0; i < count; ++i) {
    GlyphSlot& s = m_slotBlock[i];
    s.x = x;
    s.y = y;
    s.lastFrame = -1;
    s.previous = i > 0 ? &m_slotBlock[i - 1] : nullptr;
    s.next = i + 1 < count ? &m_slotBlock[i + 1] : nullptr;
    x += stepX;
    if (x > m_width - (m_cellWidth + m_padX)) {
      x = m_padX;
      y += stepY;
    }
  }
  m_mostRecent = &m_slotBlock[0];
  m_leastRecent = &m_slotBlock[count - 1];
}

void GlyphCache::Touch(GlyphSlot* s) {
  if (s == m_mostRecent) return;
  // Unlink, then put in front.
  if (s->previous != nullptr) s->previous->next = s->next;
  if (s->next != nullptr) s->next->previous = s->previous;
  // Needs s->previous, so it must run before that link is cleared.
  if (s == m_leastRecent) m_leastRecent = s->previous;
  s->previous = nullptr;
  s->next = m_mostRecent;
  if (m_mostRecent != nullptr) m_mostRecent->previous = s;
  m_mostRecent = s;
}

void GlyphCache::SetSDF(CFontKw* font, bool sdf, int32_t spread) {
  // Outside SDF mode a new spread does not affect the pixels, so it is stored without a reset.
  const bool changed = sdf != m_sdf || (sdf && spread != m_spread);
  m_sdf = sdf;
  m_spread = spread;
  if (changed) Reset(font);
}

void GlyphCache::Use(CFontKw* font, int32_t index) {
  auto* slot = static_cast<GlyphSlot*>(font->m_slots != nullptr ? font->m_slots[index] : nullptr);
  CFontGlyph* g = font->m_glyphs[index];
  // The slot may have passed to another glyph since, and a glyph that did not fit has a slot but x
  // = -1; the latter is tried again on each use.
  if (slot == nullptr || slot->glyph != g || g->x < 0) {
    slot = CacheGlyph(font, g);
    if (font->m_slots != nullptr) font->m_slots[index] = slot;
  } else {
    Touch(slot);
  }
  if (slot != nullptr) slot->lastFrame = Graphics::FrameCount();
}

GlyphSlot* GlyphCache::CacheGlyph(CFontKw* font, CFontGlyph* g) {
  if (m_pixels == nullptr) return nullptr;
  const int64_t frame = Graphics::FrameCount();
  bool rendered = false;
  FT_GlyphSlot src = nullptr;
  if (m_face != nullptr) {
    // The spread holds for the whole library, so another font may have changed it since the last
    // glyph.
    if (m_sdf) Font_SetFreeTypeSpread(m_spread);
    const FT_UInt index = FT_Get_Char_Index(m_face, g->code);
    // In SDF mode the second render call turns the finished bitmap into a distance field.
    rendered = FT_Load_Glyph(m_face, index, 0) == 0 &&
               FT_Render_Glyph(m_face->glyph, m_antiAlias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0 &&
               (!m_sdf || FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_SDF) == 0);
    src = m_face->glyph;
  }
  const FT_Pos ascender = m_face != nullptr ? m_face->size->metrics.ascender : 0;
  int32_t gap = 0;
  if (rendered) {
    // Metrics are in 1/64 pixel, and adding 63 rounds up: ascender 1152 and bearing 900 give 315
    // >> 6 = 4 blank rows above the glyph.
    gap = static_cast<int32_t>((ascender + 63 - src->metrics.horiBearingY) >> 6);
    const int32_t needW = static_cast<int32_t>(src->bitmap.width);
    const int32_t needH = std::max(0, gap) + static_cast<int32_t>(src->bitmap.rows);
    if (needW > m_cellWidth || needH > m_cellHeight) {
      m_cellWidth = std::max(m_cellWidth, needW);
      m_cellHeight = std::max(m_cellHeight, needH);
      // Reset frees the whole slot block, so a slot is chosen only after this point.
      Reset(font);
    }
  }
  GlyphSlot* slot = m_leastRecent;
  if (slot == nullptr) return nullptr;
  Touch(slot);
  if (slot->glyph != nullptr) {
    // The old glyph was used in this frame and a queued draw may still need its pixels, so the
    // queue is flushed before they are overwritten.
    if (slot->lastFrame == frame) Graphics::Flush();
    slot->glyph->x = slot->glyph->y = -1;
  }
  slot->glyph = g;
  g->x = static_cast<int16_t>(slot->x);
  g->y = static_cast<int16_t>(slot->y);
  const int32_t left = slot->x - m_padX;
  const int32_t top = slot->y - m_padY;
  const int32_t right = left + m_cellWidth + 2 * m_padX;
  const int32_t bottom = top + m_cellHeight + 2 * m_padY;
  if (left < 0 || top < 0 || right > m_width || bottom > m_height) {
    g_Console->Output(
        "ERROR: Font cache too small for font glyph - cache size is %dx%d, glyph bounds are %d,%d to %d,%d\n", m_width,
        m_height, left, top, right, bottom);
    g->x = g->y = -1;
    return slot;
  }
  const int32_t stride = m_width * 4;
  Clear(m_pixels, stride, left, top, right, bottom);
  if (rendered) {
    const FT_Bitmap& bm = src->bitmap;
    g->width = static_cast<int16_t>(bm.width);
    g->shift = static_cast<int16_t>((src->metrics.horiAdvance + 63) >> 6);
    g->xOffset = static_cast<int16_t>((src->metrics.horiBearingX + 63) >> 6);
    // A negative gap means the glyph rises above the ascender: -2 becomes yOffset -2, and the copy
    // starts at the cell's first row.
    if (gap < 0) {
      g->yOffset = static_cast<int16_t>(gap);
      gap = 0;
    }
    g->height = static_cast<int16_t>(int32_t(bm.rows) + gap);
    const int32_t rows = std::min(m_cellHeight - gap, static_cast<int32_t>(bm.rows));
    const int32_t cols = std::min(m_cellWidth, static_cast<int32_t>(bm.width));
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* in = bm.buffer + r * bm.pitch;
      uint8_t* out = m_pixels + size_t(slot->y + gap + r) * size_t(stride) + size_t(slot->x) * 4;
      for (int32_t c = 0; c < cols; ++c) {
        uint8_t a = 0;
        switch (bm.pixel_mode) {
          case FT_PIXEL_MODE_MONO:
            // Eight pixels share a byte, highest bit first: column 10 reads byte 1 with mask 0x20.
            a = (in[c >> 3] & (0x80 >> (c & 7))) != 0 ? 255 : 0;
            break;
          case FT_PIXEL_MODE_GRAY:
          case FT_PIXEL_MODE_LCD:
          case FT_PIXEL_MODE_LCD_V:
            a = in[c];
            break;
          case FT_PIXEL_MODE_GRAY2:
            a = static_cast<uint8_t>(((in[c >> 2] >> (6 - 2 * (c & 3))) & 3) * 63);
            break;
          case FT_PIXEL_MODE_GRAY4:
            a = static_cast<uint8_t>(((in[c >> 1] >> (4 - 4 * (c & 1))) & 15) * 7);
            break;
          default:
            break;
        }
        // Only alpha is written; the colour bytes stay white from the Clear above.
        out[4 * c + 3] = a;
      }
    }
  }
  ::Texture* t = GR_Texture_GetDevice(m_texture);
  if (t != nullptr) t->UpdateRegion(left, top, right - left, bottom - top);
  return slot;
}
