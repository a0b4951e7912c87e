// The whole session in a window: the runner joins orvolith-match-server with
// three virtual players and short phases by itself ("-join ADDRESS"), and the
// lobby and the results pages, read back from the window while the server
// says they are on, draw something besides their background.
#include <map>
#include <sstream>

#include "game/menu/runner_window.h"
#include "game/settings/settings.h"
#include "match_server/server_process.h"

namespace {

using orvtest::ServerProcess;

class SessionWindowTest : public gametest::RunnerWindowTest {
 protected:
  // Whether the server's log has a line holding `text`.
  bool Logged(const std::string& text) { return m_server.Log().find(text) != std::string::npos; }
  // Whether the runner's player (not a virtual one) has entered the lobby.
  bool RunnerInLobby() {
    std::istringstream in(m_server.Log());
    std::string line;
    while (std::getline(in, line))
      if (line.find(" in the lobby") != std::string::npos && line.find("virtual player") == std::string::npos) return true;
    return false;
  }

  // How many pixels of the window differ from its most common colour (the
  // page's background).
  int PixelsBesideTheBackground() {
    XImage* image = Capture(0, 0, 480, 270);
    if (image == nullptr) return 0;
    std::map<unsigned long, int> counts;
    for (int y = 0; y < 270; ++y)
      for (int x = 0; x < 480; ++x) ++counts[XGetPixel(image, x, y) & 0xFFFFFF];
    XDestroyImage(image);
    int most = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n);
    return 480 * 270 - most;
  }

  ServerProcess m_server{{"--bots", "3", "--bots-passive", "--countdown", "2", "--vote", "3", "--select", "3", "--load-timeout", "4",
                          "--match", "5", "--end-pause", "1", "--results", "8", "--map", "7",
                          // The runner's own survivor would read the achievements'
                          // record, whose code is not written yet: the local
                          // player plays the killer.
                          "--killer", "client"}};
};

TEST_F(SessionWindowTest, TheLobbyAndTheResultsDrawMoreThanTheirBackground) {
  ASSERT_TRUE(m_server.running()) << "the match server did not start";
  ASSERT_NO_FATAL_FAILURE(Launch({"-join", "127.0.0.1:" + std::to_string(m_server.port())}));
  // The lobby: the runner tells the server once it has entered it.
  ASSERT_TRUE(WaitFor([&] { return RunnerInLobby(); })) << m_server.Log();
  int lobby = 0;
  EXPECT_TRUE(WaitFor([&] { return (lobby = PixelsBesideTheBackground()) > 200; }))
      << lobby << " pixels besides the background\n" << m_server.Log();
  ASSERT_TRUE(WaitFor([&] { return Logged("-> results"); })) << m_server.Log();
  int results = 0;
  EXPECT_TRUE(WaitFor([&] { return (results = PixelsBesideTheBackground()) > 200 || Logged("round over"); }))
      << m_server.Log();
  EXPECT_GT(results, 200) << "pixels besides the background on the results page\n" << m_server.Log();
  int status = 0;
  EXPECT_EQ(waitpid(m_runner, &status, WNOHANG), 0) << "the runner ended during the session";
}

}  // namespace

// A match in every window size the options offer, read back from the runner's
// window: the settings file gives the window mode the runner starts in (the
// window is resized before the first frame is drawn), or the options page steps
// it in the menu before the join. Whatever the window's size, the room and the
// HUD are the design's 480 x 270 picture scaled to the window: the clock's box
// stands at the top centre, and the map fills the lower right.

