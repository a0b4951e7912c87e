// Line splitting, measuring and the layout of text items against a font of known
// advances: breaks, wrapping at and past the width, words longer than the width,
// trailing and leading spaces, kerning, missing glyphs and broken UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/gfx/draw_state.h"
#include "runtime/platform/console.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_lines.h"
#include "test_font.h"

using texttest::Ascii;

namespace {

// Hook output is appended, so a message that arrives in several pieces can still be searched as
// one string.
std::string g_console;
void Capture(const char* text) { g_console += text; }

// Starts each test with one known font, selected as current. Font table, current font and console
// hook are global, so SetUp empties the table first, which is why the font must land on index 0,
// and TearDown deselects the font before freeing it.
class TextLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Font_FreeAll();
    m_font = Font_AddMade(texttest::MakeFont(texttest::DefaultGlyphs(), 12));
    ASSERT_EQ(m_font, 0);
    GR_Text_SetFont(m_font);
    g_console.clear();
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    GR_Text_SetFont(-1);
    Font_FreeAll();
  }
  // Copies the split lines out of the linked list and checks that the list's own count agrees with
  // the nodes reached. A line whose text pointer is null reads as an empty string.
  static std::vector<std::string> Lines(const char* text, int32_t width) {
    TextLineList list;
    GR_Text_SplitLines(text, width, &list);
    std::vector<std::string> out;
    for (TextLine* l = list.first; l != nullptr; l = l->next) out.push_back(Ascii(l->text));
    EXPECT_EQ(static_cast<int32_t>(out.size()), list.count);
    return out;
  }
  int32_t m_font = -1;
};

// One text with its expected split and measurements. A wrap of -1 turns wrapping off, and a
// separation of -1 uses the font's line height of 12.
struct SplitCase {
  const char* text;
  int32_t wrap;
  int32_t separation;
  std::vector<std::string> lines;
  int32_t width;
  int32_t height;
};

TEST_F(TextLinesTest, SplitsMeasuresAndWrapsAsTheTableSays) {
  const SplitCase cases[] = {
      {"", -1, -1, {}, 0, 0},
      {"ab", -1, -1, {"ab"}, 12, 12},
      {"a\r\nb", -1, -1, {"a", "b"}, 7, 24},
      {"a\n\rb", -1, -1, {"a", "b"}, 7, 24},
      {"a\n\nb", -1, -1, {"a", "", "b"}, 7, 36},
      {"a\n", -1, -1, {"a"}, 5, 12},
      {"a\r\rb", -1, 30, {"a", "", "b"}, 7, 72},
      {"b\na", -1, 30, {"b", "a"}, 7, 42},
      // Wrapping exactly at the width keeps the line.
      {"aa aa", 10, -1, {"aa", "aa"}, 10, 24},
      // One word longer than the width overflows instead of being cut.
      {"aaa", 10, -1, {"aaa"}, 15, 12},
      {"a bbbbb a", 12, -1, {"a", "bbbbb", "a"}, 35, 36},
      // Trailing spaces before the wrap point are dropped, leading ones kept.
      {"a  b", 9, -1, {"a", "b"}, 7, 24},
      {"  b", 100, -1, {"  b"}, 13, 12},
      {"aa aa aa", 23, -1, {"aa aa", "aa"}, 23, 24},
      // A width beyond any line does not wrap.
      {"aa aa aa", 2147483647, -1, {"aa aa aa"}, 36, 12},
  };
  // Splitting, width and height are separate entry points, so the same row goes through all three
  // to show that they agree on where lines end.
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" wrap " << c.wrap);
    EXPECT_EQ(Lines(c.text, c.wrap), c.lines);
    EXPECT_EQ(GR_Text_Width(c.text, c.wrap, 0.0f), c.width);
    EXPECT_EQ(GR_Text_Height(c.text, c.separation, c.wrap), c.height);
  }
}

// The leading break yields an empty line before any character has to fit. Then 'a', 5 wide, meets
// a width of 0: the splitter reports the text and the width and gives up, so the final "b" is not
// reached either.
TEST_F(TextLinesTest, AWidthTooSmallForTheFirstCharacterSaysSoAndStops) {
  g_ConsoleLogHook = Capture;
  EXPECT_EQ(Lines("\nab\nb", 0), std::vector<std::string>{""});
  EXPECT_NE(g_console.find("string \"\nab\nb\" with width 0 - unable to fit"), std::string::npos) << g_console;
}

