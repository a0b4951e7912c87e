#include "game/catalogue/glyph_sheets.h"

#include <map>
#include <memory>

#include "game/catalogue/wide_glyphs.h"
#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

// The rows of a small number that the bottom bar shows: it draws them 6 rows
// above the window's foot.
constexpr int kDigitRows = 6;

// The letter sheet's frames, as the game's text script maps characters onto
// them: a-z, then punctuation and the digits 1-9, 0, the fallback glyph, the
// Cyrillic small letters and "+".
std::string LetterText(int frame) {
  static const char* const kAfterZ[] = {"-", ",", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                        "0", ".", "'", ":", "(", ")", "%", "?"};
  if (frame < 0) return {};
  if (frame < 26) return std::string(1, char('a' + frame));
  if (frame < 45) return kAfterZ[frame - 26];
  if (frame < 77) return orvbuild::EncodeUtf8(char32_t(0x430 + frame - 45));
  if (frame == 77) return "+";
  return {};
}

struct SheetFont {
  const char* path;
  int size;
};

SheetFont FontOf(const std::string& set) {
  if (set == "letters") return {orvbuild::kFixed5x8Path, 8};
  // The 5 x 7 face's digits fill kDigitRows from the line's top (the 5 x 8
  // face's start a row down).
  if (set == "digits") return {orvbuild::kFixed5x7Path, 7};
  if (set == "votes") return {orvbuild::kDejaVuBoldPath, 13};
  if (set == "counter") return {orvbuild::kDejaVuBoldPath, 14};
  if (set == "seconds") return {orvbuild::kDejaVuBoldPath, 11};
  return {orvbuild::kDejaVuBoldPath, 18};
}

const orvbuild::GlyphFace& Face(const SheetFont& f) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<orvbuild::GlyphFace>> faces;
  auto& slot = faces[{f.path, f.size}];
  if (!slot) slot = std::make_unique<orvbuild::GlyphFace>(f.path, f.size);
  return *slot;
}

}  // namespace

bool IsGlyphSheet(const std::string& set) {
  return set == "letters" || set == "digits" || set == "counter" || set == "countdown" || set == "timer" ||
         set == "votes" || set == "seconds";
}

std::string GlyphSheetText(const std::string& set, int frame) {
  if (frame < 0) return {};
  if (set == "letters") return LetterText(frame);
  if (set == "digits") return frame < 10 ? std::to_string(frame) : std::string();
  if (set == "counter") return frame < 10 ? std::to_string(frame) : frame == 10 ? ":" : std::string();
  // The countdown shows seconds - 1 as its frame; the timer, the vote counts
  // and the hot potato's seconds show their number.
  if (set == "countdown") return std::to_string(frame + 1);
  if (set == "timer" || set == "votes" || set == "seconds") return std::to_string(frame);
  return {};
}

orvbuild::Image GlyphSheetFrame(const std::string& set, int frame, int width, int height) {
  orvbuild::Image img(width, height);
  const std::string text = GlyphSheetText(set, frame);
  if (text.empty()) return img;
  const orvbuild::GlyphFace& face = Face(FontOf(set));
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kShadow = 0x000000C0u;
  if (set == "letters") {
    // A bitmap cell one pixel larger on every side than the glyph, which stands
    // at the sprite's origin (1, 1), where the game's pen is: a dark outline all
    // round keeps a name readable over any ground, even where names overlap.
    // The wide letters, which the script advances two pixels further, are two
    // columns wider than the face draws them.
    constexpr uint32_t kOutline = 0x101018E8u;
    const auto draw = [&](int x, int y, uint32_t rgba) {
      if (!DrawWideLetter(img, text, x, y, rgba)) face.Draw(img, text, x, y, rgba);
    };
    for (int dy = 0; dy <= 2; ++dy)
      for (int dx = 0; dx <= 2; ++dx)
        if (dx != 1 || dy != 1) draw(dx, dy, kOutline);
    draw(1, 1, kWhite);
    return img;
  }
  if (set == "digits") {
    // A bitmap cell: the glyph at the cell's top-left, as the game advances its
    // pen by whole cells; the shadow keeps it readable on light ground. Glyph and
    // shadow keep to the top six rows, all the bottom bar shows.
    face.Draw(img, text, 1, 1, kShadow);
    img.fill(0, kDigitRows, width, height, 0);
    face.Draw(img, text, 0, 0, kWhite);
    return img;
  }
  face.DrawCentred(img, text, width / 2, height / 2, kWhite, kShadow);
  return img;
}

}  // namespace orvgame
