// Whether the back buffer's depth and stencil still hold what a whole clear to
// depth 1 and stencil 0 left there (the clear a frame gives the window before
// the application surface's pass), at the window size they were cleared at.
// The device keeps it: such a clear sets it; any other clear of the depth or
// stencil, a draw into the back buffer with the depth or stencil test on, a
// device reset or a new size drops it.
#pragma once

#include <cstdint>

namespace Graphics {

// A clear of the back buffer: `flags` as Graphics::Clear takes them, `depth`
// the value written (0 to 1), `whole` whether it covered every pixel.
void BackBuffer_NoteClear(uint32_t flags, int32_t stencil, float depth, bool whole);
// Anything else that may have written the back buffer's depth or stencil.
void BackBuffer_ForgetDepthStencil();
// True while the depth is 1 and the stencil 0 everywhere, as that clear left them.
bool BackBuffer_DepthStencilCleared();

}  // namespace Graphics
