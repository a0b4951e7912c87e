// A whole session in the runner's window, against a match server with virtual
// players: each screen of the lobby room, the match and the results shows, each
// read back by the edges of its own pictures, and nothing of the screen before
// it remains (the lobby's screens share one room; the match and the results
// are rooms of their own); in the match, the runner's own character in its
// figure's colours.
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/catalogue/catalogue.h"
#include "game/menu/runner_window.h"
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
// gathering's chat panel (138) and chat box (231), the vote's description
// panel (226), the character select's portrait bar (200).
std::vector<Point> Edges(bool title, bool chat, bool vote, bool select) {
  return {{5, 29, kEdge, title}, {5, 138, kEdge, chat}, {5, 231, kEdge, chat}, {5, 226, kEdge, vote},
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

class SessionScreensWindowTest : public gametest::RunnerWindowTest {
 protected:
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
  // Whether the window shows the figure of palette owner `owner` in its own
  // colours (the runner's default palette swaps none): at least three of the
  // colours only its figure has, each on a few pixels of one figure-sized box
  // (a backdrop or ground colour may match one of them, not three).
  bool ShowsFigure(int owner) {
    constexpr int kW = 480, kH = 270, kBox = 56;
    XImage* image = Capture(0, 0, kW, kH);
    if (image == nullptr) return false;
    const std::vector<uint32_t> colours = OwnColours(owner);
    // Each pixel's pattern colour, or none.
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
  bool ServerSaid(const std::string& text) { return m_server.Log().find(text) != std::string::npos; }

  orvtest::ServerProcess m_server{{"--bots", "3", "--countdown", "5", "--vote", "60", "--wait-votes", "--select", "3",
                                   "--load-timeout", "20", "--match", "8", "--killer", "bot",
                                   "--client-survivor", std::to_string(kRunnerSurvivor), "--exit", "2", "--end-pause", "2",
                                   "--results", "30"}};
};

TEST_F(SessionScreensWindowTest, EachScreenShowsAndNothingOfTheOneBeforeRemains) {
  ASSERT_TRUE(m_server.running()) << "the match server did not start";
  ASSERT_GE(OwnColours(kRunnerSurvivor).size(), 3u);
  ASSERT_NO_FATAL_FAILURE(Launch({"-noaudio", "-join", "127.0.0.1:" + std::to_string(m_server.port())}));
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(true, true, false, false)); })) << "no gathering screen";
  // The vote covers the gathering's panels; it waits for the local vote.
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(true, false, true, false)); })) << "no vote screen\n" << m_server.Log();
  ASSERT_TRUE(KeyUntil(XK_Return, [&] { return Shows(Edges(true, false, false, true)); }))
      << "no character select after the vote\n" << m_server.Log();
  // The map's room: nothing of the lobby's screens.
  ASSERT_TRUE(WaitFor([&] { return ServerSaid("-> match"); })) << m_server.Log();
  ASSERT_TRUE(WaitFor([&] { return Shows(Edges(false, false, false, false)); })) << "the lobby stays in the match";
  bool figure = false;
  WaitFor([&] { return (figure = ShowsFigure(kRunnerSurvivor)) || ServerSaid("-> results"); });
  EXPECT_TRUE(figure) << "the runner's own character never showed in the match\n" << m_server.Log();
  // The results' rows, and nothing of the lobby's screens either.
  ASSERT_TRUE(WaitFor([&] { return ServerSaid("-> results"); })) << m_server.Log();
  std::vector<Point> results = Edges(false, false, false, false);
  for (int y : {40, 50}) results.push_back({3, y, kRowFrame, true});
  results.push_back({262, 50, kRowFrame, true});
  EXPECT_TRUE(WaitFor([&] { return Shows(results); })) << "no results rows, or the lobby's edges on them";
}

}  // namespace
