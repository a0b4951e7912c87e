// Pictures of the menu's pages, from the runner itself in a window (one runner
// for the whole table: its start-up is most of the cost). Each page is reached
// with the player's own clicks on the captions of the page before; then the
// window's pixels show every captioned widget of the page's layers with its
// caption, in the glyphs the test renders from the caption face, where the data
// places the widget (popped and tinted when selected); the page's title in its
// title bar; the help texts, the build label and the achievements list where
// their objects stand; nothing of the page before where the new page does
// not cover it; and on the shop pages that wear the achievements' frame with no
// list behind it, no sign of the list's window.
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/catalogue/achievement_sheet.h"
#include "game/catalogue/catalogue.h"
#include "game/catalogue/screen_pictures.h"
#include "game/menu/about_texts.h"
#include "game/menu/runner_window.h"
#include "game/menu/window_glyphs.h"
#include "tools/builder/glyph_face.h"

namespace {

using orvgame::Catalogue;

constexpr int kWidth = 480, kHeight = 270;

// The window's pixels as 0xRRGGBB, read once per check.
struct Shot {
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const {
    return x < 0 || y < 0 || x >= kWidth || y >= kHeight ? 0 : px[size_t(y) * kWidth + size_t(x)];
  }
};
int R(uint32_t p) { return int(p >> 16) & 255; }
int G(uint32_t p) { return int(p >> 8) & 255; }
int B(uint32_t p) { return int(p) & 255; }
bool Dark(uint32_t p) { return std::max({R(p), G(p), B(p)}) < 70; }
bool White(uint32_t p) { return std::min({R(p), G(p), B(p)}) > 180; }
// A button's face: light, or in the selection's dark red.
bool Face(uint32_t p) {
  return std::min({R(p), G(p), B(p)}) > 150 || (R(p) > 90 && R(p) > G(p) + 40 && R(p) > B(p) + 40);
}

const orvbuild::GlyphFace& CaptionFace() {
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  return face;
}

// A captioned widget as the data places it.
struct Widget {
  std::vector<std::string> captions;  // a toggle shows one of two
  int left, top, width, height;
  bool Overlaps(const Widget& o) const {
    return left < o.left + o.width && o.left < left + width && top < o.top + o.height && o.top < top + height;
  }
};

// The caption's ink on a face of that size, laid out as the caption art is: lines
// of 9 pixels, centred both ways by their ink.
orvbuild::Image CaptionInk(const std::string& caption, int width, int height) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = caption.find('|', from)) != std::string::npos; from = at + 1)
    lines.push_back(caption.substr(from, at - from));
  lines.push_back(caption.substr(from));
  orvbuild::Image img(width, height);
  const int top = (height - 2 - int(lines.size()) * 9) / 2 + 1;
  for (size_t k = 0; k < lines.size(); ++k) {
    int left = 0, right = 0;
    CaptionFace().InkSpan(lines[k], left, right);
    CaptionFace().Draw(img, lines[k], (width - (right - left)) / 2 - left, top + int(k) * 9, 0x000000FFu);
  }
  return img;
}

// Whether the shot shows the caption on a face at the widget's place, lifted by
// up to ten pixels (a selected widget pops up).
bool ShowsCaption(const Shot& s, const Widget& w, const std::string& caption) {
  const orvbuild::Image ink = CaptionInk(caption, w.width, w.height);
  for (int lift = 0; lift <= 10; ++lift) {
    int inked = 0, dark = 0, faces = 0, face = 0;
    for (int y = 2; y < w.height - 4; ++y)
      for (int x = 2; x < w.width - 2; ++x) {
        const uint32_t p = s.at(w.left + x, w.top - lift + y);
        if (ink.alpha(x, y) > 127) {
          ++inked;
          dark += Dark(p);
          continue;
        }
        bool near = false;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near = near || ink.alpha(x + dx, y + dy) > 0;
        if (near) continue;
        ++faces;
        face += Face(p);
      }
    if (inked > 0 && dark * 100 >= inked * 95 && face * 10 >= faces * 9) return true;
  }
  return false;
}