namespace {

using orvtest::ServerProcess;

// A whole settings file in the given window mode (the other settings the defaults).
std::string SettingsText(int mode) {
  std::ostringstream s;
  s << "{\"screenMode\":" << mode << ".0,\"nickname\":\"runner\",\"ip\":\"localhost\",\"showFps\":false,"
    << "\"showPing\":true,\"left\":37.0,\"right\":39.0,\"up\":38.0,\"down\":40.0,\"a\":90.0,\"b\":88.0,\"c\":67.0,"
    << "\"em1\":65.0,\"em2\":83.0,\"em3\":68.0,\"hide\":162.0,\"plist\":9.0,\"idle\":87.0";
  const char* placements[] = {"gampadTouch", "zTouch", "xTouch", "cTouch", "aTouch",
                              "sTouch",      "dTouch", "gTouch", "wTouch"};
  for (const char* p : placements)
    s << ",\"" << p << "\":{\"xx\":10.0,\"yy\":10.0,\"scale\":1.0,\"opacity\":0.6}";
  s << "}";
  return s.str();
}

struct SizeCase {
  const char* name;
  int savedMode;   // the window mode the runner starts in
  int stepsLeft;   // Left presses on the options page's window-mode row before the join
  int width, height;  // the window in the match
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Design colours of the clock's box (the HUD's sprite at 211, 0): its edge and its face.
constexpr uint32_t kClockEdge = 0x9FD8F0, kClockFace = 0x18203C;

bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16}) {
    const int d = int((a >> shift) & 255) - int((b >> shift) & 255);
    if (d > 24 || d < -24) return false;
  }
  return true;
}

class WindowSizeSessionTest : public gametest::RunnerWindowTest, public testing::WithParamInterface<SizeCase> {
 protected:
  void SetUp() override {
    RunnerWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(m_server.running()) << "the match server did not start";
    const std::string dir = m_home + "/.config/Orvolith";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + game::settings::kMainFile, std::ios::binary)
        << game::settings::EncodeSettingsText(SettingsText(GetParam().savedMode));
  }

  bool Logged(const std::string& text) { return m_server.Log().find(text) != std::string::npos; }
  // Whether the menu button at that design point shows the selection's tint.
  bool SelectedScaled(gametest::MenuPoint p) {
    return Selected(p.x * m_windowWidth / 480, p.y * m_windowHeight / 270);
  }

  // The window's pixels, 0xRRGGBB row by row.
  std::vector<uint32_t> Picture() {
    std::vector<uint32_t> px;
    XImage* image = Capture(0, 0, unsigned(m_windowWidth), unsigned(m_windowHeight));
    if (image == nullptr) return px;
    px.resize(size_t(m_windowWidth) * size_t(m_windowHeight));
    for (int y = 0; y < m_windowHeight; ++y)
      for (int x = 0; x < m_windowWidth; ++x) px[size_t(y) * m_windowWidth + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return px;
  }
  // The window pixel at the middle of design pixel (x, y).
  uint32_t At(const std::vector<uint32_t>& px, int x, int y) const {
    const int wx = (2 * x + 1) * m_windowWidth / 960, wy = (2 * y + 1) * m_windowHeight / 540;
    return px[size_t(wy) * m_windowWidth + wx];
  }

  // What is wrong with the picture, or "" when the clock's box stands at its
  // design place (edge above, below and left of the face) and the map is drawn
  // over the lower right quarter.
  std::string Fault(const std::vector<uint32_t>& px) const {
    if (px.empty()) return "no picture";
    std::ostringstream why;
    const struct {
      int x, y;
      uint32_t colour;
    } clock[] = {{230, 0, kClockEdge}, {230, 23, kClockEdge}, {211, 12, kClockEdge}, {215, 18, kClockFace}};
    for (const auto& p : clock) {
      const uint32_t seen = At(px, p.x, p.y);
      if (!Near(seen, p.colour)) why << "design (" << p.x << ", " << p.y << ") shows " << std::hex << seen << std::dec << "; ";
    }
    int black = 0, points = 0;
    for (int y = 140; y < 270; y += 10)
      for (int x = 245; x < 480; x += 10, ++points) black += (At(px, x, y) & 0xF0F0F0) == 0;
    if (black * 2 > points) why << black << " of " << points << " points of the lower right quarter are black";
    return why.str();
  }

  ServerProcess m_server{{"--bots", "3", "--bots-beside", "--bots-passive", "--killer", "bot", "--skip-vote", "--countdown", "0",
                          "--select", "1", "--map", "7", "--load-timeout", "30", "--match", "90"}};
};

