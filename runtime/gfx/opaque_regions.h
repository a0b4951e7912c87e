// Which page entries of the game data cover only opaque texels, found once as a
// page's texels are uploaded. A draw of such an entry at full alpha under the
// default blend writes exactly what it would write with blending off, which
// the software rasteriser does far more cheaply.
#pragma once

#include <cstdint>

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
