// Every way a connection can fail ends in the error room, and every one of them
// leads back to the menu: the game's own code joins from the menu room (as the
// join page does) an address behind which stands what makes that failure (no
// address, a name nothing answers to, a refused port, a plain socket that says
// nothing, garbage or another version, the real match server turning the
// player away, killed, frozen or stopped). The error room's message shows the
// picture of the failure's code; the confirm key (or a click on its OK button)
// starts the game afresh, and a key on the logo brings the menu back.
#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "extensions/loopback_server.h"
#include "game/lobby/server_session.h"
#include "match_server/raw_peer.h"
#include "runtime/platform/window.h"
#include "runtime/value/instance.h"
#include "support/quelnet_library.h"

namespace {

using orvtest::ServerProcess;

constexpr int32_t kRoomLogo = 13;
constexpr int32_t kMessagePictures = 528;
constexpr int kKeyZ = 90, kKeySpace = 32;
// Short network time-outs, so a silent server fails within a test's patience.
constexpr int kConnectTimeoutMs = 1500, kSilenceTimeoutMs = 2000;

// What stands behind the address a case joins.
struct Scene {
  std::string address;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<orvtest::LoopbackServer> plain;
  std::unique_ptr<orvtest::RawPeer> occupant;
  // Run in the lobby, once the game has joined (null: the join itself fails).
  std::function<void(Scene&)> inTheLobby;
  // Run every frame until the failure (a plain socket answering the game).
  std::function<void(Scene&)> eachFrame;
};

std::string Local(int port) { return "127.0.0.1:" + std::to_string(port); }

// An address with nothing of the test's behind it.
Scene Address(std::string address) {
  Scene s;
  s.address = std::move(address);
  return s;
}

Scene Server(std::vector<std::string> options, std::function<void(Scene&)> inTheLobby = nullptr) {
  Scene s;
  s.server = std::make_unique<ServerProcess>(std::move(options));
  s.address = Local(s.server->port());
  s.inTheLobby = std::move(inTheLobby);
  return s;
}

// A plain listening socket; `answer` is written to the game once it connects.
Scene Plain(quelnet::Bytes answer) {
  Scene s;
  s.plain = std::make_unique<orvtest::LoopbackServer>();
  s.address = Local(s.plain->port());
  if (!answer.empty()) {
    s.eachFrame = [answer, written = false](Scene& scene) mutable {
      if (!written && scene.plain->Accept(0)) {
        scene.plain->Write(answer);
        written = true;
      }
    };
  }
  return s;
}

quelnet::Bytes Welcome(uint32_t version) {
  quelnet::Bytes b;
  quelnet::AppendWelcome(b, {version, 1, 0});
  return b;
}

struct Case {
  const char* what;
  int code;
  std::function<Scene()> make;
};

const Case kCases[] = {
    {"an empty address", 0, [] { return Address(""); }},
    {"a name no server answers to", 2, [] { return Address("no-such-host.invalid"); }},
    {"a refused port",
     2,
     [] {
       Scene s = Plain({});
       s.address = Local(s.plain->refusing_port());
       return s;
     }},
    {"a socket that never answers", 2, [] { return Plain({}); }},
    {"a socket that sends garbage", 3,
     [] {
       const std::string text = "HTTP/1.1 400 Bad Request\r\n\r\n";
       return Plain(quelnet::Bytes(text.begin(), text.end()));
     }},
    {"a server of another version", 8, [] { return Plain(Welcome(quelnet::kTransportVersion + 98)); }},
    {"a full server", 7,
     [] {
       // Another player holds the only place (and, not having identified, keeps
       // it as long as the case lasts however slow the machine).
       Scene s = Server({"--max-connections", "1", "--identify-full", "60"});
       s.occupant = std::make_unique<orvtest::RawPeer>();
       quelnet::Message asked;
       if (!s.occupant->Connect(s.server->port()) || !s.occupant->WaitFor(quelnet::msg::kIdentityRequest, &asked)) {
         ADD_FAILURE() << "the first player was not let in";
       }
       return s;
     }},
    {"the server's error text", 1, [] { return Server({"--fault", "error=the server is going down@lobby"}); }},
    {"a kick", 5, [] { return Server({"--fault", "close=5@lobby"}); }},
    {"a ban", 6, [] { return Server({"--fault", "close=6@lobby"}); }},
    {"the server killed", 3, [] { return Server({}, [](Scene& s) { s.server->Signal(SIGKILL); }); }},
    {"the server frozen", 4, [] { return Server({}, [](Scene& s) { s.server->Signal(SIGSTOP); }); }},
    {"the server stopped", 9, [] { return Server({}, [](Scene& s) { s.server->Stop(); }); }},
};

class ErrorRoomTest : public gametest::ServerSessionTest {
 protected:
  void SetUp() override {
    ServerSessionTest::SetUp();
    orvtest::QuelnetLibrary& net = orvtest::QuelnetLibrary::Get();
    net.set_option("connect_timeout_ms", kConnectTimeoutMs);
    net.set_option("silence_timeout_ms", kSilenceTimeoutMs);
  }
  void TearDown() override {
    orvtest::QuelnetLibrary& net = orvtest::QuelnetLibrary::Get();
    net.set_option("connect_timeout_ms", 10000);
    net.set_option("silence_timeout_ms", 15000);
    ServerSessionTest::TearDown();
  }

