// The device-level stack of bound framebuffers beneath the surface stack: a base
// entry for the window's back buffer and up to 100 pushed entries, each with the
// colour attachments of up to 4 stages, their formats and the target size. Also
// whether the back buffer (bottom-up) or a framebuffer (flipped relative to it)
// is the target. Main thread only; initialised lazily.
#pragma once

#include <cstdint>

class Texture;

struct TargetStackEntry {
  uint32_t framebuffer = 0;  // 0: the window's back buffer
  uint32_t colourTextures[4] = {0, 0, 0, 0};
  int32_t formats[4] = {6, 6, 6, 6};
  int32_t width = -1, height = -1;
};

constexpr int32_t kMaxTargetDepth = 100;

namespace Graphics {
// Resets the stack to the back buffer of the window's size.
void InitTargetStack();
// Forgets the stack (device start, window resize): it is initialised again on next use.
void ResetTargetStack();
// A fresh entry on top; null (nothing pushed) at 100 pushed entries.
TargetStackEntry* PushTarget();
// Pops without rebinding (not below 0).
void PopTarget();
// Binds a framebuffer as the top entry's target.
void BindFramebuffer(uint32_t framebuffer, int32_t width, int32_t height, int32_t format);
void SetDrawBuffers();
int32_t GetTargetDepth();
// Stage-0 format recorded in the entry below the top (6 when nothing is pushed).
int32_t GetTargetFormat();
TargetStackEntry PeekPreviousTarget();
int32_t GetMaxDrawBuffers();

// True while the back buffer (not a framebuffer) is the current target.
bool IsBackBufferTarget();
// Framebuffer name of the current target (0 for the back buffer).
uint32_t GetTopFramebuffer();
// True when the texture is the current render target of a stage (it must not be sampled then).
bool IsTextureBoundAsTarget(const Texture* texture);
// The texture among the 8 stage textures whose framebuffer is the given one.
Texture* FindStageTextureOfFramebuffer(uint32_t framebuffer);
// Every framebuffer bind goes through here; the name -1 prints the caller's place.
void BindFramebufferChecked(uint32_t framebuffer, const char* file, int line);
// Size of the current target.
void GetTargetSize(int32_t* width, int32_t* height);
// The y-flip sign of 2D projections: 1 on the window, -1 on a framebuffer.
int32_t TargetFlip();
// Sets the back-buffer flag (1 back buffer, -1 framebuffer) and returns the old one;
// for drawing into a framebuffer bound outside the stack.
int32_t SetTargetFlip(int32_t flag);
// The depth texture attached by the last stage-0 SetRenderTarget (null: none).
Texture* GetAttachedDepthTexture();
}  // namespace Graphics

namespace Graphics {
// Takes the colour attachment of stage `stage` (1 to 3) off the framebuffer on top.
void DetachStageColour(int32_t stage);
// Clears to transparent black the colour of stage `stage`'s attachment (1 to 3)
// of the framebuffer on top, and nothing else; false when none is attached.
bool ClearStageColour(int32_t stage);
}  // namespace Graphics

// Makes `texture` the render target of a stage (with `depth`, or the texture's
// own depth when null, on stage 0); false for a stage outside the draw buffers.
bool SetRenderTarget(int32_t stage, Texture* texture, Texture* depth);
// Pops the top entry and rebinds the one below; false when nothing is pushed.
bool RestoreRenderTarget();
