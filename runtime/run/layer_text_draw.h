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
  const FontEffects* effects = nullptr;  // the item's own effects, or null for the font's
};

void Layer_DrawText(CLayerTextElement* element);
// Draws the item in the current transform with its own font, colour and alpha,
// putting the draw state back afterwards.
void Text_DrawItem(const TextItem& item);
