// The overlay's renderer back end: ImGui's font atlas as a runtime texture,
// and its draw lists drawn as triangle lists through the device's batch in
// window coordinates, each command under its clip rectangle.
#pragma once

#include <cstdint>

struct ImDrawData;

bool OverlayRenderer_EnsureFontTexture();
// Draws the lists; the vertex count drawn.
int32_t OverlayRenderer_Draw(const ImDrawData* data);