// Whether any of the widget's face is still to be seen (more than a third of it).
bool ShowsFace(const Shot& s, const Widget& w) {
  int face = 0, all = 0;
  for (int y = 2; y < w.height - 4; ++y)
    for (int x = 2; x < w.width - 2; ++x, ++all) face += Face(s.at(w.left + x, w.top + y));
  return face * 3 > all;
}

// The share of the first line of a white text (up to its first colour code)
// that the shot shows as the caption face's glyphs with their pen at (x, y):
// ink white, the rest of each cell not.
double TextMatch(const Shot& s, const std::string& text, int x, int y, int* cells) {
  int pen = x, match = 0, all = 0;
  *cells = 0;
  for (char c : text) {
    if (c == '\n' || std::string("\\@&/|`~").find(c) != std::string::npos || (unsigned char)c >= 0x80) break;
    if (c == ' ') {
      pen += 5;
      continue;
    }
    const orvbuild::Image cell = gametest::LetterCell(c);
    for (int cy = 0; cy < 8; ++cy)
      for (int cx = 0; cx < gametest::LetterColumns(c); ++cx, ++all)
        match += (cell.alpha(cx, cy) > 127) == White(s.at(pen + cx, y + cy));
    ++*cells;
    pen += gametest::WideLetter(c) ? 8 : 6;
  }
  return all == 0 ? 0 : double(match) / all;
}

// The share of a page title's glyphs (their yellow in the title bar of the
// page pictures) that the shot shows in that yellow; 0 when no page picture
// carries that title.
double TitleMatch(const Shot& s, const std::string& title) {
  int frame = 0;
  while (frame < 8 && orvgame::MenuPageTitle(frame) != title) ++frame;
  if (frame == 8) return 0;
  static std::vector<orvbuild::Image> pictures;
  while (int(pictures.size()) <= frame) pictures.push_back(orvgame::MenuPagePicture(int(pictures.size()), kWidth, kHeight));
  const orvbuild::Image& picture = pictures[size_t(frame)];
  int ink = 0, match = 0;
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = picture.at(x, y);
      if (p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0x60) continue;
      ++ink;
      const uint32_t q = s.at(x, y);
      match += std::abs(R(q) - p[0]) < 24 && std::abs(G(q) - p[1]) < 24 && std::abs(B(q) - p[2]) < 24;
    }
  return ink == 0 ? 0 : double(match) / ink;
}

// The share of the main page's small print (its words' pixels in the hint
// colour) that the shot shows.
double MainHintsMatch(const Shot& s) {
  static const orvbuild::Image hints = orvgame::MenuMainHints(kWidth, kHeight);
  int ink = 0, match = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = hints.at(x, y);
      if (p[3] != 255) continue;
      ++ink;
      const uint32_t q = s.at(x, y);
      match += std::abs(R(q) - p[0]) < 24 && std::abs(G(q) - p[1]) < 24 && std::abs(B(q) - p[2]) < 24;
    }
  return ink == 0 ? 0 : double(match) / ink;
}

// Where the pixels on and just inside the edge of the achievements list's
// window differ from the page's backdrop just outside it (along its left side
// and its top left of the tabs down the right), as "x, y"; empty when the window
// cannot be told from the page around it.
std::vector<std::string> ListWindowShows(const Shot& s) {
  const orvgame::MenuWindow w = orvgame::MenuPageWindow(7);
  auto near = [](uint32_t a, uint32_t b) {
    return std::abs(R(a) - R(b)) <= 20 && std::abs(G(a) - G(b)) <= 20 && std::abs(B(a) - B(b)) <= 20;
  };
  std::vector<std::string> seen;
  auto check = [&](int x, int y, int outX, int outY) {
    if (!near(s.at(x, y), s.at(outX, outY))) seen.push_back(std::to_string(x) + ", " + std::to_string(y));
  };
  for (int y = w.top - 1; y <= w.bottom; ++y) {
    check(w.left - 1, y, w.left - 4, y);
    check(w.left + 2, y, w.left - 4, y);
  }
  for (int x = w.left - 1; x < 420; ++x) {
    check(x, w.top - 1, x, w.top - 4);
    check(x, w.top + 2, x, w.top - 4);
  }
  return seen;
}

