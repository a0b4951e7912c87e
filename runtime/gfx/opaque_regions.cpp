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

// Every texel of [x0, x1) x [y0, y1), clipped to the image, has alpha 255.
bool AllOpaque(const uint8_t* rgba, int32_t width, int32_t height, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* row = rgba + (size_t(y) * size_t(width) + size_t(x0)) * 4 + 3;
    for (int32_t x = x0; x < x1; ++x, row += 4) {
      if (*row != 255) return false;
    }
  }
  return true;
}

}  // namespace

void OpaqueRegions_Forget(const Texture* texture) {
  for (auto it = s_found.begin(); it != s_found.end();) {
    it = it->second.texture == texture ? s_found.erase(it) : std::next(it);
  }
}

void OpaqueRegions_Scan(const Texture* texture, const uint8_t* rgba, int32_t width, int32_t height) {
  if (texture == nullptr) return;
  OpaqueRegions_Forget(texture);
  if (rgba == nullptr || width <= 0 || height <= 0 || texture->textureId < 0) return;
  const size_t count = TextureHandle_DataEntryCount();
  for (size_t i = 0; i < count; ++i) {
    const TPageEntry* e = TextureHandle_DataEntry(i);
    if (e == nullptr || e->texture != texture->textureId || e->w <= 0 || e->h <= 0) continue;
    const int32_t x0 = e->x, y0 = e->y, x1 = int32_t(e->x) + e->w, y1 = int32_t(e->y) + e->h;
    // A region that leaves the image samples texels it does not hold.
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) continue;
    if (!AllOpaque(rgba, width, height, x0, y0, x1, y1)) continue;
    uint8_t flags = kRegionOpaque;
    if (AllOpaque(rgba, width, height, x0 - 1, y0 - 1, x1 + 1, y0) &&
        AllOpaque(rgba, width, height, x0 - 1, y1, x1 + 1, y1 + 1) &&
        AllOpaque(rgba, width, height, x0 - 1, y0, x0, y1) && AllOpaque(rgba, width, height, x1, y0, x1 + 1, y1)) {
      flags |= kRingOpaque;
    }
    s_found[e] = {texture, flags};
  }
}

int32_t OpaqueRegions_Find(const TPageEntry* entry, const Texture* texture) {
  if (entry == nullptr || texture == nullptr || s_found.empty()) return 0;
  const auto it = s_found.find(entry);
  if (it == s_found.end() || it->second.texture != texture) return 0;
  return (it->second.flags & kRingOpaque) != 0 ? 2 : 1;
}