// LineWidth works in whole pixels and drops the fraction as it goes, whereas SpanWidth keeps it:
// "cd" with 0.5 between characters is 7 against 7.5. The separation is not added after the last
// character.
TEST_F(TextLinesTest, LineWidthTruncatesAfterEachStepAndKerns) {
  CFontKw* font = Font_Get(m_font);
  const uint32_t cd[] = {'c', 'd', 0};
  EXPECT_EQ(font->LineWidth(cd, 0.5f), 7);  // trunc(trunc(3 + 0.5) + 4)
  EXPECT_FLOAT_EQ(font->SpanWidth(cd, 2, 0.5f), 7.5f);
  const uint32_t ak[] = {'a', 'k', 0};
  EXPECT_EQ(font->LineWidth(ak, 0.0f), 9);  // 5 + 6 - 2
  const uint32_t ka[] = {'k', 'a', 0};
  EXPECT_EQ(font->LineWidth(ka, 0.0f), 11);  // the first character has no predecessor
  // The pair is looked up by the preceding character: 'k' advances 6 - 2 = 4 after 'a' but its
  // full 6 after 'b'.
  EXPECT_EQ(font->GetKernedAdvance('a', 'k'), 4);
  EXPECT_EQ(font->GetKernedAdvance('b', 'k'), 6);
  // Horizontal scale applies to advances, (3 + 4) * 2 = 14, and vertical scale to the line height,
  // 12 * 1.5 = 18.
  font->SetScale(2.0f, 1.5f);
  EXPECT_EQ(font->LineWidth(cd, 0.0f), 14);
  EXPECT_EQ(font->LineHeight(), 18);
}

TEST_F(TextLinesTest, MissingCharactersMeasureAsTheStandInGlyph) {
  // U+00E9, a code point above U+FFFF, a sequence cut short, stray continuation bytes.
  EXPECT_EQ(GR_Text_Width("\xC3\xA9", -1, 0.0f), 8);
  EXPECT_EQ(GR_Text_Width("\xF0\x9F\x98\x80" "a", -1, 0.0f), 13);
  EXPECT_EQ(GR_Text_Width("a\xE2\x96", -1, 0.0f), 13);
  // Malformed input like this has no fixed width here; the call must return and the result must
  // not be negative.
  EXPECT_GE(GR_Text_Width("\x80\x80\x80\xBF", -1, 0.0f), 0);
  // Without a stand-in a missing character adds nothing.
  Font_FreeAll();
  std::vector<texttest::GlyphSpec> glyphs = texttest::DefaultGlyphs();
  glyphs.pop_back();
  GR_Text_SetFont(Font_AddMade(texttest::MakeFont(glyphs, 12)));
  EXPECT_EQ(GR_Text_Width("a\xC3\xA9" "a", -1, 0.0f), 10);
}

// The lengths are chosen around 255: "ab" plus the run of 'b' makes 252, 255, 256, 257 and 602
// characters. The run is the widest line of the first text, 7 * length, and a separation of 1 adds
// length - 1 gaps, giving 8 * length - 1.
TEST_F(TextLinesTest, LongAndShortTextsMeasureAlike) {
  // Short texts are measured on the stack, long ones through the line list.
  for (size_t length : {250u, 253u, 254u, 255u, 600u}) {
    std::string wide(length, 'b');
    const std::string text = "a\r\n" + wide + "\n\rab";
    SCOPED_TRACE(length);
    EXPECT_EQ(GR_Text_Width(text.c_str(), -1, 0.0f), int32_t(7 * length));
    EXPECT_EQ(GR_Text_Width(text.c_str(), -1, 1.0f), int32_t(8 * length - 1));
    EXPECT_EQ(GR_Text_Width(("ab" + wide).c_str(), -1, 0.0f), int32_t(7 * length + 12));
  }
}

// The default font is recognisable by its numbers: "abc" is 27 wide in it but 5 + 7 + 3 = 15 in
// the test font. Selecting an unknown index reads back as -1, and deleting the font that is
// currently selected falls back to the default in the same way.
TEST_F(TextLinesTest, AnUnknownFontMeasuresWithTheDefaultFont) {
  GR_Text_SetFont(7);
  EXPECT_EQ(GR_Text_GetFont(), -1);
  EXPECT_EQ(GR_Text_Width("abc", -1, 0.0f), 27);
  EXPECT_EQ(GR_Text_Height("a\nb", -1, -1), 42);
  GR_Text_SetFont(m_font);
  EXPECT_EQ(GR_Text_GetFont(), m_font);
  ASSERT_TRUE(Font_Delete(m_font));
  EXPECT_EQ(GR_Text_Width("abc", -1, 0.0f), 27);
}

// An out-of-range value becomes 0 rather than the nearest valid one, so 7 does not turn into 2.
TEST_F(TextLinesTest, AlignmentsKeepOnlyTheirThreeValues) {
  GR_Text_SetHAlign(7);
  EXPECT_EQ(GR_Text_GetHAlign(), 0);
  GR_Text_SetHAlign(2);
  EXPECT_EQ(GR_Text_GetHAlign(), 2);
  GR_Text_SetVAlign(1);
  EXPECT_EQ(GR_Text_GetVAlign(), 1);
  GR_Text_SetVAlign(-1);
  EXPECT_EQ(GR_Text_GetVAlign(), 0);
  // Alignment is global and TearDown leaves it alone, so the test puts it back itself.
  GR_Text_SetHAlign(0);
}

