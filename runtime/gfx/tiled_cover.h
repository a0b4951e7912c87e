// Whether a tiled draw of a page entry, made next under the states, matrices and
// viewport as they stand, writes every pixel of the viewport with a value that
// does not depend on what the pixel held: one of its tiles holds every pixel
// centre of the viewport, every texel it samples and every vertex colour is
// opaque, and nothing between the fragment and the pixel (blend, masks, tests,
// culling, a script shader) lets the old value through or drops the write.
// What was drawn there before it can then never be seen.
#pragma once

#include <cstdint>

struct TPageEntry;

// The arguments are GR_TPE_Draw_Tiled's; `depth` the z the tiles are drawn at.
bool GR_TPE_TiledCoversViewport(const TPageEntry* e, bool horizontal, bool vertical, uint32_t colour, float x,
                                float y, float xScale, float yScale, float alpha, float depth);

// Whether that draw says nothing on the console (it refuses, and says so, to lay
// more tiles than a draw may).
bool GR_TPE_TiledDrawIsQuiet(const TPageEntry* e, bool horizontal, bool vertical, float x, float y, float xScale,
                             float yScale);
