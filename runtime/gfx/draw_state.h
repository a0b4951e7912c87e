// The 2D drawing state (main thread): the draw colour and alpha, the drawing
// depth and its override, the primitive offsets and line offset factor, the circle
// table, corner-id mode and the quad colour expansion, sprite culling, and the
// text state that resets with it. Colours are 0xAABBGGRR (red lowest).
#pragma once

#include <cstdint>

// The packed draw colour: low 24 bits the colour, top byte the draw alpha.
uint32_t GR_Draw_GetColour();
// Sets the low 24 bits, keeping the alpha byte.
void GR_Draw_SetColour(uint32_t colour);
// The draw alpha as 0..1 and as a byte.
float GR_Draw_GetAlpha();
uint32_t GR_Draw_GetAlphaByte();
// Clamps to 0..1, stores the byte and folds it into the packed colour.
void GR_Draw_SetAlpha(float alpha);
void GR_Draw_SetDefaultColour(uint32_t colour);
// The whole packed colour, its alpha byte included; the separate alpha value
// stays (the start-up registrar makes drawing opaque white this way).
void GR_Draw_SetPackedColour(uint32_t colour);
// The options chunk's "@@DrawColour": the packed colour now and the colour a
// reset at game end returns to.
void GR_Draw_TakeOptionColour(uint32_t colour);
// Font -1, alignments 0, draw colour = default colour, alpha 255 (game end).
void GR_Draw_ResetState();
// Shutdown: the built-in default font goes, then the same reset.
void GR_Draw_ShutdownState();

// The current drawing depth (z of every 2D vertex), clamped to -16000..16000.
float GR_Draw_GetDepth();
// Clamped like GR_ClampDepth; the depth stored.
float GR_SetDepth(float depth);
float GR_ClampDepth(float depth);
// While on, layer drawing uses the override value as the drawing depth.
void GR_SetDepthOverride(bool on, float depth);
bool GR_DepthOverrideOn();
float GR_DepthOverrideValue();

// Primitive offsets (1, 1 with option bit 35, else 0) and the line offset factor
// (1 at start; 0 into a render target, -1 into the window).
float GR_Draw_OffsetX();
float GR_Draw_OffsetY();
float GR_Draw_GetLineFactor();
void GR_Draw_SetLineFactor(float factor);

// Circle precision 4..64 (a multiple of 4; 24 at start) and its p + 1 points.
void GR_Draw_InitCircleTable();
void GR_Draw_SetCirclePrecision(int32_t precision);
int32_t GR_Draw_GetCirclePrecision();
// Entry k (0..p) = (cos, sin) of 2 pi k / p.
const float* GR_Draw_CircleCos();
const float* GR_Draw_CircleSin();

// Corner-id mode (shader_enable_corner_id).
bool GR_Draw_CornerIdMode();
void GR_Draw_SetCornerIdMode(bool on);
// Four corner colours (top-left, top-right, bottom-right, bottom-left) for a colour
// (low 24 bits) and an alpha 0..1.
void GR_Draw_QuadColours(uint32_t colour, float alpha, uint32_t out[4]);
// (colour AND 0xFFFFFF) OR (alpha byte << 24).
inline uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alphaByte) { return (colour & 0xFFFFFFu) | (alphaByte << 24); }
// 0..1 to 0..255, clamped.
uint32_t Colour_AlphaToByte(float alpha);
// Per channel (red, green, blue) the nearest integer, ties to even, of
// a x (1 - t) + b x t in float, kept to 8 bits; alpha bits 0. merge_colour's
// rule: health bars and text gradients blend by it.
uint32_t GR_MergeColour(uint32_t a, uint32_t b, float t);

// Sprite culling switch: while off, sprite, tile and background drawing skip
// their view-area culling.
bool GR_SpriteCulling();
void GR_SetSpriteCulling(bool on);

// True when a camera is active and its projection is not orthographic.
bool GR_ActiveCameraIsPerspective();

// Text state reset with the draw state.
int32_t GR_Text_GetFont();
// The font for the next text drawing: the current font when it exists, else the
// built-in default font (made once).
class CFontKw;
CFontKw* GR_Text_SelectFont();
void GR_Text_SetFont(int32_t font);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
void GR_Text_SetAlign(int32_t horizontal, int32_t vertical);
// 1 and 2 are kept, anything else stores 0.
void GR_Text_SetHAlign(int32_t value);
void GR_Text_SetVAlign(int32_t value);
