#include "game/catalogue/wide_glyphs.h"

#include <cstring>

namespace orvgame {

namespace {

// Eight rows of six columns each, the x-height from row 3 to row 6 as in the
// 5 x 8 face (row 7 holds descenders, rows 1 and 2 a breve).
struct WideLetter {
  const char* text;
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

const WideLetter* Find(const std::string& text) {
  for (const WideLetter& w : kWideLetters)
    if (text == w.text) return &w;
  return nullptr;
}

// Source-over with straight alpha, as the faces draw.
void Blend(orvbuild::Image& img, int x, int y, uint32_t rgba) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  const unsigned cr = rgba >> 24, cg = (rgba >> 16) & 255, cb = (rgba >> 8) & 255, cov = rgba & 255;
  if (cov == 0) return;
  uint8_t* p = img.at(x, y);
  const unsigned da = p[3];
  const unsigned oa = cov + da * (255 - cov) / 255;
  p[0] = uint8_t((cr * cov + p[0] * da * (255 - cov) / 255) / oa);
  p[1] = uint8_t((cg * cov + p[1] * da * (255 - cov) / 255) / oa);
  p[2] = uint8_t((cb * cov + p[2] * da * (255 - cov) / 255) / oa);
  p[3] = uint8_t(oa);
}

}  // namespace

bool IsWideLetter(const std::string& text) { return Find(text) != nullptr; }

bool DrawWideLetter(orvbuild::Image& img, const std::string& text, int x, int top, uint32_t rgba) {
  const WideLetter* w = Find(text);
  if (w == nullptr) return false;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < int(std::strlen(w->rows[row])); ++col)
      if (w->rows[row][col] == '#') Blend(img, x + col, top + row, rgba);
  return true;
}

}  // namespace orvgame
