// The game's own code against the real match server: the default data file
// with its network extension, run headless in this process frame by frame,
// joins orvolith-match-server (started by the test on a free port of
// 127.0.0.1), identifies, enters the lobby and meets each fault the server can
// inject. The server's record of received messages shows what the game sent.
#include <chrono>
#include <functional>
#include <thread>

#include "game/net/net_fixture.h"
#include "match_server/server_process.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/run/frame.h"
#include "runtime/value/instance.h"

namespace {

using gametest::TextOf;
using kwl::Value;
using orvtest::ServerProcess;

class GameAgainstServer : public gametest::NetTest {
 protected:
  void SetUp() override {
    // The extension library ships beside the data file.
    m_oldBundle = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot(ORV_BUILD_DIR "/assets/");
    NetTest::SetUp();
  }
  void TearDown() override {
    kwl::CallExtension(game::quelnet_reset);
    NetTest::TearDown();
    LoadSave_SetBundleRoot(m_oldBundle.c_str());
  }

  // Runs frames (with a short sleep, the server being another process) until
  // `done` holds; false when it never does within 15 s.
  bool RunUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      // One frame as the runner's makes it, with a script error failing the
      // test here instead of ending the process.
      try {
        Run_GameTick();
        Run_ApplyRoomChange();
      } catch (QkKwLException& e) {
        const RValue* error = Code_GetCaughtValue(e);
        const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                    ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                    : nullptr;
        ADD_FAILURE() << "script error: "
                      << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  void Join(const ServerProcess& server) {
    ASSERT_TRUE(server.running());
    SetCosmetics(3, -1);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    Run([&] { return game::net_join(address.c_str()); });
  }
 public:
  bool InLobby() {
    return g_CurrentRoomIndex == game::room::room_lobby && Client().state == game::client_state::kLobby;
  }
  bool InErrorRoom() { return g_CurrentRoomIndex == game::room::room_message; }
  static int Count(const std::vector<orvtest::RecordLine>& record, int id) {
    int n = 0;
    for (const auto& r : record) n += r.id == id;
    return n;
  }

 private:
  std::string m_oldBundle;
};

TEST_F(GameAgainstServer, JoinsIdentifiesAndEntersTheLobby) {
  ServerProcess server({});
  Join(server);
  ASSERT_TRUE(RunUntil([&] { return InLobby(); })) << server.Log();
  // Give the lobby's own messages (chance among them) time to arrive.
  ASSERT_TRUE(RunUntil([&] { return Client().chance == 100; })) << server.Log();
  EXPECT_TRUE(Client().isConnected.value().truthy());
  EXPECT_GT(Client().nid.num().real(), 0);
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  server.Stop();
  const auto record = server.Record();
  bool identified = false;
  for (const auto& r : record) {
    if (r.id != 0) continue;
    identified = true;
    EXPECT_EQ(r.verdict, "ok");
    ASSERT_GE(r.fields.size(), 8u);
    EXPECT_EQ(r.fields[0], "1101");
    EXPECT_EQ(r.fields[1], "-1");
    // The settings' default nickname, "\player /<n>", as the record quotes it.
    EXPECT_EQ(r.fields[2].rfind("\"\\\\player /", 0), 0u) << r.fields[2];
  }
  EXPECT_TRUE(identified) << server.Log();
  EXPECT_EQ(Count(record, 123), 1) << server.Log();
  for (const auto& r : record) EXPECT_EQ(r.verdict, "ok") << r.id;
}

TEST_F(GameAgainstServer, EachInjectedFaultEndsAsTheGameSays) {
  struct Case {
    const char* fault;
    std::function<bool(GameAgainstServer&)> ended;
    std::function<void(GameAgainstServer&)> check;
  };
  const Case cases[] = {
      {"error=the server is going down@lobby", [](GameAgainstServer& t) { return t.InErrorRoom(); },
       [](GameAgainstServer&) { EXPECT_EQ(game::global.errorCode.num().real(), 1); }},
      {"close=7@lobby", [](GameAgainstServer& t) { return t.InErrorRoom(); },
       [](GameAgainstServer&) { EXPECT_EQ(game::global.errorCode.num().real(), 7); }},
      {"refuse",
       [](GameAgainstServer& t) { return t.Client().nid > 0; },
       [](GameAgainstServer& t) {
         EXPECT_EQ(t.Client().state.num().real(), -1);
         EXPECT_EQ(g_CurrentRoomIndex, game::room::room_waiting);
       }},
      {"redirect@lobby",
       [](GameAgainstServer& t) { return !t.Client().isConnected && !(t.Client().want_lobby == -1); },
       [](GameAgainstServer& t) {
         EXPECT_EQ(t.Client().port.num().real(), t.Client().want_lobby.num().real());
         EXPECT_EQ(TextOf(t.Client().ip.value()), "127.0.0.1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ServerProcess server({"--fault", c.fault});
    game::global.errorCode = -1;
    Room_Goto(game::room::room_menu);
    Run_ApplyRoomChange();
    Join(server);
    EXPECT_TRUE(RunUntil([&] { return c.ended(*this); })) << server.Log();
    c.check(*this);
    // The next case starts from a fresh connection.
    kwl::CallExtension(game::quelnet_reset);
    const game::NetClient client = Client();
    if (Instance_Resolve(game::object::obj_netclient) == nullptr) break;
    client.isConnected = false;
    client.state = -1;
    client.nid = -1;
    client.want_lobby = -1;
  }
}

}  // namespace
