// Fixture of the waiting screen's tests: the game started headless, the
// network client pending (refused while a round runs) with an id of its own,
// and the waiting room entered (its screen controller and minigame host made
// by the room). Server messages go through the client's real dispatch; the
// screen's events are run one by one.
#pragma once

#include <string>
#include <vector>

#include "game/lobby/waiting.h"
#include "game/net/net_fixture.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/window.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"

void kwl_Object_obj_menu_waiting_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_KeyPress_13(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_KeyPress_84(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_CleanUp_0(CInstance* self, CInstance* other);

namespace gametest {

class WaitingTest : public NetTest {
 public:
  static CInstance* ScreenInstance() { return Instance_Resolve(game::waiting::object::obj_menu_waiting); }

 protected:
  static constexpr int kLocalId = 9;
  static constexpr int kB = 88;
  using Bytes = std::vector<uint8_t>;

  void SetUp() override {
    NetTest::SetUp();
    if (HasFatalFailure()) return;
    EnterWaitingRoom();
  }

  // The client pending in a fresh waiting room (a table's next case starts here).
  void EnterWaitingRoom() {
    const game::NetClient client = Client();
    client.nid = kLocalId;
    client.isReady = false;
    client.state = game::client_state::kPending;
    game::global.muteChat = false;
    game::global.nickname = "me";
    if (g_CurrentRoomIndex == game::room::room_waiting) {
      Room_Restart();
    } else {
      Room_Goto(game::room::room_waiting);
    }
    Run_ApplyRoomChange();
    g_NewRoom = ROOM_PENDING_NONE;
    ASSERT_EQ(g_CurrentRoomIndex, game::room::room_waiting);
    ASSERT_NE(ScreenInstance(), nullptr);
    Silence();
  }

  static game::waiting::Waiting Screen() {
    return game::waiting::Waiting(kwl::Place::Target(game::waiting::object::obj_menu_waiting));
  }
  static game::waiting::Minigame Host() {
    return game::waiting::Minigame(kwl::Place::Target(game::waiting::object::obj_minigame));
  }
  static void Silence() { kwl::Call(kwl::kFn<"audio_stop_all">); }

  // The screen's events.
  void Step() {
    IO_StepInput();
    Event([](CInstance* i) { kwl_Object_obj_menu_waiting_Step_0(i, i); });
  }
  void StepWith(std::initializer_list<int> keys, std::initializer_list<int> held = {}) {
    for (int k : held) IO_KeyDownCode(k);
    for (int k : keys) IO_KeyDownCode(k);
    Step();
    for (int k : keys) IO_KeyUpCode(k);
    for (int k : held) IO_KeyUpCode(k);
    IO_StepInput();
  }
  // A click of any mouse button at (x, y) of the room during one step.
  void StepClicking(int x, int y) {
    g_ClientWidth = 480;
    g_ClientHeight = 270;
    g_IOEventMouseX = x;
    g_IOEventMouseY = y;
    IO_MouseDownEvent(1);
    Step();
    IO_MouseUpEvent(1);
    IO_StepInput();
  }
  void KeyPress(int key) {
    Event([key](CInstance* i) {
      (key == 13 ? kwl_Object_obj_menu_waiting_KeyPress_13 : kwl_Object_obj_menu_waiting_KeyPress_84)(i, i);
    });
  }
  void DrawGui(int frames = 1) {
    for (int f = 0; f < frames; ++f) Event([](CInstance* i) { kwl_Object_obj_menu_waiting_Draw_64(i, i); });
  }
  template <class F>
  void Event(F f) {
    CInstance* screen = ScreenInstance();
    Run([&] {
      f(screen);
      return kwl::Value();
    });
  }

  // The chat log's lines.
  static std::vector<std::string> ChatLines() {
    std::vector<std::string> lines;
    const kwl::Value chat = Screen().chat.value();
    for (int32_t i = 0; i < int32_t(kwl::array_length(chat).real()); ++i) lines.push_back(TextOf(kwl::array_get(chat, i)));
    return lines;
  }
  static kwl::Value RecordOf(int nid) {
    return kwl::Call(kwl::kFn<"ds_map_find_value">, Screen().players.value(), nid);
  }

  // Server messages of the pending state, flag byte 0.
  static Bytes Admission(bool accepted, int nid) { return Join({{0, 1, uint8_t(accepted)}, U16(nid)}); }
  static Bytes InRound(int nid, const std::string& name, bool killer, int character) {
    return Join({{0, 5, 1}, U16(nid), Text(name), {uint8_t(killer), uint8_t(int8_t(character))}});
  }
  static Bytes Waiting(int nid, const std::string& name, int icon) {
    return Join({{0, 5, 0}, U16(nid), Text(name), {uint8_t(int8_t(icon))}});
  }
  static Bytes Clock(int steps) { return Join({{0, 32}, U16(steps)}); }
  static Bytes Chat(int nid, const std::string& text) { return Join({{0, 126}, U16(nid), Text(text)}); }
};

}  // namespace gametest