// One page of the table: its title, how it is reached from the row before (a
// click on the widget of the page before that carries this caption; none: the
// start), the layers it shows, and its texts.
struct Page {
  const char* name;
  const char* title;
  const char* clicked;
  std::vector<std::string> layers;
  const char* aboutText = nullptr;  // the help text of the page's obj_menu_abouttext
  bool versionLabel = false;
  bool achievements = false;
  bool listWindowUnseen = false;  // the list's frame with no list behind its window
  KeySym key = 0;                 // reached by this key instead of a click
};

const std::vector<Page>& Pages() {
  namespace about = game::menu::about;
  static const std::vector<Page> pages = {
      {"main", "Orvolith", nullptr, {"Main", "Main2", "Main3"}, nullptr, true},
      {"join", "Join a game", "Join", {"JoinGame"}},
      {"main again", "Orvolith", "Back", {"Main", "Main2", "Main3"}, nullptr, true},
      {"general options", "Options", "Options", {"OptionsGeneral"}},
      {"controls", "Options", "Controls", {"OptionsControls"}},
      {"main from the options", "Orvolith", "Back", {"Main", "Main2", "Main3"}},
      {"about: spin", "About", "About", {"AboutSpin"}, about::kText64},
      {"about: hits", "About", ">", {"AboutHit"}, about::kText160},
      {"about: parry", "About", ">", {"AboutPar"}, about::kText72},
      {"about: tails", "About", "Charac-|ters", {"AboutTails", "AboutCharacter"}, about::kText244},
      {"about: knuckles", "About", ">", {"AboutKnux", "AboutCharacter"}, about::kText236},
      {"credits", "Credits", "Credits", {"AboutCredits", "AboutCreditsText"}},
      // Right on the credits' tabs: the About root page, on the main page's bars
      // frame, without the main page's small print.
      {"about root", "Orvolith", nullptr, {"AboutBack"}, nullptr, false, false, false, XK_Right},
      {"credits from the about root", "Credits", "Credits", {"AboutCredits", "AboutCreditsText"}},
      {"main from the credits", "Orvolith", "Back", {"Main", "Main2", "Main3"}},
      {"achievements", "Extras", "Achieve-|ments", {"Achivements", "ExtraMoney", "ExtraAchivements", "ExtraAchivementsList"},
       nullptr, false, true},
      // Left on the achievements' tabs: the extras menu.
      {"extras menu", "Extras", nullptr, {"Achivements", "ExtraMoney", "ExtraBack"}, nullptr, false, false, false,
       XK_Left},
      {"skins", "Extras", "Skins", {"Achivements", "ExtraMoney", "ExtraTails"}},
      {"icons", "Extras", "Icons", {"Achivements", "ExtraMoney", "ExtraSkins1"}},
      {"icons, page 2", "Extras", "Page|2", {"Achivements", "ExtraMoney", "ExtraSkins2"}},
      {"icons, page 3", "Extras", "Page|3", {"Achivements", "ExtraMoney", "ExtraSkins3"}},
      {"pets", "Extras", "Pets", {"Achivements", "ExtraMoney", "ExtraPenis"}, nullptr, false, false, true},
      {"taunts", "Extras", "Taunts", {"Achivements", "ExtraMoney", "ExtraTaunts"}, nullptr, false, false, true},
      {"main from the extras", "Orvolith", "Back", {"Main", "Main2", "Main3"}},
  };
  return pages;
}

class MenuPagesWindowTest : public gametest::RunnerWindowTest {
 protected:
  static const Catalogue& Data() {
    static const Catalogue c = orvgame::LoadCatalogue(std::string(ORV_SOURCE_DIR) + "/game/data");
    return c;
  }

