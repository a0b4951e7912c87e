// Drawing state the texture drawing reads: the draw alpha, the drawing depth,
// corner-id mode, the quad colour expansion and whether the active camera is a
// perspective one. Stub until 2D primitives, sprites and cameras land.
#pragma once

#include <cstdint>

// The current draw alpha, 0..1.
float GR_Draw_GetAlpha();
void GR_Draw_SetAlpha(float alpha);
// The current drawing depth (z of every 2D vertex), clamped to -16000..16000.
float GR_Draw_GetDepth();
void GR_SetDrawDepth(float depth);
// Corner-id mode (shader_enable_corner_id).
bool GR_Draw_CornerIdMode();
void GR_Draw_SetCornerIdMode(bool on);
// Four corner colours (top-left, top-right, bottom-right, bottom-left) for a colour
// (low 24 bits) and an alpha 0..1.
void GR_Draw_QuadColours(uint32_t colour, float alpha, uint32_t out[4]);
// True when a camera is active and its projection is not orthographic.
bool GR_ActiveCameraIsPerspective();
