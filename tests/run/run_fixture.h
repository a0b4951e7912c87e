// Event-trace fixture of the run-loop tests: small games made with the builder
// whose compiled event functions append "<event>:<instance id>" to a trace and
// run a per-test action, loaded through the game-data loader and started with
// Run_Init.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/command_line.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/startup.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/spatial_index.h"
#include "runtime/run/step.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace runtest {

// Objects of every trace game.
enum : int { OBJ_A = 0, OBJ_P = 1, OBJ_B = 2 };

// The rows of the compiled script table, by code index; each records its label.
struct RowInfo {
  const char* name;
  const char* label;
};
inline const RowInfo kRows[] = {
    {"kwl_Object_obj_a_PreCreate_0", "a.precreate"},
    {"kwl_Object_obj_a_Create_0", "a.create"},
    {"kwl_Object_obj_a_Step_1", "a.begin"},
    {"kwl_Object_obj_a_Step_0", "a.step"},
    {"kwl_Object_obj_a_Step_2", "a.end"},
    {"kwl_Object_obj_a_Destroy_0", "a.destroy"},
    {"kwl_Object_obj_a_CleanUp_0", "a.cleanup"},
    {"kwl_Object_obj_a_Other_4", "a.roomstart"},
    {"kwl_Object_obj_a_Other_5", "a.roomend"},
    {"kwl_Object_obj_a_Other_2", "a.gamestart"},
    {"kwl_Object_obj_p_Create_0", "p.create"},
    {"kwl_Object_obj_p_Other_4", "p.roomstart"},
    {"kwl_Object_obj_p_Other_5", "p.roomend"},
    {"kwl_Object_obj_p_Step_0", "p.step"},
    {"kwl_Room_room0_Create", "room0.code"},
    {"kwl_RoomCC_inst", "inst.code"},
    {"kwl_Object_obj_a_Other_10", "a.user0"},
    {"kwl_Object_obj_a_Alarm_0", "a.alarm0"},
    {"kwl_Object_obj_b_Create_0", "b.create"},
    {"kwl_Object_obj_b_Step_0", "b.step"},
    {"kwl_Object_obj_a_Other_0", "a.outside"},
    {"kwl_Object_obj_a_Other_7", "a.animend"},
    {"kwl_Object_obj_p_CleanUp_0", "p.cleanup"},
    {"kwl_Object_obj_b_Other_62", "b.http"},
    {"kwl_Object_obj_b_Other_65", "b.async65"},
    {"kwl_Object_obj_b_Other_63", "b.dialog"},
    {"kwl_Object_obj_b_Other_72", "b.saveload"},
    {"kwl_Object_obj_b_Draw_0", "b.draw"},
};
enum Row : int {
  R_A_PRECREATE, R_A_CREATE, R_A_BEGIN, R_A_STEP, R_A_END, R_A_DESTROY, R_A_CLEANUP, R_A_ROOMSTART,
  R_A_ROOMEND, R_A_GAMESTART, R_P_CREATE, R_P_ROOMSTART, R_P_ROOMEND, R_P_STEP, R_ROOM0_CODE, R_INST_CODE,
  R_A_USER0, R_A_ALARM0, R_B_CREATE, R_B_STEP, R_A_OUTSIDE, R_A_ANIMEND, R_P_CLEANUP, R_B_HTTP, R_B_ASYNC65,
  R_B_DIALOG, R_B_SAVELOAD, R_B_DRAW, R_COUNT
};

// The trace and the per-label actions of the running test.
struct Trace {
  std::vector<std::string> lines;
  std::map<std::string, std::function<void(CInstance*)>> actions;
  bool recordOff = false;
};
inline Trace& TheTrace() {
  static Trace trace;
  return trace;
}

inline void OnEvent(int row, CInstance* self) {
  Trace& t = TheTrace();
  const std::string label = kRows[row].label;
  if (!t.recordOff) t.lines.push_back(label + ":" + std::to_string(CInstance_GetId(reinterpret_cast<QkObjectBase*>(self))));
  auto it = t.actions.find(label);
  if (it != t.actions.end()) it->second(self);
}

template <int Row>
void EventFn(CInstance* self, CInstance*) {
  OnEvent(Row, self);
}

template <int... Rows>
std::vector<ScriptTableRow> MakeTable(std::integer_sequence<int, Rows...>) {
  return {KwlRow(kRows[Rows].name, EventFn<Rows>, nullptr)...};
}

inline ScriptTableRow* Table() {
  static std::vector<ScriptTableRow> table = MakeTable(std::make_integer_sequence<int, R_COUNT>());
  return table.data();
}