  // The top-left of the object's instance on one of the layers, as placed.
  static std::optional<std::pair<int, int>> PlaceOf(const std::string& object, const std::vector<std::string>& layers) {
    const Catalogue& c = Data();
    for (const orvgame::InstanceEntry& e : c.instances) {
      if (e.room != "room_menu" || e.object != object) continue;
      if (std::find(layers.begin(), layers.end(), e.layer) == layers.end()) continue;
      const orvgame::CaptionEntry* cap = orvgame::FindCaption(c, e);
      if (cap != nullptr && cap->x != orvgame::kOwnLayout) return std::make_pair(cap->x, cap->y);
    }
    return std::nullopt;
  }

  static std::vector<Widget> Widgets(const std::vector<std::string>& layers) {
    const Catalogue& c = Data();
    std::vector<Widget> out;
    for (const orvgame::InstanceEntry& e : c.instances) {
      if (e.room != "room_menu") continue;
      if (std::find(layers.begin(), layers.end(), e.layer) == layers.end()) continue;
      const orvgame::CaptionEntry* cap = orvgame::FindCaption(c, e);
      if (cap == nullptr || cap->frames.empty() || cap->x == orvgame::kOwnLayout) continue;
      const orvgame::SpriteEntry& sprite = c.sprites[size_t(c.objects[size_t(c.ObjectIndex(e.object))].sprite)];
      out.push_back({cap->frames, cap->x - sprite.origin_x, cap->y - sprite.origin_y, sprite.width, sprite.height});
    }
    return out;
  }