  static bool InRoom(int32_t room) { return g_CurrentRoomIndex == room; }
  // The first instance of an object, or null.
  static CInstance* First(int32_t object) {
    CInstance* found = nullptr;
    kwl::Frame frame("error room test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      found = i;
      return false;
    });
    return found;
  }
  static CInstance* Message() { return First(game::object::obj_message); }

  // From the menu room, joins the scene's address and runs frames until the
  // error room shows its message.
  void FailIn(Scene& scene) {
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    ASSERT_TRUE(InRoom(game::room::room_menu));
    Run([&] { return game::net_join(scene.address.c_str()); });
    const auto failed = [&] {
      if (scene.eachFrame) scene.eachFrame(scene);
      return InRoom(game::room::room_message) && Message() != nullptr;
    };
    if (scene.inTheLobby) {
      ASSERT_TRUE(RunUntil([&] { return InLobby(); })) << scene.server->Log();
      scene.inTheLobby(scene);
    }
    ASSERT_TRUE(RunUntil(failed)) << (scene.server ? scene.server->Log() : "no server");
  }

  // The message shows the code's picture, the connection is gone and the music
  // stopped.
  static void ExpectTheMessageOf(int code) {
    CInstance* message = Message();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(game::global.errorCode.num().real(), code);
    EXPECT_EQ(message->i_spriteindex, kMessagePictures);
    EXPECT_EQ(message->i_imageindex, float(code));
    EXPECT_NE(message->i_flags & INSTANCE_FLAG_VISIBLE, 0u);
    EXPECT_EQ(message->i_x, 0);
    EXPECT_EQ(message->i_y, 0);
    EXPECT_EQ(First(game::object::obj_netclient), nullptr);
    EXPECT_EQ(game::global.music.num().real(), -1);
  }

  // After the dismissal: a fresh game (its logo, which a key skips, unless this
  // run has shown it already), then the menu with a new network client and no
  // error pending.
  void ExpectBackAtTheMenu() {
    ASSERT_TRUE(RunUntil([] { return InRoom(kRoomLogo) || InRoom(game::room::room_menu); }))
        << "the game did not start afresh";
    for (int k = 0; k < 60 && !InRoom(game::room::room_menu); ++k) ASSERT_TRUE(Press(kKeySpace));
    ASSERT_TRUE(InRoom(game::room::room_menu));
    EXPECT_EQ(game::global.errorCode.num().real(), -1);
    ASSERT_NE(First(game::object::obj_netclient), nullptr);
    EXPECT_FALSE(Client().isConnected.value().truthy());
  }

  // A click of a mouse button (1 left, 3 right) at a room position (the error
  // room's view is the window's size).
  bool Click(int x, int y, int button = 1) {
    g_ClientWidth = 480;
    g_ClientHeight = 270;
    g_IOEventMouseX = x;
    g_IOEventMouseY = y;
    IO_MouseDownEvent(button);
    const bool ok = Frame();
    IO_MouseUpEvent(button);
    return Frame() && ok;
  }
};

TEST_F(ErrorRoomTest, EveryFailureShowsItsMessageAndTheConfirmKeyLeadsBackToTheMenu) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Scene scene = c.make();
    if (scene.server) {
      ASSERT_TRUE(scene.server->running());
    }
    ASSERT_NO_FATAL_FAILURE(FailIn(scene));
    ExpectTheMessageOf(c.code);
    // The message stays until the player acknowledges it.
    for (int k = 0; k < 30; ++k) ASSERT_TRUE(Frame());
    ASSERT_TRUE(InRoom(game::room::room_message));
    ASSERT_TRUE(Press(kKeyZ));
    ASSERT_NO_FATAL_FAILURE(ExpectBackAtTheMenu());
  }
}

// The OK button takes a click of any mouse button inside it, edges included;
// a click beside it, or the mouse over it without a press, leaves the message.
TEST_F(ErrorRoomTest, AClickOnOkDismissesTheMessage) {
  Scene scene = Address("");
  ASSERT_NO_FATAL_FAILURE(FailIn(scene));
  ExpectTheMessageOf(0);
  for (const auto& [x, y] : {std::pair{222, 160}, std::pair{239, 170}, std::pair{256, 153}}) {
    ASSERT_TRUE(Click(x, y));
    ASSERT_TRUE(InRoom(game::room::room_message)) << x << ", " << y;
  }
  g_IOEventMouseX = 239;
  g_IOEventMouseY = 160;
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(InRoom(game::room::room_message));
  ASSERT_TRUE(Click(255, 169, 3));
  ASSERT_NO_FATAL_FAILURE(ExpectBackAtTheMenu());
}

}  // namespace
