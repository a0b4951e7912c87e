// Fixture of the lobby's tests: the game started headless, the network client
// in its lobby state with an id of its own, and the lobby room entered (its
// controller made by the room). Server messages are delivered through the
// client's real dispatch; helpers build them and read what the lobby shows.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "game/lobby/lobby.h"
#include "game/net/net_fixture.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"

namespace gametest {

class LobbyTest : public NetTest {
 public:
  using NetTest::Run;
  // Game code that a test runs itself needs a frame; the client object is its self.
  static CInstance* ClientInstance() { return Instance_Resolve(game::object::obj_netclient); }

 protected:
  static constexpr int kLocalId = 5;
  using Bytes = std::vector<uint8_t>;

  void SetUp() override {
    NetTest::SetUp();
    if (HasFatalFailure()) return;
    EnterLobby();
  }

  // The client in the lobby with an empty roster, and a fresh lobby room (a
  // table's next case starts here).
  void EnterLobby() {
    const game::NetClient client = Client();
    client.nid = kLocalId;
    client.isReady = true;
    client.state = game::client_state::kLobby;
    client.players = kwl::Call(kwl::kFn<"ds_map_create">);
    game::global.character = -1;
    game::global.exeCharacter = -1;
    game::global.muteChat = false;
    if (g_CurrentRoomIndex == game::room::room_lobby) {
      Room_Restart();
    } else {
      Room_Goto(game::room::room_lobby);
    }
    Run_ApplyRoomChange();
    g_NewRoom = ROOM_PENDING_NONE;
    ASSERT_EQ(g_CurrentRoomIndex, game::room::room_lobby);
    ASSERT_NE(Instance_Resolve(game::object::obj_lobby), nullptr);
    Silence();
  }

  static game::lobby::Lobby Controller() { return game::lobby::Lobby(kwl::Place::Target(game::object::obj_lobby)); }

  // The players the lobby shows: the icons' ids (an id shown twice counts twice).
  static std::multiset<int> IconIds() {
    kwl::Frame frame("test", ClientInstance(), ClientInstance());
    std::multiset<int> ids;
    kwl::With(kwl::ObjectRef(game::lobby::object::obj_lobby_icon), [&](CInstance* icon) {
      ids.insert(int(game::lobby::Icon(icon).master_id.num().real()));
      return true;
    });
    return ids;
  }
  // The ids that have a record in the client's `players`.
  static std::set<int> RecordIds() {
    std::set<int> ids;
    const kwl::Value players = Client().players.value();
    kwl::Value key = kwl::Call(kwl::kFn<"ds_map_find_first">, players);
    while (key.kindOf() != VALUE_UNDEFINED) {
      ids.insert(key.integer());
      key = kwl::Call(kwl::kFn<"ds_map_find_next">, players, key);
    }
    return ids;
  }
  static kwl::Value RecordOf(int nid) {
    return kwl::Call(kwl::kFn<"ds_map_find_value">, Client().players.value(), nid);
  }
  static bool Playing(int sound) { return kwl::audio_is_playing(kwl::SoundRef(sound)); }
  static void Silence() { kwl::Call(kwl::kFn<"audio_stop_all">); }
  // The chat log's lines.
  static std::vector<std::string> ChatLines() {
    std::vector<std::string> lines;
    const kwl::Value chat = Controller().chat.value();
    for (int32_t i = 0; i < int32_t(kwl::array_length(chat).real()); ++i) lines.push_back(TextOf(kwl::array_get(chat, i)));
    return lines;
  }

  // Server messages, flag byte 0 unless given.
  static Bytes Joined(int nid, const std::string& name, int icon = 1, int pet = -1) {
    return Join({{0, 2}, U16(nid), Text(name), {uint8_t(icon), uint8_t(int8_t(pet))}});
  }
  static Bytes Listed(int nid, bool ready, const std::string& name, int icon = 1, int pet = -1) {
    return Join({{0, 14}, U16(nid), {uint8_t(ready)}, Text(name), {uint8_t(icon), uint8_t(int8_t(pet))}});
  }
  static Bytes Left(int nid) { return Join({{0, 3}, U16(nid)}); }
  static Bytes Entered() { return {0, 16}; }
  static Bytes Ready(int nid, bool ready) { return Join({{0, 6}, U16(nid), {uint8_t(ready)}}); }
  static Bytes Chat(int nid, const std::string& text) { return Join({{0, 126}, U16(nid), Text(text)}); }
  static Bytes VoteStarts(int a, int b, int c) { return {0, 23, uint8_t(a), uint8_t(b), uint8_t(c)}; }
  static Bytes Tallies(int a, int b, int c) { return {0, 24, uint8_t(a), uint8_t(b), uint8_t(c)}; }
  static Bytes VoteTimer(int seconds) { return {0, 25, uint8_t(seconds)}; }
  static Bytes Chosen(int killer, int map) { return Join({{0, 7}, U16(killer), U16(map)}); }
  static Bytes Relayed(Bytes message) {
    message[0] = 1;
    return message;
  }
};

}  // namespace gametest
