/*
 * Draws a text element by building one matrix from its origin, scale, angle and position, setting
 * it together with the world matrix, and drawing the text at 0, 0 in that space. Layer_DrawText
 * fills a TextItem and places it, while Text_DrawItem lays out the lines and draws them. Each puts
 * back the state it replaced, so the order of draws doesn't matter to the caller.
 */
#include "runtime/run/layer_text_draw.h"

#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/matrices.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/layer.h"
#include "runtime/text/text_clip.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"

void Text_DrawItem(const char* text, int32_t font, uint32_t colour, int32_t alignment, bool framed, int32_t wrapMode,
                   float alpha, float frameWidth, float frameHeight, float charSpacing, float lineSpacing,
                   float paragraphSpacing, const FontEffects* characterData, bool flag) {
  const int32_t savedFont = GR_Text_GetFont();
  const uint32_t savedColour = GR_Draw_GetColour();
  const float savedAlpha = GR_Draw_GetAlpha();
  GR_Text_SetFont(font);
  GR_Draw_SetColour(colour);
  GR_Draw_SetAlpha(alpha);
  TextLineList lines;
  float width = 0.0f;
  float height = 0.0f;
  GR_Text_Layout(text, &lines, frameWidth, frameHeight, alignment, framed, charSpacing, lineSpacing, paragraphSpacing,
                 wrapMode, &width, &height);
  // Decided once from the laid-out size, so that TextClip_Begin and TextClip_End stay paired.
  // Unframed text is never clipped.
  const bool clip = framed && TextClip_Needed(width, height, frameWidth, frameHeight);
  if (clip) TextClip_Begin(frameWidth, frameHeight);
  GR_Text_DrawLayout(&lines, characterData, flag, 0.0f, 0.0f, charSpacing);
  if (clip) TextClip_End(frameWidth, frameHeight);
  GR_Text_SetFont(savedFont);
  // Only the low 24 bits of the saved colour go back, and alpha is restored by its own call.
  GR_Draw_SetColour(savedColour & 0xFFFFFFu);
  GR_Draw_SetAlpha(savedAlpha);
}

void Text_DrawItem(const TextItem& item) {
  Text_DrawItem(item.text, item.font, item.colour, item.alignment, item.framed, item.wrapMode, item.alpha,
                item.frameWidth, item.frameHeight, item.charSpacing, item.lineSpacing, item.paragraphSpacing,
                item.characterData, item.flag);
}

void Layer_DrawText(CLayerTextElement* e) {
  if (e == nullptr || e->text == nullptr) return;
  float ox = e->xorigin;
  float oy = e->yorigin;
  const float frameWidth = std::trunc(e->frameWidth);
  const float frameHeight = std::trunc(e->frameHeight);
  if (e->origin != 0) {
    float w = frameWidth;
    float h = frameHeight;
    // Unwrapped text is anchored by its measured size, wrapped text by its frame.
    if (e->wrap == 0) GR_Text_Measure(e->text, e->font, &w, &h, e->charSpacing, e->lineSpacing, e->paragraphSpacing);
    // The origin counts through a 3 by 3 grid in half sizes: 5 on a 200 by 100 box gives column 2
    // and row 1, which adds 200 and 50.
    ox += static_cast<float>(e->origin % 3) * w * 0.5f;
    oy += static_cast<float>(e->origin / 3) * h * 0.5f;
  }
  TextItem item;
  item.text = e->text;
  item.font = e->font;
  item.colour = e->blend;
  item.alignment = e->alignment;
  item.framed = e->wrap != 0;
  item.wrapMode = e->wrapMode;
  item.alpha = e->alpha;
  item.frameWidth = frameWidth;
  item.frameHeight = frameHeight;
  item.charSpacing = e->charSpacing;
  item.lineSpacing = e->lineSpacing;
  item.paragraphSpacing = e->paragraphSpacing;
  float m[16];
  float step[16];
  Matrix_BuildIdentity(m);
  bool moved = false;
  if (ox != 0.0f || oy != 0.0f) {
    // The origin point moves to 0, 0 first, so that the scale and rotation below pivot on it.
    m[12] = -ox;
    m[13] = -oy;
    moved = true;
  }
  if (e->xscale != 1.0f || e->yscale != 1.0f) {
    Matrix_BuildIdentity(step);
    step[0] = e->xscale;
    step[5] = e->yscale;
    Matrix_Multiply(m, m, step);
    moved = true;
  }
  if (e->angle != 0.0f) {
    Matrix_BuildRotationZ(step, e->angle);
    Matrix_Multiply(m, m, step);
    moved = true;
  }
  if (e->x != 0.0f || e->y != 0.0f) {
    Matrix_BuildIdentity(step);
    step[12] = e->x;
    step[13] = e->y;
    Matrix_Multiply(m, m, step);
    moved = true;
  }
  if (!moved) {
    Text_DrawItem(item);
    return;
  }
  float world[16];
  GR_GetMatrix(kMatrixWorld, world);
  float placed[16];
  Matrix_Multiply(placed, m, world);
  GR_SetMatrix(kMatrixWorld, placed);
  Text_DrawItem(item);
  GR_SetMatrix(kMatrixWorld, world);
}
