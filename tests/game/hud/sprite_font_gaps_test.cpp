// Every sprite font of the game steps by its glyphs' width: sentences drawn
// with the game's own text scripts on the live device, and the gaps between
// their letters measured. A letter's light ink ends one or two pixels before
// the next letter's step begins (never past it), so no two letters touch and
// none stands apart; the wide letters, which the letter script steps two
// pixels further, fill that step as the others fill theirs.
#include <string>
#include <vector>

#include "../game_device.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "tools/builder/glyph_face.h"

namespace {

const kwl::Script gaps_text_spr("kwl_Script_scr_text_spr");
const kwl::Script gaps_number_spr("kwl_Script_scr_number_spr");
const kwl::Script gaps_counter_draw_s("kwl_Script_scr_counter_draw_s");

// A glyph as drawn: where its step starts and how far it goes.
struct GapsGlyph {
  std::string text;
  int pen, step;
};

// The steps the game's scripts take: letters 6 (the wide ones 8, a space 5),
// the small digits 5, the counter's digits 11.
std::vector<GapsGlyph> LetterSteps(const std::string& utf8, int x) {
  static const std::u32string kWide = U"wmxn\u043c\u0434\u0438\u0439\u044e\u044c\u043b\u0448\u0449\u0446\u0436";
  std::vector<GapsGlyph> out;
  for (char32_t c : orvbuild::DecodeUtf8(utf8)) {
    if (c == U' ') {
      x += 5;
      continue;
    }
    const int step = kWide.find(c) != std::u32string::npos ? 8 : 6;
    out.push_back({orvbuild::EncodeUtf8(c), x, step});
    x += step;
  }
  return out;
}
std::vector<GapsGlyph> EvenSteps(const std::string& text, int x, int step) {
  std::vector<GapsGlyph> out;
  for (char c : text) {
    out.push_back({std::string(1, c), x, step});
    x += step;
  }
  return out;
}

bool GapsLight(uint32_t rgba) {
  return gametest::ChannelOf(rgba, 0) > 160 && gametest::ChannelOf(rgba, 1) > 160 && gametest::ChannelOf(rgba, 2) > 160;
}

// The light columns of each glyph's step (rows top to top + height), as the
// device shows them: first and last, -1 for none; a light column past the
// sentence's last step is reported as the last glyph's.
struct GapsInk {
  int first = -1, last = -1;
};
std::vector<GapsInk> InkOf(const std::vector<GapsGlyph>& glyphs, int top, int height) {
  const std::vector<uint32_t> pixels = gametest::DevicePixels();
  std::vector<GapsInk> out(glyphs.size());
  if (pixels.empty() || glyphs.empty()) return out;
  for (int x = glyphs.front().pen - 4; x < glyphs.back().pen + glyphs.back().step + 4; ++x) {
    bool lit = false;
    for (int y = top; y < top + height && !lit; ++y) lit = GapsLight(pixels[size_t(y) * gametest::kDeviceWidth + x]);
    if (!lit) continue;
    size_t k = 0;
    while (k + 1 < glyphs.size() && x >= glyphs[k + 1].pen) ++k;
    if (out[k].first < 0) out[k].first = x;
    out[k].last = x;
  }
  return out;
}

class SpriteFontGaps : public gametest::DeviceGameTest {
 protected:
  // Checks each glyph's ink against its step; `before` is the widest margin
  // allowed between a glyph's ink and the end of its step.
  static void ExpectSteps(const std::vector<GapsGlyph>& glyphs, int top, int height, int before) {
    const std::vector<GapsInk> ink = InkOf(glyphs, top, height);
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const GapsGlyph& g = glyphs[k];
      SCOPED_TRACE("'" + g.text + "' at " + std::to_string(g.pen));
      ASSERT_GE(ink[k].first, 0) << "no ink";
      EXPECT_GE(ink[k].first, g.pen) << "ink before its step";
      const int margin = g.pen + g.step - 1 - ink[k].last;
      EXPECT_GE(margin, 1) << "its ink reaches the next glyph's step";
      EXPECT_LE(margin, before) << "its ink ends " << margin << " pixels before the next step";
    }
  }
};

TEST_F(SpriteFontGaps, TheLettersStepByTheirWidth) {
  // The lines a match and the lobby show, and the wide letters among others.
  const char* const kSentences[] = {
      "you try to be careful about your movements",
      "hello nc5 your chance to be exe 25",
      "mix wax nun maximum window",
      "\xD0\xBC\xD0\xB8\xD1\x80 \xD0\xB6\xD0\xB4\xD1\x83 \xD1\x89\xD1\x83\xD0\xBA\xD0\xB0 "
      "\xD0\xBB\xD1\x8E\xD0\xB4\xD0\xB8 \xD1\x86\xD0\xB5\xD0\xBB\xD1\x8C \xD0\xB9\xD0\xBE\xD0\xB4 "
      "\xD1\x88\xD0\xB0\xD0\xBB",
  };
  for (const char* sentence : kSentences) {
    SCOPED_TRACE(sentence);
    gametest::ResetGameDevice();
    {
      kwl::Frame frame("sprite font gaps", nullptr, nullptr);
      gaps_text_spr(4, 20, sentence);
    }
    // Letters 8 rows tall from their pen.
    ExpectSteps(LetterSteps(sentence, 4), 20, 8, 2);
  }
}

TEST_F(SpriteFontGaps, TheSmallDigitsStepByTheirWidth) {
  gametest::ResetGameDevice();
  {
    kwl::Frame frame("sprite font gaps", nullptr, nullptr);
    gaps_number_spr(40, 20, "1234567890", 16777215, 1);
  }
  // scr_number_spr starts 2 (n - 1) pixels left of x, five pixels a digit;
  // the digits fill the six rows the bottom bar shows.
  ExpectSteps(EvenSteps("1234567890", 40 - 2 * 9, 5), 20, 6, 2);
}

TEST_F(SpriteFontGaps, TheCounterDigitsStepByTheirWidth) {
  gametest::ResetGameDevice();
  {
    kwl::Frame frame("sprite font gaps", nullptr, nullptr);
    gaps_counter_draw_s(1234567890, 20, 20);
  }
  // Eleven pixels a digit; the digits' light ink may end up to three pixels
  // before the next (a bold face's narrow one and two).
  ExpectSteps(EvenSteps("1234567890", 20, 11), 20, 12, 3);
}

}  // namespace
