// Fixture of the game against the real match server: the default data file
// with its network extension, run headless in this process frame by frame,
// joins orvolith-match-server (started by the test on a free port of
// 127.0.0.1 with the test's options). Helpers run frames until a condition
// holds, press keys for whole frames and read the server's record of what the
// game sent. Meant to be shared by every test that plays a session through.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/lobby/lobby.h"
#include "game/net/net_fixture.h"
#include "match_server/server_process.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"

namespace gametest {

class ServerSessionTest : public NetTest {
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

  // Runs frames as the runner makes them (a short sleep between, the server
  // being another process) until `done` holds; false when it does not within
  // `seconds`, or when a script error ends a frame (the test fails there).
  bool RunUntil(const std::function<bool()>& done, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (!Frame()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // One frame; false (and a failure) on a script error.
  bool Frame() {
    try {
      Run_GameTick();
      Run_ApplyRoomChange();
      return true;
    } catch (QkKwLException& e) {
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error: "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      return false;
    }
  }
  // A key held down for one frame and released in the next.
  bool Press(int key) {
    IO_KeyDownCode(key);
    const bool ok = Frame();
    IO_KeyUpCode(key);
    return Frame() && ok;
  }

  // Joins the server from wherever the game stands (the menu's join action).
  void Join(const orvtest::ServerProcess& server) {
    ASSERT_TRUE(server.running());
    SetCosmetics(3, -1);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    Run([&] { return game::net_join(address.c_str()); });
  }

  bool InLobby() const {
    return g_CurrentRoomIndex == game::room::room_lobby && Client().state == game::client_state::kLobby;
  }
  static bool LobbyExists() { return Instance_Resolve(game::object::obj_lobby) != nullptr; }
  static game::lobby::Lobby Lobby() { return game::lobby::Lobby(kwl::Place::Target(game::object::obj_lobby)); }
  // The number of other players with a record.
  static int Roster() { return kwl::Call(kwl::kFn<"ds_map_size">, Client().players.value()).integer(); }
  static int Icons() {
    return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(game::lobby::object::obj_lobby_icon)).integer();
  }

  // The ids of the reliable messages the server received from the game, in order.
  static std::vector<int> ReliableIds(const std::vector<orvtest::RecordLine>& record) {
    std::vector<int> ids;
    for (const auto& r : record) {
      if (r.channel == 'R') ids.push_back(r.id);
    }
    return ids;
  }
  // Whether `wanted` appears in `ids` in this order (other ids may come between).
  static bool InOrder(const std::vector<int>& ids, const std::vector<int>& wanted) {
    size_t next = 0;
    for (int id : ids) {
      if (next < wanted.size() && id == wanted[next]) ++next;
    }
    return next == wanted.size();
  }

 private:
  std::string m_oldBundle;
};

}  // namespace gametest