TEST_P(WindowSizeSessionTest, TheMatchIsTheDesignPictureScaledToTheWindow) {
  const SizeCase c = GetParam();
  const int sizes[3][2] = {{480, 270}, {960, 540}, {1440, 810}};
  m_windowWidth = sizes[c.savedMode][0];
  m_windowHeight = sizes[c.savedMode][1];
  const std::string address = "127.0.0.1:" + std::to_string(m_server.port());
  if (c.stepsLeft == 0) {
    ASSERT_NO_FATAL_FAILURE(Launch({"-join", address}));
  } else {
    ASSERT_NO_FATAL_FAILURE(Launch());
    ASSERT_TRUE(KeyUntil(XK_space, [&] { return SelectedScaled(gametest::kMainJoin); }))
        << "the main menu did not appear";
    // Options (right of Join), its page, the window-mode row under the name.
    constexpr gametest::MenuPoint kWindowRow = gametest::OnButton(120, 86);
    ASSERT_TRUE(KeyUntilPressedAgain(XK_Right, [&] { return SelectedScaled(gametest::kMainOptions); }));
    ASSERT_TRUE(KeyUntil(XK_Return, [&] { return !SelectedScaled(gametest::kMainOptions); }));
    // The page comes with its tab selected; the name row, then the window-mode row.
    // The first key may come before a busy runner's new page takes keys.
    constexpr gametest::MenuPoint kNameRow = gametest::OnButton(120, 50);
    ASSERT_TRUE(KeyUntilPressedAgain(XK_Down, [&] { return SelectedScaled(kNameRow); })) << "the name row";
    ASSERT_TRUE(KeyUntil(XK_Down, [&] { return SelectedScaled(kWindowRow); })) << "the window-mode row";
    for (int k = 1; k <= c.stepsLeft; ++k) {
      m_windowWidth = sizes[c.savedMode - k][0];
      m_windowHeight = sizes[c.savedMode - k][1];
      ASSERT_TRUE(KeyUntil(XK_Left, [&] { return (m_window = FindWindow(DefaultRootWindow(m_display))) != 0; }))
          << "the window did not take the mode's size";
    }
    ASSERT_EQ(m_windowWidth, c.width);
    XCompositeRedirectWindow(m_display, m_window, CompositeRedirectAutomatic);
    // Back to the main page, then the join page: its address box takes the server's.
    Key(XK_Escape);
    ASSERT_TRUE(KeyUntil(XK_Escape, [&] { return SelectedScaled(gametest::kMainJoin); }))
        << "the main page did not come back";
    Key(XK_Return);
    for (int k = 0; k < 12; ++k) Key(XK_BackSpace);
    for (char ch : address) Key(ch == '.' ? XK_period : ch == ':' ? XK_semicolon : XK_0 + (ch - '0'),
                                ch == ':' ? ShiftMask : 0);
    Key(XK_Return);
  }
  ASSERT_EQ(m_windowWidth, c.width);
  ASSERT_TRUE(WaitFor([&] { return Logged(" -> match"); })) << m_server.Log();
  std::string fault = "not looked at";
  EXPECT_TRUE(WaitFor([&] { return (fault = Fault(Picture())).empty(); })) << fault;
  int status = 0;
  EXPECT_EQ(waitpid(m_runner, &status, WNOHANG), 0) << "the runner ended during the match";
}

const SizeCase kSizes[] = {
    {"Small", 0, 0, 480, 270},
    {"MediumFromTheStart", 1, 0, 960, 540},
    {"LargeFromTheStart", 2, 0, 1440, 810},
    {"SmallAfterMediumInTheOptions", 1, 1, 480, 270},
};
INSTANTIATE_TEST_SUITE_P(Modes, WindowSizeSessionTest, testing::ValuesIn(kSizes),
                         [](const testing::TestParamInfo<SizeCase>& i) { return std::string(i.param.name); });

}  // namespace

