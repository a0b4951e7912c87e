// The runner in a window meets a failed join: "-join" names a port where
// nothing listens, the window shows the error room's picture for that failure
// (the words the player reads) and the confirm key leads back to the menu,
// which does not join again by itself. An address that does not answer shows
// the connecting screen, which Escape leaves, and after its time-out says the
// server could not be reached; a data file without the network
// extension beside it says so, and where it was looked for, and leaves the
// keyboard to the game.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/catalogue/message_pictures.h"
#include "game/menu/runner_window.h"

namespace {

using gametest::kMainJoin;

constexpr int kCouldNotConnect = 2, kConnectionLost = 3;

class ErrorRoomWindowTest : public gametest::RunnerWindowTest {
 protected:
  void TearDown() override {
    if (m_refusing >= 0) close(m_refusing);
    if (m_silent >= 0) close(m_silent);
    RunnerWindowTest::TearDown();
  }

  // A port of 127.0.0.1 that refuses connections: bound, never listening.
  int RefusingPort() {
    m_refusing = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(m_refusing, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(m_refusing, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
      return -1;
    }
    return ntohs(a.sin_port);
  }

  // The share of the window's pixels within a small distance of the picture's.
  double Matching(const orvbuild::Image& picture) {
    XImage* image = Capture(0, 0, 480, 270);
    if (image == nullptr) return 0;
    int same = 0;
    for (int y = 0; y < 270; ++y) {
      for (int x = 0; x < 480; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        const uint8_t* want = picture.at(x, y);
        const int got[3] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
        bool close = true;
        for (int c = 0; c < 3; ++c) close = close && std::abs(got[c] - int(want[c])) <= 8;
        same += close;
      }
    }
    XDestroyImage(image);
    return same / (480.0 * 270.0);
  }

  // A port of 127.0.0.1 whose listener never accepts nor answers: the
  // connection waits there for the server's welcome.
  int SilentPort() {
    m_silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(m_silent, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_silent, 4) != 0 ||
        getsockname(m_silent, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
      return -1;
    }
    return ntohs(a.sin_port);
  }

  std::string Console() {
    std::ifstream in(m_home + "/runner.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  int m_refusing = -1, m_silent = -1;
};

TEST_F(ErrorRoomWindowTest, AFailedJoinShowsWhyAndTheConfirmKeyLeadsBackToTheMenu) {
  const int port = RefusingPort();
  ASSERT_GT(port, 0);
  ASSERT_NO_FATAL_FAILURE(Launch({"-join", "127.0.0.1:" + std::to_string(port)}));
  // The logo (Space skips it), the menu joins, the connection is refused: the
  // picture of "could not connect" fills the window.
  const orvbuild::Image picture = orvgame::MessagePicture(kCouldNotConnect, 480, 270);
  double seen = 0;
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return (seen = Matching(picture)) > 0.99; }))
      << "the window does not show the message (" << seen * 100 << "% of its pixels match)";
  // The message stays until the player acknowledges it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(Matching(picture), 0.99);
  // Z starts the game afresh: the logo again, left to run out (a key held over
  // into the menu would act there), then the menu, its first button selected;
  // no second join.
  ASSERT_TRUE(KeyUntil(XK_z, [&] { return Matching(picture) < 0.5; })) << "the message stayed";
  ASSERT_TRUE(WaitFor([&] { return Selected(kMainJoin); })) << "the menu did not come back";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(Selected(kMainJoin)) << "the menu did not stay";
}

TEST_F(ErrorRoomWindowTest, AnAddressThatDoesNotAnswerShowsTheConnectingScreenWhichEscapeLeaves) {
  const int port = SilentPort();
  ASSERT_GT(port, 0);
  ASSERT_NO_FATAL_FAILURE(Launch({"-join", "127.0.0.1:" + std::to_string(port)}));
  const orvbuild::Image picture = orvgame::ConnectingPicture(480, 270);
  double seen = 0;
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return (seen = Matching(picture)) > 0.99; }))
      << "the window does not show the connecting screen (" << seen * 100 << "% of its pixels match)";
  ASSERT_TRUE(KeyUntil(XK_Escape, [&] { return Matching(picture) < 0.5; })) << "Escape did not leave it";
  ASSERT_TRUE(WaitFor([&] { return Selected(kMainJoin); })) << "the menu did not come back";
}

// A listener that never accepts nor answers: the connection never opens, so
// after the connect time-out (10 s) the error room says the server could not
// be reached, not that a connection was lost.
TEST_F(ErrorRoomWindowTest, AnAddressThatNeverAnswersIsReportedAsUnreachable) {
  const int port = SilentPort();
  ASSERT_GT(port, 0);
  ASSERT_NO_FATAL_FAILURE(Launch({"-join", "127.0.0.1:" + std::to_string(port)}));
  const orvbuild::Image connecting = orvgame::ConnectingPicture(480, 270);
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return Matching(connecting) > 0.99; })) << "no connecting screen";
  const orvbuild::Image unreachable = orvgame::MessagePicture(kCouldNotConnect, 480, 270);
  const orvbuild::Image lost = orvgame::MessagePicture(kConnectionLost, 480, 270);
  double seen = 0;
  EXPECT_TRUE(WaitFor([&] { return (seen = Matching(unreachable)) > 0.99 || Matching(lost) > 0.99; }));
  EXPECT_GT(seen, 0.99) << "the window does not say the server could not be reached (" << seen * 100
                        << "% of its pixels match)";
}

TEST_F(ErrorRoomWindowTest, ADataFileWithoutTheNetworkExtensionSaysWhereItLookedAndKeepsTheKeyboard) {
  // The data file alone in a folder of its own.
  const std::string folder = m_home + "/alone";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(std::string(ORV_BUILD_DIR) + "/assets/game.unx", folder + "/game.unx");
  ASSERT_NO_FATAL_FAILURE(Launch({"-game", folder + "/game.unx", "-join", "127.0.0.1:9"}));
  const orvbuild::Image picture = orvgame::MessagePicture(0, 480, 270);
  double seen = 0;
  ASSERT_TRUE(KeyUntil(XK_space, [&] { return (seen = Matching(picture)) > 0.99; }))
      << "the window does not show the message (" << seen * 100 << "% of its pixels match)";
  EXPECT_TRUE(WaitFor([&] {
    return Console().find("The network extension quelnet.so is missing: the game looked for it at " + folder +
                          "/quelnet.so") != std::string::npos;
  })) << Console();
  // No box of its own takes the keyboard: Z leaves the error room for the menu,
  // whose keys move the selection.
  ASSERT_TRUE(KeyUntil(XK_z, [&] { return Matching(picture) < 0.5; })) << "the message stayed";
  ASSERT_TRUE(WaitFor([&] { return Selected(kMainJoin); })) << "the menu did not come back";
  ASSERT_TRUE(KeyUntil(XK_Right, [&] { return !Selected(kMainJoin); })) << "the menu does not take the keys";
}

}  // namespace

#include "support/xlib_words_end.h"
