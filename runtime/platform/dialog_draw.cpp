// Drawing the native dialog's controls: buttons, text fields (with the caret)
// and labels broken into lines.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "runtime/platform/dialog_object.h"
#include "runtime/platform/window.h"

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kButton = 0xC0C0C0;
constexpr uint32_t kButtonPressed = 0xDD4814;
constexpr uint32_t kButtonHoverOutline = 0x000040;
constexpr uint32_t kFieldFocusOutline = 0x000080;
constexpr size_t kPasswordMaxStars = 511;

// Every draw call here shares d.gc, so the colour set stays in force for whatever is drawn next;
// each drawing routine sets its own before each shape or text.
void SetColour(DialogObject& d, uint32_t rgb) { XSetForeground(d.display, d.gc, Dialog_Pixel(rgb)); }

void Text(DialogObject& d, int32_t x, int32_t baseline, const char* text, size_t length) {
  XDrawString(d.display, d.window, d.gc, x, baseline, text, int(length));
}

int32_t TextWidth(const DialogObject& d, const char* text, size_t length) {
  return XTextWidth(d.font, text, int(length));
}

// Centres the font's ascent in the control and ignores the descent. With height 30 and ascent 12
// the baseline is y + 21, leaving 9 pixels above a tall letter and 9 below the baseline.
int32_t Baseline(const DialogObject& d, const DialogControl& c) { return c.y + (c.height + d.font->ascent) / 2; }

void DrawButton(DialogObject& d, const DialogControl& c) {
  SetColour(d, c.pressed ? kButtonPressed : kButton);
  XFillRectangle(d.display, d.window, d.gc, c.x, c.y, unsigned(c.width), unsigned(c.height));
  SetColour(d, c.hovered ? kButtonHoverOutline : kBlack);
  // XDrawRectangle covers one pixel more than the width and height it is given, so the 1 taken off
  // keeps the outline inside the filled area.
  XDrawRectangle(d.display, d.window, d.gc, c.x, c.y, unsigned(c.width - 1), unsigned(c.height - 1));
  SetColour(d, kBlack);
  const int32_t width = TextWidth(d, c.text.data(), c.text.size());
  Text(d, c.x + (c.width - width) / 2, Baseline(d, c), c.text.data(), c.text.size());
}

void DrawField(DialogObject& d, const DialogControl& c) {
  SetColour(d, kWhite);
  XFillRectangle(d.display, d.window, d.gc, c.x, c.y, unsigned(c.width), unsigned(c.height));
  SetColour(d, c.focused ? kFieldFocusOutline : kBlack);
  XDrawRectangle(d.display, d.window, d.gc, c.x, c.y, unsigned(c.width - 1), unsigned(c.height - 1));
  if (c.field == nullptr) return;
  const size_t length = std::strlen(c.field);
  // The scroll is clamped to the text's current length, so the start pointer and count below never
  // pass the terminator even if the caller's buffer has become shorter than the scroll position.
  const size_t from = std::min(size_t(std::max(c.scroll, 0)), length);
  const size_t shown = std::min(length - from, size_t(std::max(Dialog_VisibleChars(c), 0)));
  SetColour(d, kBlack);
  if (c.password) {
    const std::string stars(std::min(shown, kPasswordMaxStars), '*');
    Text(d, c.x + 4, Baseline(d, c), stars.data(), stars.size());
  } else {
    Text(d, c.x + 4, Baseline(d, c), c.field + from, shown);
  }
}

void DrawLabel(DialogObject& d, const DialogControl& c) {
  // A centred label keeps 20 pixels free on both sides, any other 20 on the right. A centred label
  // in a 400 pixel wide dialog has 360 pixels, or 40 characters a line. At least 1 is passed on,
  // because a negative room cast to size_t would become a huge limit.
  const int32_t room = c.centred ? d.width - 40 : d.width - c.x - 20;
  const std::vector<std::string> lines = Dialog_WrapLines(c.text, size_t(std::max(room / kDialogCharWidth, 1)));
  SetColour(d, kBlack);
  int32_t baseline = c.y;
  for (const std::string& line : lines) {
    const int32_t x = c.centred ? (d.width - TextWidth(d, line.data(), line.size())) / 2 : c.x;
    Text(d, x, baseline, line.data(), line.size());
    baseline += d.font->ascent + d.font->descent;
  }
}

}  // namespace

