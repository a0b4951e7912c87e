// Loading a state that came from another machine (no id list) in a room other
// than the running one: the listener switches rooms, and the room end and
// start events of that switch already see the state's frame.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "runtime/value/object_event.h"
#include "support/capture_console.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace Rollback {
namespace {

// The value of g_Glue.currentFrame at each room end and room start event, in the order they ran.
std::vector<int64_t> g_endFrames, g_startFrames;

void RoomEnd(CInstance*, CInstance*) { g_endFrames.push_back(g_Glue.currentFrame); }
void RoomStart(CInstance*, CInstance*) { g_startFrames.push_back(g_Glue.currentFrame); }

const CompiledCodeModule* Module() {
  // These names must stay the same strings that SetUp gives to add_code, since the object's events
  // refer to that code.
  static ScriptTableRow rows[] = {KwlRow("kwl_Object_obj_watch_Other_5", RoomEnd, nullptr),
                                  KwlRow("kwl_Object_obj_watch_Other_4", RoomStart, nullptr)};
  // Static like the rows it points to, because the module is still in use after this function
  // returns.
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 2, nullptr, nullptr, rows, nullptr};
  return &module;
}

// Builds and starts a small game of two rooms, each holding one obj_watch whose room end and start
// events record the frame.
class RollbackStateLoadRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    // The compiled code has to be in place before the game that refers to it is loaded.
    CompiledCode_SetModule(Module());
    orvbuild::GameFileBuilder b;
    b.header().project = "RollbackStateLoadRoom";
    const int end = b.add_code("kwl_Object_obj_watch_Other_5");
    const int start = b.add_code("kwl_Object_obj_watch_Other_4");
    orvbuild::Object& watch = b.add_object(0, "obj_watch");
    watch.on(gamedata::EV_OTHER, OTHER_ROOM_END, end);
    watch.on(gamedata::EV_OTHER, OTHER_ROOM_START, start);
    b.add_room(0, "room_lobby", 320, 240).place(0, 10, 10);
    b.add_room(1, "room_arena", 320, 240).place(0, 20, 20);
    b.header().room_order = std::vector<int>{0, 1};
    ASSERT_TRUE(game_.Load(b.build()));
    ASSERT_TRUE(game_.Start());
    g_Glue = GlueState();
    // Cleared after the game has started, so events from entering the first room are not counted.
    g_endFrames.clear();
    g_startFrames.clear();
  }
  void TearDown() override {
    g_Glue = GlueState();
    game_.Unload();
    CompiledCode_SetModule(nullptr);
    // The run state is global, so a pending room or a running flag left here would carry over into
    // the next test.
    g_NewRoom = ROOM_PENDING_NONE;
    g_RunRoom = nullptr;
    g_GameRunning = false;
  }
  LoadedGame game_;
};

TEST_F(RollbackStateLoadRoom, TheRoomSwitchOfALateJoinSeesTheStatesFrame) {
  CaptureConsole console;
  KwSessionListener& listener = *Rollback_Listener();
  // The state of frame 42 in the arena, as a running player would send it.
  Room_Switch(1);
  // The switch takes effect at once, so the state saved below belongs to the arena.
  ASSERT_EQ(g_CurrentRoomIndex, 1);
  g_Glue.currentFrame = 42;
  uint8_t *bytes = nullptr, *ids = nullptr;
  int32_t length = 0, idsSize = 0;
  ASSERT_TRUE(listener.SaveGameState(&bytes, &length, &ids, &idsSize));
  // The id list is dropped, because a state from another machine arrives without one.
  listener.FreeBuffer(ids);
  Room_Switch(0);
  // Any frame other than 42 would do. An event that ran before the state's frame was restored
  // would record 5.
  g_Glue.currentFrame = 5;
  // The two switches above ran the events as well, so their entries are removed before the load.
  g_endFrames.clear();
  g_startFrames.clear();

  EXPECT_TRUE(listener.LoadGameState(bytes, length, nullptr, 0)) << console.text;
  listener.FreeBuffer(bytes);
  EXPECT_EQ(g_CurrentRoomIndex, 1);
  // One entry in each list shows that the load switched rooms exactly once and that both events
  // already saw frame 42.
  EXPECT_EQ(g_endFrames, std::vector<int64_t>{42});
  EXPECT_EQ(g_startFrames, std::vector<int64_t>{42});
  EXPECT_EQ(g_Glue.currentFrame, 42);
}

}  // namespace
}  // namespace Rollback
