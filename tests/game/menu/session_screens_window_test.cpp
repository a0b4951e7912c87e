// A whole session in the runner's window, against a match server with virtual
// players: each screen of the lobby room, the match and the results shows, each
// read back by the edges of its own pictures, and nothing of the screen before
// it remains (the lobby's screens share one room; the match and the results
// are rooms of their own); in the match, the runner's own character in its
// figure's colours and another player's beside it (the virtual players walk
// beside the runner's). The texts a player reads on each screen show where the game
// draws them, in the glyphs of the data file's faces: the killer's chance in
// the gathering, the vote's timer, the match clock, and on the results the
// virtual players' names on the rows and the time the match lasted.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/catalogue/catalogue.h"
#include "game/menu/runner_window.h"
#include "game/menu/window_glyphs.h"
#include "match_server/server_process.h"

namespace {

// A point of the window and whether it shows the lobby pictures' light edge
// (or the results rows' olive frame).
struct Point {
  int x, y;
  uint32_t colour;
  bool shown;
};
constexpr uint32_t kEdge = 0x9FD8F0, kRowFrame = 0x606040;

// The lobby screens' horizontal edges, by screen: the title bar's (y 29), the
// gathering's chat panel (140) and chat box (231), the vote's description
// panel (226), the character select's portrait bar (200).
std::vector<Point> Edges(bool title, bool chat, bool vote, bool select) {
  return {{5, 29, kEdge, title}, {5, 140, kEdge, chat}, {5, 231, kEdge, chat}, {5, 226, kEdge, vote},
          {5, 200, kEdge, select}};
}

// The survivor the server keeps for the runner (which picks none): the one
// whose figure has the most colours no other figure has.
constexpr int kRunnerSurvivor = 6;

// Pattern colours of palette owner `owner` that no other figure carries, as
// 0xRRGGBB: the survivors, their demon forms and the killers.
std::vector<uint32_t> OwnColours(int owner) {
  std::vector<uint32_t> own;
  for (uint32_t bgr : orvgame::PaletteColours(owner)) {
    bool shared = false;
    for (int first : {1, 21, 40})
      for (int other = first; other < first + (first == 40 ? 4 : 6); ++other) {
        const std::vector<uint32_t>& theirs = orvgame::PaletteColours(other);
        shared = shared || (other != owner && std::find(theirs.begin(), theirs.end(), bgr) != theirs.end());
      }
    if (!shared) own.push_back((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF));
  }
  return own;
}

// The server's virtual players, as it names them.
const std::vector<std::string> kBotNames = {"bot 1", "bot 2", "bot 3"};

using gametest::FindLetters;
using gametest::ReadFrame;
using gametest::Shot;

// The gathering's line of the killer's chance, at (170, 256) in its colour
// code's red (the number after it is the server's to say). The players' names
// under their icons are left to the results' rows: they are centred on half
// pixels, where the renderer's nearest sampling drops a column of some glyphs.
bool ShowsChance(const Shot& s) { return FindLetters(s, "your chance to be exe:", {0xC20037}, 170, 170, 256, 256); }

// The vote's timer (the timer sheet, 24 x 24 centred on (240, 13)) as a whole
// number of seconds left, once it stands at its full size; -1 while it cannot
// be read (it swells as it ticks its last seconds).
int VoteTimer(const Shot& s) {
  const std::string text = ReadFrame(s, "timer", 31, 24, 24, 228, 1);
  return text.empty() ? -1 : std::stoi(text);
}

// A clock of the counter sheet's 11 x 12 frames with its top at `top`, as the
// match and the results draw it: the minutes at x 224, the separator at 233,
// the seconds with a leading zero at 244 and 255.
std::string CounterClock(const Shot& s, int top) {
  std::string text;
  for (int x : {224, 233, 244, 255}) text += ReadFrame(s, "counter", 11, 11, 12, x, top);
  return text;
}

// The match's length: long enough for a slow runner's title card to leave
// the clock and the field in sight for a while.
constexpr int kMatchSeconds = 20;

// Whether a clock reads a time within the match, 0:00 to 0:20.
bool InMatchTime(const std::string& clock) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (clock.size() != 4 || clock.compare(0, 2, "0:") != 0 || !digit(clock[2]) || !digit(clock[3])) return false;
  return std::stoi(clock.substr(2)) <= kMatchSeconds;
}

