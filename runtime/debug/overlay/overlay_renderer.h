// The overlay's renderer back end ("imgui_impl_kw_gfx"): ImGui's font atlas as
// a device texture, and its draw lists drawn as plain triangle lists through
// the device's batch in window pixels, each command under its clip rectangle,
// with the GPU state saved before and restored after. Main thread only; not
// nested with DebugDraw_Begin/DebugDraw_End (the saved state has one level).
#pragma once

#include <cstdint>

struct ImDrawData;
class Texture;

// Registers the back end with the current ImGui context (once).
void ImGui_ImplKwGfx_Init();
// The atlas as a device texture, also the atlas's texture id; false when the
// device could not make it.
bool ImGui_ImplKwGfx_CreateFontsTexture();
// Frees the font texture and forgets it (the atlas changed); the next frame
// begin makes it again.
void ImGui_ImplKwGfx_DestroyFontsTexture();
Texture* ImGui_ImplKwGfx_FontTexture();
// Draws one frame's output; nothing for a zero-sized display.
void ImGui_ImplKwGfx_RenderDrawData(ImDrawData* data);
// World identity, the window-pixel view and projection, depth test, cull mode, lighting and fog off, blending on.
void ImGui_ImplKwGfx_SetupRenderState();

// The view and projection for drawing in window pixels (y down) on a window W
// by H pixels.
void OverlayRenderer_WindowMatrices(int32_t width, int32_t height, float* view, float* projection);
// The state the renderer and the screen-space drawing save and restore.
void OverlayRenderer_SaveStates();
void OverlayRenderer_RestoreStates();
// Vertices the last RenderDrawData drew (0 when nothing was drawn).
int32_t OverlayRenderer_LastVertexCount();
