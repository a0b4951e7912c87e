#include "runtime/gfx/opaque_regions.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"

namespace {

constexpr uint8_t kRegionOpaque = 1;  // kept for every finding
constexpr uint8_t kRingOpaque = 2;

struct Finding {
  const Texture* texture;
  uint8_t flags;
};
// Only opaque entries are kept: most entries of an atlas have transparent texels.
std::unordered_map<const TPageEntry*, Finding> s_found;

// Every texel of columns [x0, x1) of one row, clipped to the image, has alpha 255.
bool RowOpaque(const uint8_t* row, int32_t width, int32_t x0, int32_t x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, width);
  if (x0 >= x1) return true;
  for (const uint8_t* a = row + size_t(x0) * 4 + 3; x0 < x1; ++x0, a += 4) {
    if (*a != 255) return false;
  }
  return true;
}

}  // namespace

void OpaqueRegions_Forget(const Texture* texture) {
  for (auto it = s_found.begin(); it != s_found.end();) {
    it = it->second.texture == texture ? s_found.erase(it) : std::next(it);
  }
}

OpaqueRegionScan::OpaqueRegionScan(const Texture* texture, int32_t width, int32_t height)
    : m_texture(texture), m_width(width) {
  if (texture == nullptr) return;
  OpaqueRegions_Forget(texture);
  if (width <= 0 || height <= 0 || texture->textureId < 0) return;
  const size_t count = TextureHandle_DataEntryCount();
  for (size_t i = 0; i < count; ++i) {
    const TPageEntry* e = TextureHandle_DataEntry(i);
    if (e == nullptr || e->texture != texture->textureId || e->w <= 0 || e->h <= 0) continue;
    const int32_t x0 = e->x, y0 = e->y, x1 = int32_t(e->x) + e->w, y1 = int32_t(e->y) + e->h;
    // A region that leaves the image samples texels it does not hold.
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) continue;
    m_candidates.push_back({e, x0, y0, x1, y1, true, true});
  }
}

void OpaqueRegionScan::Rows(const uint8_t* rgba, int32_t y0, int32_t count) {
  if (rgba == nullptr || count <= 0) return;
  const int32_t y1 = y0 + count;
  const size_t stride = size_t(m_width) * 4;
  for (Candidate& c : m_candidates) {
    if (!c.region) continue;
    // The region's rows and the ring's rows above and below it, as far as this band holds them.
    const int32_t from = std::max(y0, c.y0 - 1), to = std::min(y1, c.y1 + 1);
    for (int32_t y = from; y < to && c.region; ++y) {
      const uint8_t* row = rgba + size_t(y - y0) * stride;
      if (y < c.y0 || y >= c.y1) {
        if (c.ring) c.ring = RowOpaque(row, m_width, c.x0 - 1, c.x1 + 1);
        continue;
      }
      c.region = RowOpaque(row, m_width, c.x0, c.x1);
      if (c.ring) c.ring = RowOpaque(row, m_width, c.x0 - 1, c.x0) && RowOpaque(row, m_width, c.x1, c.x1 + 1);
    }
  }
}

void OpaqueRegionScan::Finish() {
  for (const Candidate& c : m_candidates) {
    if (c.region) s_found[c.entry] = {m_texture, uint8_t(kRegionOpaque | (c.ring ? kRingOpaque : 0))};
  }
  m_candidates.clear();
}

void OpaqueRegions_Scan(const Texture* texture, const uint8_t* rgba, int32_t width, int32_t height) {
  OpaqueRegionScan scan(texture, width, height);
  if (rgba == nullptr) return;
  scan.Rows(rgba, 0, height);
  scan.Finish();
}

int32_t OpaqueRegions_Find(const TPageEntry* entry, const Texture* texture) {
  if (entry == nullptr || texture == nullptr || s_found.empty()) return 0;
  const auto it = s_found.find(entry);
  if (it == s_found.end() || it->second.texture != texture) return 0;
  return (it->second.flags & kRingOpaque) != 0 ? 2 : 1;
}
