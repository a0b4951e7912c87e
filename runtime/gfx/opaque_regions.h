// Which page entries of the game data cover only opaque texels, found once as a
// page's texels are uploaded. A draw of such an entry at full alpha under the
// default blend writes exactly what it would write with blending off, which
// the software rasteriser does far more cheaply.
#pragma once

#include <cstdint>
#include <vector>

class Texture;
struct TPageEntry;

// Looks at every game-data entry on `texture` in its RGBA8 texels (the texture's
// earlier findings are dropped first).
void OpaqueRegions_Scan(const Texture* texture, const uint8_t* rgba, int32_t width, int32_t height);
// Drops what was found for `texture` (it is freed or made again from other texels).
void OpaqueRegions_Forget(const Texture* texture);
// What was found for the entry's region on `texture`: 0 it has a texel whose
// alpha is below 255 (or it was not looked at), 1 all its texels have alpha 255,
// 2 so have those of the one-texel ring around it (what a linear filter reads).
int32_t OpaqueRegions_Find(const TPageEntry* entry, const Texture* texture);

// The same look taken a band of rows at a time, for texels that are never whole
// in memory (a page decoded and uploaded band by band): made before the first
// band (the texture's earlier findings are dropped), given every row once in
// order, finished after the last.
class OpaqueRegionScan {
 public:
  OpaqueRegionScan(const Texture* texture, int32_t width, int32_t height);
  // Rows [y0, y0 + count) of the image; `rgba` is row y0.
  void Rows(const uint8_t* rgba, int32_t y0, int32_t count);
  void Finish();

 private:
  struct Candidate {
    const TPageEntry* entry;
    int32_t x0, y0, x1, y1;
    bool region, ring;
  };
  const Texture* m_texture;
  int32_t m_width;
  std::vector<Candidate> m_candidates;
};
