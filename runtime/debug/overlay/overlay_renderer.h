// The overlay's renderer back end: ImGui's font atlas as a runtime texture,
// and its draw lists drawn as triangle lists through the device's batch in
// window coordinates, each command under its clip rectangle.
#pragma once

#include <cstdint>

struct ImDrawData;

bool OverlayRenderer_EnsureFontTexture();
// Frees the font texture (the atlas changed); the next frame makes it again.
void OverlayRenderer_DropFontTexture();
// Draws the lists; the vertex count drawn.
int32_t OverlayRenderer_Draw(const ImDrawData* data);
