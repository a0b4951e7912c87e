/*
 * Holds the current 2D drawing settings: colour and alpha, depth, circle table, sprite culling,
 * font and text alignment. The setters clamp or repack most values as they store them, so drawing
 * code can read them back directly. Alpha is kept twice, as a byte of its own and in the top byte
 * of the colour, and the setters differ in which copy they update. The circle table is built by
 * GR_Draw_InitCircleTable or a precision change and is all zeros before that.
 */
#include "runtime/gfx/draw_state.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/camera.h"
#include "runtime/platform/game_header.h"
#include "runtime/text/font_table.h"
#include "runtime/platform/real_to_int.h"

namespace {
uint32_t s_colour = 0xFF000000u;
uint32_t s_alphaByte = 255;
uint32_t s_defaultColour = 0xFFFFFFFFu;
float s_depth = 0.0f;
bool s_depthOverride = false;
float s_depthOverrideValue = 0.0f;
// Option bit of the half-pixel primitive offsets.
constexpr int kOptionPrimitiveOffset = 35;
float s_lineFactor = 1.0f;
int32_t s_precision = 24;
// 65 entries: the highest precision, 64, plus the closing point.
float s_cos[65] = {};
float s_sin[65] = {};
bool s_cornerId = false;
bool s_spriteCulling = true;
int32_t s_font = -1;
int32_t s_halign = 0, s_valign = 0;
// Corner codes in the lowest bit of red (bit 0) and of blue (bit 16).
constexpr uint32_t kCornerCodes[4] = {0x000000, 0x000001, 0x010000, 0x010001};

void BuildCircle() {
  constexpr double kTwoPi = 6.283185307179586;
  for (int32_t k = 0; k <= s_precision; ++k) {
    const double a = kTwoPi * k / s_precision;
    s_cos[k] = float(std::cos(a));
    s_sin[k] = float(std::sin(a));
  }
  // Copies the first point over the last, since the sine of a rounded 2 pi is not exactly 0 and
  // the outline would not close exactly.
  s_cos[s_precision] = s_cos[0];
  s_sin[s_precision] = s_sin[0];
}
}  // namespace

uint32_t GR_Draw_GetColour() { return s_colour; }
// Drops the top byte given and uses the current alpha: 0x0000FF with alpha byte 128 becomes
// 0x800000FF.
void GR_Draw_SetColour(uint32_t colour) { s_colour = (colour & 0xFFFFFFu) | (s_alphaByte << 24); }
float GR_Draw_GetAlpha() { return float(s_alphaByte) / 255.0f; }
uint32_t GR_Draw_GetAlphaByte() { return s_alphaByte; }
// The byte is truncated, so 0.5 is stored as 127 and reads back as about 0.498.
void GR_Draw_SetAlpha(float alpha) {
  s_alphaByte = Colour_AlphaToByte(alpha);
  s_colour = Colour_WithAlpha(s_colour, s_alphaByte);
}
void GR_Draw_SetDefaultColour(uint32_t colour) { s_defaultColour = colour; }
// Leaves the separate alpha byte as it was, so the next GR_Draw_SetColour brings the older alpha
// back.
void GR_Draw_SetPackedColour(uint32_t colour) { s_colour = colour; }
void GR_Draw_TakeOptionColour(uint32_t colour) {
  s_colour = colour;
  s_defaultColour = colour;
}

// The default colour's own alpha is replaced by 255. Depth, culling and circle precision are not
// reset.
void GR_Draw_ResetState() {
  s_font = -1;
  s_halign = s_valign = 0;
  s_alphaByte = 255;
  s_colour = Colour_WithAlpha(s_defaultColour, 255);
}

void GR_Draw_ShutdownState() {
  Font_ResetDefault();
  GR_Draw_ResetState();
}

float GR_ClampDepth(float depth) { return std::clamp(depth, -16000.0f, 16000.0f); }
float GR_Draw_GetDepth() { return s_depth; }
// Returns the depth actually stored: 20000 gives 16000.
float GR_SetDepth(float depth) {
  s_depth = GR_ClampDepth(depth);
  return s_depth;
}
void GR_SetDepthOverride(bool on, float depth) {
  s_depthOverride = on;
  s_depthOverrideValue = GR_ClampDepth(depth);
}
bool GR_DepthOverrideOn() { return s_depthOverride; }
float GR_DepthOverrideValue() { return s_depthOverrideValue; }