unsigned long Dialog_Pixel(uint32_t rgb) {
  DialogObject& d = Dialog_Object();
  XColor colour{};
  // Xlib wants 16 bits a channel; multiplying by 0x101 repeats the byte, so 0xC0 becomes 0xC0C0
  // and 0xFF reaches the full 0xFFFF.
  colour.red = uint16_t(((rgb >> 16) & 0xFF) * 0x101);
  colour.green = uint16_t(((rgb >> 8) & 0xFF) * 0x101);
  colour.blue = uint16_t((rgb & 0xFF) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  const Colormap map = g_Window.colormap != 0 ? g_Window.colormap : DefaultColormap(d.display, DefaultScreen(d.display));
  if (d.display != nullptr && XAllocColor(d.display, map, &colour)) return colour.pixel;
  return rgb;  // a true-colour visual's own layout
}

// The 8 pixels are the 4 pixel text inset, counted on both sides: a field 188 wide shows 20
// characters.
int32_t Dialog_VisibleChars(const DialogControl& field) { return (field.width - 8) / kDialogCharWidth; }

std::vector<std::string> Dialog_WrapLines(const std::string& text, size_t limit) {
  std::vector<std::string> lines;
  if (limit == 0) limit = 1;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Breaks are tested before the length, so a break right after a full line ends that line and
    // adds no empty one. Two breaks in a row do give an empty line, while a break at the very end
    // adds nothing after it.
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // A CR LF pair is one break.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // The line is full and c is not placed yet, so i stays put and c is tried again on the
    // shortened line. With limit 5, "ab cdef" fills up as "ab cd", is cut to "ab ", and "cd"
    // carries on to "cdef". Each cut removes at least one character, so the loop always advances.
    if (line.size() == limit) {
      const size_t cut = line.find_last_of(" ,.");
      if (cut != std::string::npos) {
        lines.push_back(line.substr(0, cut + 1));
        line.erase(0, cut + 1);
      } else {
        lines.push_back(line);
        line.clear();
      }
      continue;
    }
    line.push_back(c);
    ++i;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Dialog_Draw(DialogObject& d, bool all) {
  // Returning before the loop leaves the dirty flags set, so the changes are still drawn by a
  // later call.
  if (d.display == nullptr || d.font == nullptr) return;
  bool fieldRedrawn = false;
  for (int32_t i = 0; i < d.count; ++i) {
    DialogControl& c = d.controls[i];
    if (!all && !c.dirty) continue;
    c.dirty = false;
    switch (c.kind) {
      case kDialogButton:
        DrawButton(d, c);
        break;
      case kDialogField:
        DrawField(d, c);
        fieldRedrawn = fieldRedrawn || i == d.focusedField;
        break;
      default:
        DrawLabel(d, c);
        break;
    }
  }
  // Filling the field erased a shown caret.
  if (fieldRedrawn && d.caretShown) Dialog_DrawCaret(d, true);
}

// Records the state even when there is nothing to draw on. Hiding paints the line in white, the
// field's own fill colour. The position counts fixed character cells from the scroll: caret 5 with
// scroll 2 stands 3 * 9 + 4 = 31 pixels right of the field's edge.
void Dialog_DrawCaret(DialogObject& d, bool shown) {
  d.caretShown = shown;
  if (d.display == nullptr || d.focusedField < 0) return;
  const DialogControl& c = d.controls[d.focusedField];
  const int32_t x = c.x + (d.caret - c.scroll) * kDialogCharWidth + 4;
  SetColour(d, shown ? kBlack : kWhite);
  XDrawLine(d.display, d.window, d.gc, x, c.y + 2, x, c.y + 27);
}
