// Text elements of room layers: placed by their origin, scale, angle and
// position through the world matrix, laid out in their frame and drawn with their
// font, colour and alpha.
#pragma once

#include <cstdint>

struct CLayerTextElement;
struct FontEffects;

// One laid-out text: a text element's, or a sequence text track's key.
struct TextItem {
  const char* text = nullptr;
  int32_t font = -1;
  uint32_t colour = 0xFFFFFF;
  int32_t alignment = 0;  // low byte horizontal, next byte vertical
  bool framed = false;    // wrapped into its frame, and clipped to it when it overflows
  int32_t wrapMode = 0;
  float alpha = 1;
  float frameWidth = -1, frameHeight = -1;
  float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  // The per-character data the lines are drawn with: a sequence text node's
  // effects (thickness, glow, outline, shadow), or null for the font's own.
  const FontEffects* characterData = nullptr;
  bool flag = false;  // handed to the line drawer with the data (text elements: false)
};

void Layer_DrawText(CLayerTextElement* element);
// Draws the text in the current transform with its own font, colour and alpha,
// clipped to its frame when framed and overflowing, putting the draw state back
// afterwards.
void Text_DrawItem(const char* text, int32_t font, uint32_t colour, int32_t alignment, bool framed, int32_t wrapMode,
                   float alpha, float frameWidth, float frameHeight, float charSpacing, float lineSpacing,
                   float paragraphSpacing, const FontEffects* characterData, bool flag);
void Text_DrawItem(const TextItem& item);
