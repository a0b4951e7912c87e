/*
 * Keeps one list of surfaces that drawing code borrows with Acquire and hands back with Release. A
 * release stamps the entry with the shared frame counter, and Trim measures an entry's age against
 * that counter, so entries grow old only when AdvanceFrame is called. Clear empties the list even
 * if some entries are still in use.
 */
#include "runtime/gfx/effect_surfaces.h"

#include <vector>

#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"

namespace {

struct TempSurface {
  int32_t width, height, surface;
  int32_t releaseFrame;  // -1 for a new entry
  bool inUse;
};

std::vector<TempSurface> s_pool;
int32_t s_frame = 0;

}  // namespace

int32_t EffectSurfaces_Acquire(int32_t width, int32_t height) {
  for (TempSurface& t : s_pool) {
    if (!t.inUse && t.width == width && t.height == height && GR_Surface_Exists(t.surface)) {
      t.inUse = true;
      return t.surface;
    }
  }
  const int32_t id = GR_Surface_Create(width, height, -1, kSurfaceRGBA8);
  if (id < 0) return -1;
  s_pool.push_back({width, height, id, -1, true});
  return id;
}

void EffectSurfaces_Release(int32_t surface) {
  for (TempSurface& t : s_pool) {
    if (t.surface != surface) continue;
    if (t.inUse) {
      t.inUse = false;
      t.releaseFrame = s_frame;
    } else {
      g_Console->Output("Effect surface %d released but not in use\n", surface);
    }
  }
}

void EffectSurfaces_Trim() {
  for (size_t i = 0; i < s_pool.size();) {
    const TempSurface& t = s_pool[i];
    // An entry released at frame 10 stays while the counter reads 10 or 11 and goes at 12, where
    // the difference reaches 2.
    if ((t.inUse || s_frame - t.releaseFrame < 2) && GR_Surface_Exists(t.surface)) {
      ++i;
      continue;
    }
    GR_Surface_Free(t.surface, false);
    // The last entry fills the gap and i stays put, so the moved entry is examined next.
    s_pool[i] = s_pool.back();
    s_pool.pop_back();
  }
}

int32_t EffectSurfaces_Frame() { return s_frame; }
void EffectSurfaces_AdvanceFrame() { ++s_frame; }

void EffectSurfaces_Clear() {
  for (const TempSurface& t : s_pool) GR_Surface_Free(t.surface, false);
  s_pool.clear();
}

int32_t EffectSurfaces_Count() { return int32_t(s_pool.size()); }
