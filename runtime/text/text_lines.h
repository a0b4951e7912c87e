// Text as lines of 32-bit code points: the splitter of the draw_text and
// string_width families (wrapping at white space with the current font) and the
// layout of text items (paragraphs, word wrap, spacing, word breaking,
// alignment and justification), and the measures built on them.
#pragma once

#include <cstdint>

class CFontKw;

struct TextLine {
  TextLine* next = nullptr;
  uint32_t* text = nullptr;  // ends at a zero written into the list's buffer
  float x = 0.0f, y = 0.0f;
  float justify = 0.0f;  // added after every space when drawn
  float width = 0.0f;
  bool lastLine = false;
  int32_t words = 0;
};

struct TextLineList {
  int32_t count = 0;
  TextLine* first = nullptr;
  TextLine* last = nullptr;
  uint32_t* buffer = nullptr;
  TextLineList() = default;
  ~TextLineList() { Clear(); }
  TextLineList(const TextLineList&) = delete;
  TextLineList& operator=(const TextLineList&) = delete;
  void Clear();
  TextLine* Append(uint32_t* text);
};

// White space for wrapping.
bool Text_IsWhiteSpace(uint32_t c);
// Code points before the terminating zero.
int32_t Utf32_Length(const uint32_t* text);

// Splits with the current font; a negative width turns wrapping off.
void GR_Text_SplitLines(const char* text, int32_t width, TextLineList* list);
// Lays out a text item with the current font; see the alignment word: low byte
// 0 left, 1 centre, 2 right, 3 justify; bits 8.. 0 top, 1 middle, 2 bottom.
float GR_Text_Layout(const char* text, TextLineList* list, float boxWidth, float boxHeight, int32_t align,
                     bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, int32_t breakMode,
                     float* widest, float* height);

int32_t GR_Text_Width(const char* text, int32_t wrapWidth, float charSpacing);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth);
void GR_Text_Measure(const char* text, int32_t font, float* width, float* height, float charSpacing,
                     float lineSpacing, float paragraphSpacing);
void GR_Text_MeasureExt(const char* text, int32_t font, float boxWidth, bool wrap, int32_t breakMode, float* width,
                        float charSpacing, float lineSpacing, float paragraphSpacing, float* height);
