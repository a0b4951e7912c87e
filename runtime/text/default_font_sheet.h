// The built-in default font's glyph sheet: 96 monospace glyphs (codes 32 to
// 127) rasterised at build time (tools/default_font) into one alpha image.
#pragma once

#include <cstdint>

struct DefaultFontCell {
  int16_t x, y, width, height;  // glyph box on the sheet
  int16_t xOffset, yOffset;     // pen to box left; line top to box top
};

constexpr int32_t kDefaultFontFirst = 32;
constexpr int32_t kDefaultFontCount = 96;
constexpr int32_t kDefaultFontAdvance = 9;
constexpr int32_t kDefaultFontLineHeight = 21;

extern const int32_t kDefaultFontSheetWidth;
extern const int32_t kDefaultFontSheetHeight;
extern const uint8_t kDefaultFontSheetAlpha[];  // width x height coverage bytes
extern const DefaultFontCell kDefaultFontCells[kDefaultFontCount];
