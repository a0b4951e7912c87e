/*
 * Turns UTF-8 text into linked lists of zero-terminated lines of 32-bit code points, and measures
 * them with the current font. Two paths do this: the splitter cuts one decoded buffer in place by
 * writing zeros into it, while the layout builds a second buffer, since wrapped words are joined
 * again with single spaces. In both, the lines point into the buffer their list owns, so lines and
 * buffer live and die together. The width and height functions run one of these paths and read off
 * the result, so the font must be set before the call, or passed to the two measure functions that
 * switch it.
 */
#include "runtime/text/text_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/draw_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/utf8.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"

namespace {

bool IsBreak(uint32_t c) { return c == 0x0A || c == 0x0D; }

// Decodes into a fresh buffer of `room` code points (at least n + 1). Stray
// continuation bytes decode on their own, so the count is bounded by the room
// the length scan gave, never by what the decoder would go on reading.
uint32_t* Decode(const char* text, int32_t* count, int32_t roomFactor) {
  const int32_t n = Utf8_Length(text);
  // With a factor of 1, a text of 5 code points gets 7 slots, so index n is still inside the
  // buffer and can take the closing zero.
  const size_t room = size_t(n) * size_t(roomFactor) + 2;
  auto* buffer = static_cast<uint32_t*>(MemoryManager_calloc(room, sizeof(uint32_t)));
  int32_t i = 0;
  if (buffer != nullptr) {
    const char* p = text;
    while (*p != '\0' && i < n) buffer[i++] = static_cast<uint32_t>(Utf8_DecodeChar(&p));
    buffer[i] = 0;
  }
  *count = buffer != nullptr ? i : 0;
  return buffer;
}

// Index after a break at `at`: the other kind of break right after it is part of it.
int32_t AfterBreak(const uint32_t* buf, int32_t n, int32_t at) {
  // For CR LF at index 3 the result is 5. For LF LF it is 4, so the second LF ends an empty line
  // of its own.
  const uint32_t c = buf[at];
  int32_t next = at + 1;
  if (IsBreak(c) && next < n && IsBreak(buf[next]) && buf[next] != c) ++next;
  return next;
}

}  // namespace