float GR_Draw_OffsetX() { return Options_Flag(kOptionPrimitiveOffset) ? 1.0f : 0.0f; }
float GR_Draw_OffsetY() { return Options_Flag(kOptionPrimitiveOffset) ? 1.0f : 0.0f; }
float GR_Draw_GetLineFactor() { return s_lineFactor; }
void GR_Draw_SetLineFactor(float factor) { s_lineFactor = factor; }

void GR_Draw_InitCircleTable() {
  s_precision = 24;
  BuildCircle();
}

void GR_Draw_SetCirclePrecision(int32_t p) {
  if (p < 4) p = 4;
  if (p > 64) p = 64;
  // Rounds down to a multiple of 4, so 30 becomes 28. Clamping first keeps the result between 4
  // and 64, so BuildCircle never divides by zero or writes past the tables.
  s_precision = p & ~3;
  BuildCircle();
}

int32_t GR_Draw_GetCirclePrecision() { return s_precision; }
// Entries 0 to the current precision are valid; later ones may be left from a finer table.
const float* GR_Draw_CircleCos() { return s_cos; }
const float* GR_Draw_CircleSin() { return s_sin; }

bool GR_Draw_CornerIdMode() { return s_cornerId; }
void GR_Draw_SetCornerIdMode(bool on) { s_cornerId = on; }

void GR_Draw_QuadColours(uint32_t colour, float alpha, uint32_t out[4]) {
  const float scaled = alpha * 255.0f;
  const uint32_t a = !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);  // NaN: 0
  const uint32_t c = (a << 24) | (colour & 0xFFFFFFu);
  // Corner mode gives up the lowest bit of red and blue to number the corner: 0xFF123457 becomes
  // 0xFF123456 for corner 0 and 0xFF133457 for corner 3.
  for (int i = 0; i < 4; ++i) out[i] = s_cornerId ? ((c & ~0x010001u) | kCornerCodes[i]) : c;
}

uint32_t Colour_AlphaToByte(float alpha) {
  // Written as a negation so that NaN also gives 0.
  if (!(alpha > 0.0f)) return 0;
  if (alpha >= 1.0f) return 255;
  return uint32_t(alpha * 255.0f);
}

// Blends red, green and blue separately; the result's alpha bits are 0. t is not clamped. Halfway
// between 0 and 255 is 127.5, which rounds to the even 128 in the default rounding mode.
uint32_t GR_MergeColour(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float ca = float((a >> shift) & 0xFF);
    const float cb = float((b >> shift) & 0xFF);
    const float v = std::nearbyint(ca * (1.0f - t) + cb * t);
    out |= (uint32_t(Real_ToInt64(v)) & 0xFFu) << shift;
  }
  return out;
}

bool GR_SpriteCulling() { return s_spriteCulling; }
void GR_SetSpriteCulling(bool on) { s_spriteCulling = on; }

// No active camera counts as not perspective.
bool GR_ActiveCameraIsPerspective() {
  const CCamera* camera = g_CameraManager->GetActiveCamera();
  return camera != nullptr && !camera->IsOrthographic();
}

int32_t GR_Text_GetFont() { return s_font; }
CFontKw* GR_Text_SelectFont() { return Font_Current(); }
void GR_Text_SetFont(int32_t font) {
  // An index with no font selects the built-in default font.
  if (Font_Exists(font)) {
    s_font = font;
    return;
  }
  Font_Default();
  s_font = -1;
}
void GR_Text_SetHAlign(int32_t value) { s_halign = value == 1 || value == 2 ? value : 0; }
void GR_Text_SetVAlign(int32_t value) { s_valign = value == 1 || value == 2 ? value : 0; }
int32_t GR_Text_GetHAlign() { return s_halign; }
int32_t GR_Text_GetVAlign() { return s_valign; }
// Stores both values unchecked, unlike the two single setters, which turn anything but 1 or 2 into
// 0.
void GR_Text_SetAlign(int32_t horizontal, int32_t vertical) {
  s_halign = horizontal;
  s_valign = vertical;
}
