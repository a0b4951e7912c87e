// The application surface put on the window at a whole multiple of its size
// with nearest texels, by the processor: the surface read back, each texel
// written as a square of the window's pixels into a window-sized texture, and
// that texture copied onto the back buffer. Only for Mesa's software
// rasteriser, which draws the stretched surface at about 35 instructions a
// window pixel on its rasteriser threads; the processor's copy costs a few.
// The pixels are those the stretched draw gives: a texel covers exactly the
// pixels whose centres fall in it at a whole scale.
#pragma once

#include <cstdint>

// Puts surface `id` on the back buffer with its top-left corner at window
// pixel (x, y), `scale` (2 to 8) times its size, as a blend-free draw of it
// with nearest filtering would; false (nothing done) when it cannot stand in
// for that draw (not the software rasteriser, another target current, channels
// masked, no framebuffer or read-back). Callers switch blending and shaders off
// first.
bool GR_Surface_UpscaleToBackBuffer(int32_t id, int32_t x, int32_t y, int32_t scale);

// Lets go of the window-sized texture and the read-back block (the game's end).
void GR_Surface_ForgetUpscaleTarget();
