/*
 * Holds the wide letters as small bitmaps of '#' and '.' and blends them onto an image. Both
 * public functions go through Find, so a character counts as wide exactly when the table has a row
 * for it, and adding a row changes the answer of IsWideLetter and the drawing together.
 */
#include "game/catalogue/wide_glyphs.h"

#include <cstring>

namespace orvgame {

namespace {

// Eight rows of six columns each, the x-height from row 3 to row 6 as in the
// 5 x 8 face (row 7 holds descenders, rows 1 and 2 a breve).
struct WideLetter {
  const char* text;
  // Each letter needs all eight strings: a missing one would be a null pointer, which strlen in
  // DrawWideLetter must not get.
  const char* rows[8];
};

const WideLetter kWideLetters[] = {
    {"m", {"......", "......", "......", "###.#.", "#..#.#", "#..#.#", "#..#.#", "......"}},
    {"w", {"......", "......", "......", "#....#", "#....#", "#.##.#", ".#..#.", "......"}},
    {"x", {"......", "......", "......", "##..##", "..##..", "..##..", "##..##", "......"}},
    {"n", {"......", "......", "......", "#####.", "#....#", "#....#", "#....#", "......"}},
    {"\xD0\xBC", {"......", "......", "......", "#....#", "##..##", "#.##.#", "#....#", "......"}},  // м
    {"\xD0\xB4", {"......", "......", "......", "..###.", ".#..#.", ".#..#.", "######", "#....#"}},  // д
    {"\xD0\xB8", {"......", "......", "......", "#....#", "#...##", "#.##.#", "##...#", "......"}},  // и
    {"\xD0\xB9", {"......", ".#..#.", "..##..", "#....#", "#...##", "#.##.#", "##...#", "......"}},  // й
    {"\xD1\x8E", {"......", "......", "......", "#..##.", "#.#..#", "###..#", "#..##.", "......"}},  // ю
    {"\xD1\x8C", {"......", "......", "......", "#.....", "#####.", "#....#", "#####.", "......"}},  // ь
    {"\xD0\xBB", {"......", "......", "......", "..####", "..#..#", ".#...#", "#....#", "......"}},  // л
    {"\xD1\x88", {"......", "......", "......", "#..#.#", "#..#.#", "#..#.#", "######", "......"}},  // ш
    {"\xD1\x89", {"......", "......", "......", "#..#.#", "#..#.#", "#..#.#", "######", ".....#"}},  // щ
    {"\xD1\x86", {"......", "......", "......", "#...#.", "#...#.", "#...#.", "######", ".....#"}},  // ц
    {"\xD0\xB6", {"......", "......", "......", "#.##.#", ".####.", "#.##.#", "#.##.#", "......"}},  // ж
};

// Compares the whole string, so the text must be one letter in UTF-8 (two bytes for a Cyrillic
// one); "mm" or a capital "M" finds nothing.
const WideLetter* Find(const std::string& text) {
  for (const WideLetter& w : kWideLetters)
    if (text == w.text) return &w;
  return nullptr;
}

}  // namespace

bool IsWideLetter(const std::string& text) { return Find(text) != nullptr; }

bool DrawWideLetter(orvbuild::Image& img, const std::string& text, int x, int top, uint32_t rgba) {
  const WideLetter* w = Find(text);
  if (w == nullptr) return false;
  // Only '#' cells touch the image; the others leave what lies beneath. Row 1 of the letter й,
  // ".#..#.", blends the pixels x + 1 and x + 4 at top + 1.
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < int(std::strlen(w->rows[row])); ++col)
      if (w->rows[row][col] == '#') img.blend(x + col, top + row, rgba);
  return true;
}

}  // namespace orvgame