// The results' rows (slot k's card at (3, 33 + 30 k)) each name a player with
// the pen at (37, 36 + 30 k), white or greyed.
bool ResultNames(const Shot& s, std::string* missing) {
  for (const std::string& name : kBotNames) {
    bool found = false;
    for (int slot = 0; slot < 5 && !found; ++slot)
      found = FindLetters(s, name, {0xFFFFFF, 0x808080}, 37, 37, 36 + 30 * slot, 36 + 30 * slot);
    if (!found) return *missing = name, false;
  }
  return true;
}

class SessionScreensWindowTest : public gametest::RunnerWindowTest {
 protected:
  Shot Take() {
    Shot s;
    XImage* image = Capture(0, 0, 480, 270);
    if (image == nullptr) return s;
    s.width = 480;
    s.height = 270;
    s.px.resize(size_t(s.width) * size_t(s.height));
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        s.px[size_t(y) * size_t(s.width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return s;
  }
  bool Shows(const std::vector<Point>& points) {
    for (const Point& p : points) {
      XImage* image = Capture(p.x, p.y, 1, 1);
      if (image == nullptr) return false;
      const uint32_t c = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
      XDestroyImage(image);
      bool near = true;
      for (int k = 0; k < 3; ++k)
        near = near && std::abs(int((c >> (8 * k)) & 255) - int((p.colour >> (8 * k)) & 255)) <= 24;
      if (near != p.shown) return false;
    }
    return true;
  }
  // Whether the window shows a figure in these colours (0xRRGGBB): at least
  // three of them, each on a few pixels of one figure-sized box (a backdrop or
  // ground colour may match one of them, not three).
  bool ShowsFigureIn(const std::vector<uint32_t>& colours) {
    constexpr int kW = 480, kH = 270, kBox = 56;
    XImage* image = Capture(0, 0, kW, kH);
    if (image == nullptr) return false;
    // Each pixel's colour among them, or none.
    std::vector<int> index(size_t(kW) * kH, -1);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint32_t c = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        const auto at = std::find(colours.begin(), colours.end(), c);
        if (at != colours.end()) index[size_t(y) * kW + x] = int(at - colours.begin());
      }
    XDestroyImage(image);
    for (int top = 0; top + kBox <= kH; top += kBox / 4) {
      for (int left = 0; left + kBox <= kW; left += kBox / 4) {
        std::vector<int> counts(colours.size(), 0);
        for (int y = top; y < top + kBox; ++y)
          for (int x = left; x < left + kBox; ++x)
            if (const int k = index[size_t(y) * kW + x]; k >= 0) ++counts[size_t(k)];
        if (std::count_if(counts.begin(), counts.end(), [](int n) { return n >= 4; }) >= 3) return true;
      }
    }
    return false;
  }
  // The figure of palette owner `owner` in its own colours (the runner's
  // default palette swaps none), by the colours only its figure has.
  bool ShowsFigure(int owner) { return ShowsFigureIn(OwnColours(owner)); }
  // Another player's figure than owner `owner`'s: a survivor's or a killer's,
  // by its colours that `owner`'s figure lacks.
  bool ShowsAnotherFigure(int owner) {
    const std::vector<uint32_t>& mine = orvgame::PaletteColours(owner);
    for (int other : {1, 2, 3, 4, 5, 6, 40, 41, 42, 43}) {
      if (other == owner) continue;
      std::vector<uint32_t> theirs;
      for (uint32_t bgr : orvgame::PaletteColours(other))
        if (std::find(mine.begin(), mine.end(), bgr) == mine.end())
          theirs.push_back((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF));
      if (theirs.size() >= 3 && ShowsFigureIn(theirs)) return true;
    }
    return false;
  }
  bool ServerSaid(const std::string& text) { return m_server.Log().find(text) != std::string::npos; }

  // One map for every run: the figure is told by its exact colours, which the
  // darker maps shade (on the tower, map 16, it never reads).
  orvtest::ServerProcess m_server{{"--bots", "3", "--bots-passive", "--countdown", "5", "--vote", "30", "--wait-votes", "--select", "3",
                                   "--map", "11", "--load-timeout", "20", "--match", std::to_string(kMatchSeconds),
                                   "--killer", "bot", "--bots-beside",
                                   "--client-survivor", std::to_string(kRunnerSurvivor), "--exit", "2", "--end-pause", "2",
                                   "--results", "30"}};
};

TEST_F(SessionScreensWindowTest, EachScreenShowsAndNothingOfTheOneBeforeRemains) {
  ASSERT_TRUE(m_server.running()) << "the match server did not start";
  ASSERT_GE(OwnColours(kRunnerSurvivor).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(Launch({"-noaudio", "-join", "127.0.0.1:" + std::to_string(m_server.port())}));
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(true, true, false, false)); })) << "no gathering screen";
  bool chance = false;
  WaitFor([&] { return (chance = ShowsChance(Take())) || !Shows(Edges(true, true, false, false)); });
  EXPECT_TRUE(chance) << "the gathering did not show the killer's chance";
  // The vote covers the gathering's panels; it waits for the local vote (its
  // timer starts at 30 s, the most the timer sheet shows).
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(true, false, true, false)); })) << "no vote screen\n" << m_server.Log();
  int timer = -1;
  WaitFor([&] { return (timer = VoteTimer(Take())) >= 0 || !Shows(Edges(true, false, true, false)); });
  EXPECT_GE(timer, 0) << "the vote's timer never read as a number of seconds";
  ASSERT_TRUE(KeyUntil(XK_Return, [&] { return Shows(Edges(true, false, false, true)); }))
      << "no character select after the vote\n" << m_server.Log();
  // The map's room: nothing of the lobby's screens.
  ASSERT_TRUE(WaitFor([&] { return ServerSaid("-> match"); })) << m_server.Log();
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(false, false, false, false)); })) << "the lobby stays in the match";
  // The clock counts the match down.
  bool figure = false, others = false, clock = false;
  std::string read;
  WaitFor([&] {
    figure = figure || ShowsFigure(kRunnerSurvivor);
    others = others || ShowsAnotherFigure(kRunnerSurvivor);
    if (!clock) {
      const std::string now = CounterClock(Take(), 4);
      if (!now.empty()) read = now;
      clock = InMatchTime(now);
    }
    return (figure && others && clock) || ServerSaid("-> results");
  });
  EXPECT_TRUE(figure) << "the runner's own character never showed in the match\n" << m_server.Log();
  EXPECT_TRUE(others) << "no other player's character showed in the match\n" << m_server.Log();
  EXPECT_TRUE(clock) << "the match clock never read a time within the match (last read: \"" << read << "\")";
  // The results' rows, and nothing of the lobby's screens either.
  ASSERT_TRUE(WaitFor([&] { return ServerSaid("-> results"); })) << m_server.Log();
  std::vector<Point> results = Edges(false, false, false, false);
  for (int y : {40, 50}) results.push_back({3, y, kRowFrame, true});
  results.push_back({262, 50, kRowFrame, true});
  EXPECT_TRUE(WaitFor([&] { return Shows(results); })) << "no results rows, or the lobby's edges on them";
  // While the rows show, the time the match lasted over them, and their names.
  std::string missing;
  bool named = false, timed = false;
  WaitFor([&] { return (timed = InMatchTime(read = CounterClock(Take(), 5))) || !Shows(results); });
  EXPECT_TRUE(timed) << "the results' time reads \"" << read << "\"";
  WaitFor([&] { return (named = ResultNames(Take(), &missing)) || !Shows(results); });
  EXPECT_TRUE(named) << "the results' rows do not name \"" << missing << "\"";
}

}  // namespace

#include "support/xlib_words_end.h"