// Values copied out of a laid-out line, so a test can inspect them after the list local to Layout
// has gone.
struct LayoutLine {
  std::string text;
  float x, y, width, justify;
  int32_t words;
  bool last;
};

std::vector<LayoutLine> Layout(const char* text, float w, float h, int32_t align, bool wrap, float cs, float ls,
                               float ps, int32_t breakMode, float* widest, float* height) {
  TextLineList list;
  GR_Text_Layout(text, &list, w, h, align, wrap, cs, ls, ps, breakMode, widest, height);
  std::vector<LayoutLine> out;
  for (TextLine* l = list.first; l != nullptr; l = l->next) {
    out.push_back({Ascii(l->text), l->x, l->y, l->width, l->justify, l->words, l->lastLine});
  }
  return out;
}

// The second line starts one line height plus the line spacing down, 12 + 2 = 14. Centring uses
// the widest line, 12, and not the box of 1000: (12 - 7) / 2 = 2.5.
TEST_F(TextLinesTest, LayoutWithoutWrappingGivesOneLinePerParagraph) {
  float widest = 0, height = 0;
  const auto lines = Layout("ab\r\nb\n", 1000, 1000, 1, false, 0, 2, 5, 0, &widest, &height);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "ab");
  EXPECT_EQ(lines[1].text, "b");
  EXPECT_FLOAT_EQ(lines[1].y, 14);
  EXPECT_FALSE(lines[0].last);
  EXPECT_TRUE(lines[1].last);
  EXPECT_FLOAT_EQ(widest, 12);
  EXPECT_FLOAT_EQ(height, 26);  // 2 x (12 + 2) + 5 - 2 - 5
  // Centred on the widest line.
  EXPECT_FLOAT_EQ(lines[0].x, 0);
  EXPECT_FLOAT_EQ(lines[1].x, 2.5f);
}

// Unlike plain splitting, layout drops leading spaces and reduces a run of spaces to one. Two
// words take 10 + 3 + 10 = 23 of the 30; a third would need 36 and moves down. The last line is
// not stretched.
TEST_F(TextLinesTest, LayoutWrapsWordsCollapsesSpacesAndJustifies) {
  float widest = 0, height = 0;
  auto lines = Layout("  aa   aa aa", 30, 100, 3, true, 0, 0, 0, 0, &widest, &height);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "aa aa");
  EXPECT_EQ(lines[0].words, 2);
  EXPECT_FLOAT_EQ(lines[0].width, 23);
  EXPECT_FLOAT_EQ(lines[0].justify, 7);  // (30 - 23) / (2 - 1)
  EXPECT_EQ(lines[1].text, "aa");
  EXPECT_TRUE(lines[1].last);
  EXPECT_FLOAT_EQ(lines[1].justify, 0);
  EXPECT_FLOAT_EQ(height, 24);

  // Bottom alignment moves every line down by the room left in the box.
  lines = Layout("aa aa aa", 30, 100, 2 << 8 | 2, true, 0, 0, 0, 0, &widest, &height);
  ASSERT_EQ(lines.size(), 2u);
  // The alignment holds the vertical part above bit 8 and the horizontal part below it. Two lines
  // of 12 in a box of 100 leave 76 above them, and right alignment shifts a line of 23 by 30 - 23
  // = 7.
  EXPECT_FLOAT_EQ(lines[0].y, 76);
  EXPECT_FLOAT_EQ(lines[0].x, 7);
}

// With breaking on, "bb" at 14 fits into 15 and a third 'b' would make 21, so the word is cut into
// pieces of two. With it off the word stays whole and the widest line, 35, exceeds the box.
TEST_F(TextLinesTest, LayoutBreaksLongWordsOnlyInBreakMode) {
  float widest = 0, height = 0;
  auto lines = Layout("a bbbbb", 15, 100, 0, true, 0, 0, 0, 1, &widest, &height);
  std::vector<std::string> texts;
  for (const auto& l : lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "bb", "bb", "b"}));
  EXPECT_TRUE(lines.back().last);
  EXPECT_FLOAT_EQ(height, 48);

  lines = Layout("a bbbbb", 15, 100, 0, true, 0, 0, 0, 0, &widest, &height);
  texts.clear();
  for (const auto& l : lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "bbbbb"}));
  EXPECT_FLOAT_EQ(widest, 35);
}

// Starts with the default font selected so that a measurement ignoring the font argument would
// give other numbers. The height is two lines of 12 plus a line spacing of 2.
TEST_F(TextLinesTest, MeasureUsesTheGivenFontAndPutsTheCurrentOneBack) {
  GR_Text_SetFont(-1);
  float w = 0, h = 0;
  GR_Text_Measure("ab\nb", m_font, &w, &h, 1, 2, 0);
  EXPECT_FLOAT_EQ(w, 13);  // 5 + 1 + 7
  EXPECT_FLOAT_EQ(h, 26);
  EXPECT_EQ(GR_Text_GetFont(), -1);
}

}  // namespace
