// The device-level stack of bound framebuffers, as the device uses it. Stub until
// the framebuffer binding stack lands: the back buffer is always the target.
#pragma once

#include <cstdint>

class Texture;

namespace Graphics {
// True while the back buffer (not a framebuffer) is the current target.
bool IsBackBufferTarget();
// Number of pushed target entries.
int32_t GetTargetDepth();
// Framebuffer name of the top entry (0 for the back buffer).
uint32_t GetTopFramebuffer();
// True when the texture is the current render target (it must not be sampled then).
bool IsTextureBoundAsTarget(const Texture* texture);
// Every framebuffer bind goes through here; the name -1 prints the caller's place.
void BindFramebufferChecked(uint32_t framebuffer, const char* file, int line);
// Size of the current target.
void GetTargetSize(int32_t* width, int32_t* height);
// Sets the y-flip sign of the 2D projection: 1 on the window, -1 on a framebuffer.
int32_t TargetFlip();
}  // namespace Graphics