  Shot Take() {
    Shot s;
    XImage* image = Capture(0, 0, kWidth, kHeight);
    if (image == nullptr) return s;
    s.px.resize(size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        s.px[size_t(y) * kWidth + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return s;
  }

  static bool ShowsAny(const Shot& s, const Widget& w) {
    for (const std::string& caption : w.captions)
      if (ShowsCaption(s, w, caption)) return true;
    return false;
  }

  // The page is up: every captioned widget of its layers shows its caption.
  static bool AllShown(const Shot& s, const std::vector<Widget>& widgets) {
    if (s.px.empty()) return false;
    for (const Widget& w : widgets)
      if (!ShowsAny(s, w)) return false;
    return true;
  }
};

TEST_F(MenuPagesWindowTest, EachPageShowsItsCaptionsAndTextsAndNothingOfThePageBefore) {
  ASSERT_NO_FATAL_FAILURE(Launch({"-noaudio"}));
  const Catalogue& c = Data();
  const auto sheet = *std::find_if(c.sprites.begin(), c.sprites.end(),
                                   [](const orvgame::SpriteEntry& e) { return e.look == "achievements"; });
  const orvbuild::Image achievementRows = orvgame::AchievementSheet(sheet.width, sheet.height);
  const int rowHeight = sheet.height / orvgame::kAchievementRows;
  std::vector<Widget> before;
  Shot shot;
  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.name);
    const std::vector<Widget> widgets = Widgets(page.layers);
    ASSERT_FALSE(widgets.empty()) << "no captioned widget on the page's layers";
    // Widgets of the page before that the page leaves uncovered.
    std::vector<Widget> uncovered;
    for (const Widget& old : before)
      if (std::none_of(widgets.begin(), widgets.end(), [&](const Widget& w) { return w.Overlaps(old); }))
        uncovered.push_back(old);
    // The page's texts: how much of each matches, from the top of its object.
    struct Text {
      const char* what;
      std::string text;
      std::pair<int, int> at;
    };
    std::vector<Text> texts;
    if (page.aboutText != nullptr)
      texts.push_back({"help text", page.aboutText, PlaceOf("obj_menu_abouttext", page.layers).value()});
    if (page.versionLabel)
      texts.push_back({"build label", "v mod", PlaceOf("obj_menu_version", page.layers).value()});
    // The achievements list's first rows, unearned (a fresh home) and so
    // untinted: the rows of the sheet, each naming its achievement, centred at
    // the list's top.
    std::vector<double> rows;
    auto listRows = [&](const Shot& s) {
      rows.clear();
      if (!page.achievements) return;
      const int top = PlaceOf("obj_menu_achivements", page.layers).value().second, left = 240 - sheet.width / 2;
      for (int row = 0; top + (row + 1) * rowHeight <= kHeight && row < 3; ++row) {
        int match = 0, all = 0;
        for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y)
          for (int x = 0; x < sheet.width; ++x) {
            const uint8_t* p = achievementRows.at(x, y);
            if (p[3] != 255) continue;
            ++all;
            const uint32_t q = s.at(left + x, top + y);
            match += std::abs(R(q) - p[0]) < 24 && std::abs(G(q) - p[1]) < 24 && std::abs(B(q) - p[2]) < 24;
          }
        rows.push_back(all == 0 ? 0 : double(match) / all);
      }
    };
    // The page is up once every caption, text and row is there and nothing of
    // the page before is left (a frame of the change may show both; pages of
    // one section share their buttons, and only their texts tell them apart).
    auto shown = [&] {
      shot = Take();
      if (!AllShown(shot, widgets)) return false;
      for (const Widget& old : uncovered)
        if (ShowsFace(shot, old)) return false;
      for (const Text& t : texts) {
        int cells = 0;
        if (TextMatch(shot, t.text, t.at.first, t.at.second, &cells) <= 0.97) return false;
      }
      if (TitleMatch(shot, page.title) < 0.95) return false;
      listRows(shot);
      return std::all_of(rows.begin(), rows.end(), [](double r) { return r >= 0.95; });
    };
    // The main page's small print is the main page's own.
    const bool hints = std::find(page.layers.begin(), page.layers.end(), "Main3") != page.layers.end();
    if (page.key != 0) {
      EXPECT_TRUE(KeyUntil(page.key, shown))
          << "the page did not show after the key";
    } else if (page.clicked == nullptr) {
      // The logo, skipped, then the menu.
      EXPECT_TRUE(KeyUntil(XK_space, shown)) << "the main page never showed";
    } else {
      const auto target = std::find_if(before.begin(), before.end(), [&](const Widget& w) {
        return std::find(w.captions.begin(), w.captions.end(), page.clicked) != w.captions.end();
      });
      ASSERT_NE(target, before.end()) << "the page before has no \"" << page.clicked << "\"";
      EXPECT_TRUE(ClickUntil(target->left + target->width / 2, target->top + target->height / 2, shown))
          << "the page did not show after the click on \"" << page.clicked << "\"";
    }
    // What is wrong with the last picture taken, if anything.
    for (const Widget& w : widgets)
      EXPECT_TRUE(ShowsAny(shot, w)) << "\"" << w.captions[0] << "\" at " << w.left << ", " << w.top;
    for (const Widget& old : uncovered)
      EXPECT_FALSE(ShowsFace(shot, old)) << "\"" << old.captions[0] << "\" of the page before is still at "
                                         << old.left << ", " << old.top;
    for (const Text& t : texts) {
      int cells = 0;
      EXPECT_GT(TextMatch(shot, t.text, t.at.first, t.at.second, &cells), 0.97) << t.what << ": " << t.text;
      EXPECT_GE(cells, 4) << t.what;
    }
    EXPECT_GE(TitleMatch(shot, page.title), 0.95) << "the title \"" << page.title << "\"";
    if (hints) {
      EXPECT_GT(MainHintsMatch(shot), 0.9) << "the main page's small print";
    } else if (std::string(page.title) == "Orvolith") {
      EXPECT_LT(MainHintsMatch(shot), 0.2) << "the main page's small print on another page of its frame";
    }
    listRows(shot);
    EXPECT_EQ(rows.size(), page.achievements ? 3u : 0u);
    for (size_t row = 0; row < rows.size(); ++row)
      EXPECT_GE(rows[row], 0.95) << "achievement row " << row << " (" << orvgame::AchievementRowText(int(row)) << ")";
    if (page.listWindowUnseen) {
      const std::vector<std::string> seen = ListWindowShows(shot);
      EXPECT_TRUE(seen.empty()) << "the list's window shows at " << seen.size() << " points, the first at "
                                << (seen.empty() ? "" : seen[0]);
    }
    if (HasFailure()) return;
    before = widgets;
  }
}

}  // namespace

#include "support/xlib_words_end.h"
