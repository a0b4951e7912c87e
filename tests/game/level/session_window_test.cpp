// The whole session in a window: the runner joins orvolith-match-server with
// three virtual players and short phases by itself ("-join ADDRESS"), and the
// lobby and the results pages, read back from the window while the server
// says they are on, draw something besides their background.
#include <map>
#include <sstream>

#include "game/menu/runner_window.h"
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

  ServerProcess m_server{{"--bots", "3", "--countdown", "2", "--vote", "3", "--select", "3", "--load-timeout", "4",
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