inline const CompiledCodeModule* Module() {
  static CompiledCodeModule module = {nullptr, 0, 0, 0, R_COUNT, nullptr, nullptr, Table(), nullptr};
  return &module;
}

// The default game: obj_a (every traced event), obj_p (persistent), obj_b; room0
// with two obj_a and one obj_p, room1 with one obj_a and one obj_b.
inline orvbuild::GameFileBuilder DefaultGame() {
  orvbuild::GameFileBuilder b;
  b.header().project = "RunTrace";
  b.header().fps = 60.0f;
  for (int r = 0; r < R_COUNT; ++r) b.add_code(kRows[r].name);
  orvbuild::Object& a = b.add_object(OBJ_A, "obj_a");
  a.on(gamedata::EV_PRECREATE, 0, R_A_PRECREATE).on(gamedata::EV_CREATE, 0, R_A_CREATE);
  a.on(gamedata::EV_STEP, 1, R_A_BEGIN).on(gamedata::EV_STEP, 0, R_A_STEP).on(gamedata::EV_STEP, 2, R_A_END);
  a.on(gamedata::EV_DESTROY, 0, R_A_DESTROY).on(gamedata::EV_CLEANUP, 0, R_A_CLEANUP);
  a.on(gamedata::EV_OTHER, 4, R_A_ROOMSTART).on(gamedata::EV_OTHER, 5, R_A_ROOMEND);
  a.on(gamedata::EV_OTHER, 2, R_A_GAMESTART).on(gamedata::EV_OTHER, 10, R_A_USER0);
  a.on(gamedata::EV_ALARM, 0, R_A_ALARM0);
  orvbuild::Object& p = b.add_object(OBJ_P, "obj_p");
  p.persistent = true;
  p.on(gamedata::EV_CREATE, 0, R_P_CREATE).on(gamedata::EV_OTHER, 4, R_P_ROOMSTART);
  p.on(gamedata::EV_OTHER, 5, R_P_ROOMEND).on(gamedata::EV_STEP, 0, R_P_STEP);
  p.on(gamedata::EV_CLEANUP, 0, R_P_CLEANUP);
  orvbuild::Object& ob = b.add_object(OBJ_B, "obj_b");
  ob.on(gamedata::EV_CREATE, 0, R_B_CREATE).on(gamedata::EV_STEP, 0, R_B_STEP);
  ob.on(gamedata::EV_OTHER, 62, R_B_HTTP).on(gamedata::EV_OTHER, 65, R_B_ASYNC65);
  ob.on(gamedata::EV_OTHER, 63, R_B_DIALOG);
  ob.on(gamedata::EV_OTHER, 72, R_B_SAVELOAD);
  orvbuild::Room& r0 = b.add_room(0, "room0", 320, 240);
  r0.creation_code = R_ROOM0_CODE;
  r0.place(OBJ_A, 10, 10).creation_code = R_INST_CODE;  // 100001
  r0.place(OBJ_A, 20, 20);                               // 100002
  r0.place(OBJ_P, 30, 30);                               // 100003
  orvbuild::Room& r1 = b.add_room(1, "room1", 320, 240);
  r1.place(OBJ_A, 40, 40);  // 100004
  r1.place(OBJ_B, 50, 50);  // 100005
  return b;
}

class RunTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    TheTrace() = Trace{};
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    g_CommandLine.trace = false;
    // Each test is one pass of the areas' life: started here, shut down and reset
    // in TearDown by the runner's own steps.
    Boot_StartAreas();
    CompiledCode_SetModule(Module());
    g_NewRoom = ROOM_PENDING_NONE;
    g_CurrentRoomIndex = -1;
    g_RunTiming.pacingEnabled = false;
    IO_Init();
  }

  // Loads a game and starts its first room.
  void Start(const orvbuild::GameFileBuilder& b) {
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(m_game.Start());
  }

  void TearDown() override {
    if (m_game.loaded) {
      TheTrace().actions.clear();
      TheTrace().recordOff = true;
    }
    // The pass ends whether or not a game was loaded in it.
    m_game.EndPass();
    CompiledCode_SetModule(nullptr);
    g_GameRunning = false;
    g_CodeErrorSwallow = false;
    g_CodeErrorFlag = false;
    // An error shown in this test (a raised Code_Error) must not keep the next
    // test's Clean Up events from running.
    g_CodeErrorAbort = false;
    TheTrace() = Trace{};
  }

  
  void On(const std::string& label, std::function<void(CInstance*)> fn) { TheTrace().actions[label] = std::move(fn); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(TheTrace().lines);
    return out;
  }

  LoadedGame m_game;
};

}  // namespace runtest