// Zero counts as white space, so a scan for the end of a word also halts at a terminator. U+2007
// is left out of its range, and U+00A0 is not listed, so neither gives a place to wrap.
bool Text_IsWhiteSpace(uint32_t c) {
  if (c == 0 || (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || c == 0x180E) return true;
  if (c >= 0x2000 && c <= 0x200D) return c != 0x2007;
  return c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

int32_t Utf32_Length(const uint32_t* text) {
  int32_t n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// The next pointer is read before its line is deleted. The fields are put back to empty, so the
// list can be filled again and the destructor can run after an explicit call.
void TextLineList::Clear() {
  for (TextLine* line = first; line != nullptr;) {
    TextLine* next = line->next;
    delete line;
    line = next;
  }
  first = last = nullptr;
  count = 0;
  MemoryManager_free(buffer);
  buffer = nullptr;
}

// Stores the pointer without copying the text. It has to point into this list's buffer, or into
// memory that outlives the list.
TextLine* TextLineList::Append(uint32_t* text) {
  auto* line = new TextLine();
  line->text = text;
  if (last != nullptr) {
    last->next = line;
  } else {
    first = line;
  }
  last = line;
  ++count;
  return line;
}

// Each turn of the loop finds the end of one line, ends it with a zero in the shared buffer and
// moves on to the next start. A null text returns before the list is cleared, an empty one leaves
// it with no lines. A break at the very end of the text adds no empty line after it.
void GR_Text_SplitLines(const char* text, int32_t width, TextLineList* list) {
  if (text == nullptr) return;
  list->Clear();
  int32_t n = 0;
  list->buffer = Decode(text, &n, 1);
  uint32_t* buf = list->buffer;
  if (n == 0) return;
  const bool wrap = width >= 0;
  if (!wrap) width = 10000000;
  CFontKw* font = Font_Current();
  int32_t pos = 0;
  while (pos < n) {
    const int32_t start = pos;
    int32_t end = start;
    if (!wrap) {
      while (end < n && !IsBreak(buf[end])) ++end;
    } else {
      int32_t w = 0;
      uint32_t previous = 0;
      int32_t i = start;
      // Leading spaces are taken before the main scan and use up width like other characters.
      while (i < n && buf[i] == ' ' && w < width) {
        w += font->GetKernedAdvance(previous, ' ');
        previous = ' ';
        ++i;
      }
      while (i < n && w < width && !IsBreak(buf[i])) {
        w += font->GetKernedAdvance(previous, buf[i]);
        previous = buf[i];
        ++i;
      }
      // The scan stops once the width is reached or passed. With advances of 10 and a width of 30,
      // three characters land exactly on 30 and stay. With a width of 25 the third takes w to 30
      // and is given back.
      if (w > width && i > start) --i;
      const int32_t stop = i;
      if (stop < n && IsBreak(buf[stop])) {
        // This test comes before the one for an unmoved scan, so a break at the start gives an
        // empty line instead of the error.
        end = stop;
      } else if (stop == start) {
        // Reached when not even the first character fits. The rest of the text is dropped, while
        // lines appended earlier stay in the list.
        g_Console->Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n", text, width, "");
        return;
      } else if (stop >= n) {
        end = n;
      } else if (Text_IsWhiteSpace(buf[stop])) {
        end = stop;
      } else {
        // The scan stopped inside a word, so go back to the white space before it. For "ab cd"
        // with advances of 10 and a width of 40, the stop is at "d", j goes back to index 2, and
        // the lines are "ab" and "cd".
        int32_t j = stop - 1;
        while (j > start && !Text_IsWhiteSpace(buf[j])) --j;
        if (j > start) {
          end = j;
        } else {
          // One word longer than the width overflows rather than being cut.
          j = stop;
          while (j < n && !Text_IsWhiteSpace(buf[j])) ++j;
          end = j;
        }
      }
    }
    // Must be worked out before the zero is written below, because that zero may overwrite the
    // break AfterBreak looks at. At a wrap it steps over one white space character, and further
    // spaces begin the next line.
    const int32_t next = end < n ? AfterBreak(buf, n, end) : n;
    int32_t cut = end;
    // Wrapped lines lose their trailing white space. Unwrapped ones keep it, so it counts in their
    // width.
    if (wrap) {
      while (cut > start && Text_IsWhiteSpace(buf[cut - 1])) --cut;
    }
    buf[cut] = 0;
    list->Append(buf + start);
    pos = next;
  }
}

namespace {

// Holds an offset and not a pointer, because the output vector may move its storage while it
// grows.
struct Node {
  int32_t offset;  // into the output buffer
  float y, width;
  int32_t words;
  bool last;
};

struct LayoutBuilder {
  std::vector<uint32_t> out;
  std::vector<Node> nodes;
  int32_t lineStart = 0;  // output offset of the open line

  void Open() { lineStart = static_cast<int32_t>(out.size()); }
  void Close(float y, float width, int32_t words, bool last) {
    out.push_back(0);
    nodes.push_back(Node{lineStart, y, width, words, last});
    Open();
  }
};

}  // namespace

// Returns the alignment term computed last: the x offset for centre and right, the extra space per
// gap for justify, otherwise 0. The early returns leave the two output pointers unwritten.
float GR_Text_Layout(const char* text, TextLineList* list, float boxWidth, float boxHeight, int32_t align, bool wrap,
                     float cs, float ls, float ps, int32_t breakMode, float* widestOut, float* heightOut) {
  if (text == nullptr) return 0.0f;
  list->Clear();
  int32_t n = 0;
  uint32_t* buf = Decode(text, &n, 1);
  if (buf == nullptr) return 0.0f;
  CFontKw* font = Font_Current();

  // Paragraphs [start, end) at LF and CR, a CR LF or LF CR pair being one break.
  std::vector<std::pair<int32_t, int32_t>> paragraphs;
  for (int32_t pos = 0; pos < n;) {
    int32_t end = pos;
    while (end < n && !IsBreak(buf[end])) ++end;
    paragraphs.emplace_back(pos, end);
    pos = end < n ? AfterBreak(buf, n, end) : n;
  }

  const float lh = static_cast<float>(font->RawLineHeight());
  // The space is scaled here by hand, and sw is the full step between two words on a line.
  const float space = static_cast<float>(font->GetAdvance(' ')) * font->ScaleX();
  const float sw = space + cs;
  LayoutBuilder b;
  b.out.reserve(size_t(n) * 2 + paragraphs.size() + 2);
  float penY = 0.0f;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    const auto [s, e] = paragraphs[p];
    // Without wrapping a paragraph is one line, spaces kept. Its word count is stored as 0, which
    // keeps it out of justification.
    if (!wrap) {
      b.Open();
      b.out.insert(b.out.end(), buf + s, buf + e);
      b.out.push_back(0);
      const bool last = p + 1 == paragraphs.size();
      b.nodes.push_back(Node{b.lineStart, penY, static_cast<float>(font->LineWidth(b.out.data() + b.lineStart, cs)),
                             0, last});
      penY += lh + ls;
      if (last) penY += ps;
      continue;
    }
    // Words at spaces; runs of spaces collapse, leading spaces are skipped.
    std::vector<std::pair<int32_t, int32_t>> words;
    for (int32_t i = s; i < e;) {
      while (i < e && buf[i] == ' ') ++i;
      const int32_t ws = i;
      while (i < e && buf[i] != ' ') ++i;
      if (i > ws) words.emplace_back(ws, i);
    }
    // A blank paragraph adds height but no line, so the list can hold fewer lines than the height
    // suggests.
    if (words.empty()) {
      penY += lh + ls + ps;
      continue;
    }
    b.Open();
    float L = 0.0f;
    int32_t count = 0;
    auto appendWord = [&](const uint32_t* w, int32_t len) {
      if (count > 0) b.out.push_back(' ');
      b.out.insert(b.out.end(), w, w + len);
    };
    for (const auto& [ws, we] : words) {
      const int32_t len = we - ws;
      std::vector<uint32_t> word(buf + ws, buf + we);
      word.push_back(0);
      const float N = font->SpanWidth(word.data(), len, cs);
      // With a box of 100, words of 40 and a space of 10, the second word brings the line to 90. A
      // third would need 140, so the line closes with two words.
      const bool fits = count == 0 ? N <= boxWidth : L + space + N <= boxWidth;
      if (fits) {
        appendWord(word.data(), len);
        L += count == 0 ? N : sw + N;
        ++count;
        continue;
      }
      if (count > 0) {
        b.Close(penY, L, count, false);
        penY += lh + ls;
        L = 0.0f;
        count = 0;
      }
      // The count is 0 here, so appendWord puts no space before a piece. With a box of 25 and
      // steps of 10, a word of five characters is cut into 2, 2 and 1.
      if (breakMode == 1 && N > boxWidth) {
        // Cut into pieces of as many code points as fit (at least one each).
        int32_t at = 0;
        while (at < len) {
          float pw = 0.0f;
          int32_t k = at;
          uint32_t previous = 0;
          while (k < len) {
            const float step = std::trunc(
                static_cast<float>(font->GetKernedAdvance(k > at ? previous : 0, word[size_t(k)])) * font->ScaleX() +
                cs);
            // The k > at test lets one code point through even if it is too wide, otherwise the
            // outer loop would never advance.
            if (k > at && pw + step > boxWidth) break;
            pw += step;
            previous = word[size_t(k)];
            ++k;
          }
          appendWord(word.data() + at, k - at);
          const float pieceWidth = font->SpanWidth(word.data() + at, k - at, cs);
          if (k < len) {
            b.Close(penY, pieceWidth, 1, false);
            penY += lh + ls;
          } else {
            // The last piece stays open as the first word of a line, so the words after it can
            // still join it.
            L = pieceWidth;
            count = 1;
          }
          at = k;
        }
        continue;
      }
      // The word starts a new line whole, and overflows the box if it is wider.
      appendWord(word.data(), len);
      L = N;
      count = 1;
    }
    // The line is ended for the measuring only. Close pushes its own zero, so this one is taken
    // off again.
    b.out.push_back(0);
    const float width = font->SpanWidth(b.out.data() + b.lineStart, static_cast<int32_t>(b.out.size()) - 1 - b.lineStart, cs);
    b.out.pop_back();
    b.Close(penY, width, count, true);
    penY += lh + ls + ps;
  }
  MemoryManager_free(buf);

  // Takes off the spacing added after the last line. Two wrapped one-line paragraphs with line
  // height 20, ls 4 and ps 10 bring penY to 68 and total to 54, which is 20 + 4 + 10 + 20.
  const float total = penY - ls - ps;
  float widest = 0.0f;
  for (const Node& node : b.nodes) widest = std::max(widest, node.width);
  const size_t size = std::max<size_t>(b.out.size(), 1);
  list->buffer = static_cast<uint32_t*>(MemoryManager_calloc(size, sizeof(uint32_t)));
  if (list->buffer == nullptr) return 0.0f;
  std::copy(b.out.begin(), b.out.end(), list->buffer);
  float dy = 0.0f;
  if (wrap) {
    // Text of height 40 in a box of 100 moves down by 60 for bottom and 30 for middle. Text taller
    // than the box gets a negative shift.
    if ((align >> 8) == 2) dy = boxHeight - total;
    if ((align >> 8) == 1) dy = (boxHeight - total) / 2.0f;
  }
  // Without wrapping, lines are aligned against the widest line instead of the box.
  const float reference = wrap ? boxWidth : widest;
  float term = 0.0f;
  for (const Node& node : b.nodes) {
    TextLine* line = list->Append(list->buffer + node.offset);
    line->y = node.y + dy;
    line->width = node.width;
    line->words = node.words;
    line->lastLine = node.last;
    switch (align & 0xFF) {
      case 1:
        line->x = term = (reference - node.width) / 2.0f;
        break;
      case 2:
        line->x = term = reference - node.width;
        break;
      case 3:
        if (!node.last && node.words >= 2) {
          line->justify = term = (reference - node.width) / static_cast<float>(node.words - 1);
        }
        break;
      default:
        break;
    }
  }
  if (widestOut != nullptr) *widestOut = widest;
  if (heightOut != nullptr) *heightOut = total;
  return term;
}

int32_t GR_Text_Width(const char* text, int32_t wrapWidth, float charSpacing) {
  // Unwrapped short text (what scripts measure most): the same lines as
  // GR_Text_SplitLines gives, measured in a buffer on the stack.
  constexpr int32_t kStackRoom = 256;
  if (wrapWidth < 0 && text != nullptr) {
    const int32_t n = Utf8_Length(text);
    // Up to 254 code points take the stack path. Longer, wrapped or null text goes through the
    // list below, where null gives a width of 0.
    if (n + 2 <= kStackRoom) {
      uint32_t buf[kStackRoom];
      int32_t count = 0;
      for (const char* p = text; *p != '\0' && count < n;) buf[count++] = static_cast<uint32_t>(Utf8_DecodeChar(&p));
      buf[count] = 0;
      CFontKw* font = Font_Current();
      int32_t widest = 0;
      for (int32_t pos = 0; pos < count;) {
        int32_t end = pos;
        while (end < count && !IsBreak(buf[end])) ++end;
        // Taken before the zero is written over the break, as in the splitter.
        const int32_t next = end < count ? AfterBreak(buf, count, end) : count;
        buf[end] = 0;
        widest = std::max(widest, font->LineWidth(buf + pos, charSpacing));
        pos = next;
      }
      return widest;
    }
  }
  TextLineList lines;
  GR_Text_SplitLines(text, wrapWidth, &lines);
  CFontKw* font = Font_Current();
  int32_t widest = 0;
  for (TextLine* line = lines.first; line != nullptr; line = line->next) {
    widest = std::max(widest, font->LineWidth(line->text, charSpacing));
  }
  return widest;
}

// The separation runs from line to line and the last line adds its own height: three lines with
// separation 20 and line height 16 give 56. A negative separation means the line height.
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t wrapWidth) {
  TextLineList lines;
  GR_Text_SplitLines(text, wrapWidth, &lines);
  if (lines.count == 0) return 0;
  CFontKw* font = Font_Current();
  const int32_t lh = font->LineHeight();
  if (separation < 0) separation = lh;
  return separation * (lines.count - 1) + lh;
}

// Switches the current font for the layout and puts the old one back. Both sizes start at 0, which
// is what the caller gets when the layout returns early.
void GR_Text_MeasureExt(const char* text, int32_t font, float boxWidth, bool wrap, int32_t breakMode, float* width,
                        float charSpacing, float lineSpacing, float paragraphSpacing, float* height) {
  const int32_t previous = GR_Text_GetFont();
  GR_Text_SetFont(font);
  TextLineList lines;
  float w = 0.0f;
  float h = 0.0f;
  GR_Text_Layout(text, &lines, boxWidth, 2147483647.0f, 0, wrap, charSpacing, lineSpacing, paragraphSpacing,
                 breakMode, &w, &h);
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  GR_Text_SetFont(previous);
}

void GR_Text_Measure(const char* text, int32_t font, float* width, float* height, float charSpacing, float lineSpacing,
                     float paragraphSpacing) {
  GR_Text_MeasureExt(text, font, 2147483647.0f, false, 0, width, charSpacing, lineSpacing, paragraphSpacing, height);
}
