// Sprite fonts: a glyph per sprite frame. The glyph record's width word holds
// the frame to draw; the shift comes from the frame's trimmed width (proportional)
// or the sprite's width.
#include <algorithm>
#include <vector>

#include "runtime/gfx/texture_table.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/platform/utf8.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"

CFontKw::CFontKw(int32_t sprite, const char* characterMap, bool proportional, int32_t separation) {
  SetDefaults();
  std::vector<uint32_t> codes;
  for (const char* p = characterMap != nullptr ? characterMap : ""; *p != '\0';) {
    codes.push_back(static_cast<uint32_t>(Utf8_DecodeChar(&p)));
  }
  MakeSpriteFont(sprite, codes.data(), int32_t(codes.size()), proportional, separation);
}

void CFontKw::MakeSpriteFont(int32_t sprite, const uint32_t* codes, int32_t count, bool proportional,
                             int32_t separation) {
  Clear();
  const CSprite* s = Sprite_Get(sprite);
  if (s == nullptr) {
    m_valid = false;
    return;
  }
  m_faceName = EngineString_Dup(Sprite_GetName(sprite), __FILE__, __LINE__);
  m_sprite = sprite;
  const int32_t frames = std::max(s->frameCount, 0);
  // Characters past the last frame are dropped: 100 codes on a 64-frame sprite give 64 glyphs.
  int32_t n = std::min(std::max(count, 0), frames);
  // Only the kept codes are searched, so a space cut off by the frame limit counts as absent and
  // gets the extra record.
  const bool hasSpace = std::find(codes, codes + n, uint32_t(' ')) != codes + n;
  const int32_t total = n + (hasSpace ? 0 : 1);
  auto* records = static_cast<CFontGlyph*>(MemoryManager_calloc(size_t(total), sizeof(CFontGlyph)));
  auto** table = static_cast<CFontGlyph**>(MemoryManager_calloc(size_t(total), sizeof(CFontGlyph*)));
  if (records == nullptr || table == nullptr) {
    // One of the two allocations may have succeeded, so both are released before giving up.
    MemoryManager_free(records);
    MemoryManager_free(table);
    m_valid = false;
    return;
  }
  // Trimmed frames measure from their page entry; the rest span the sprite.
  const bool trimmed = !s->frameEntries.empty() && s->kind != SPRITE_KIND_SWF && s->kind != SPRITE_KIND_SVG;
  int32_t widest = -999;
  for (int32_t i = 0; i < total; ++i) {
    const bool added = i == n;
    // Glyph codes are 16-bit: a code point beyond them can never be asked for.
    const uint32_t code = added ? uint32_t(' ') : codes[i];
    float left = 0, right = float(s->width);
    const TPageEntry* e = trimmed && i < frames ? s->GetFrameTPE(i) : nullptr;
    if (e != nullptr) {
      left = e->xOffset;
      right = float(e->xOffset + e->cropWidth);
    } else if (!trimmed && i < frames) {
      float bounds[4];
      s->GetFrameBounds(i, bounds);
      left = bounds[0];
      right = bounds[2];
    }
    CFontGlyph& g = records[i];
    g.code = code <= 0xFFFF ? uint16_t(code) : 0;
    g.width = int16_t(i);
    g.height = int16_t(s->height);
    if (proportional) {
      g.shift = int16_t(Real_ToInt32(right - left + float(separation)));
      // A frame trimmed to xOffset 3 and cropWidth 10, with separation 2, advances by 10 + 2 = 12
      // and gets xOffset -3, which cancels its empty left margin.
      g.xOffset = int16_t(Real_ToInt32(-left));
    } else {
      g.shift = int16_t(s->width + separation);
    }
    // The added space must not count toward the maximum it is about to receive; a space from the
    // map is skipped too and keeps its own shift.
    if (g.code != ' ') widest = std::max(widest, int32_t(g.shift));
    table[i] = &g;
  }
  // With other shifts of 7, 12 and 9, the added space advances by 12.
  if (!hasSpace) records[n].shift = int16_t(widest);
  // Only the pointers are sorted; the records stay in frame order. A stable sort keeps the entries
  // of a repeated character in map order.
  std::stable_sort(table, table + total, [](const CFontGlyph* a, const CFontGlyph* b) { return a->code < b->code; });
  m_glyphs = table;
  // The table's pointers lead into this block, so it must live as long as the table is used.
  m_glyphBlock = records;
  m_glyphCount = total;
  m_lineHeight = s->height;
  m_first = table[0]->code;
  m_last = m_first + total;
}
