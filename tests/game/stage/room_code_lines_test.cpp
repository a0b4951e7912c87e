// The call-stack record of the map rooms' creation code on the real data file:
// every call the code makes (the scripts it starts, the builtins and the
// builtin variables it reads and writes) is made with the record holding the
// line of the room code's statement, and an error in a level split is reported
// at the split's line.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/game_session.h"
#include "game/globals/globals.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/call_stack.h"
#include "runtime/script/code_link.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/code_error.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/instance.h"

void kwl_Room_room_angelisland_Create(CInstance* self, CInstance* other);

namespace {

using kwl::Value;

// What a room's code called while its own frame was the innermost one.
struct RoomLinesCall {
  int line;
  std::string callee;
  bool operator==(const RoomLinesCall& o) const { return line == o.line && callee == o.callee; }
};

std::string g_roomLinesFunction;  // the room function whose calls are kept
std::vector<RoomLinesCall> g_roomLinesCalls;

void RoomLinesNote(const char* callee) {
  const CompiledFrame* top = CallStack_Top();
  if (top == nullptr || top->name == nullptr || g_roomLinesFunction != top->name) return;
  const RoomLinesCall call{top->line, callee};
  // Each call once, where it is first made (a parallax table's lookups and a
  // with loop's reads repeat).
  for (const RoomLinesCall& c : g_roomLinesCalls)
    if (c == call) return;
  g_roomLinesCalls.push_back(call);
}

// ---- Stand-ins that note the call, then do what they stand for.

const char* const kRoomLinesScripts[] = {"kwl_Script_scr_play_music", "kwl_Script_scr_level_split",
                                         "kwl_Script_scr_level_splitl"};
CompiledScriptFn g_roomLinesScriptSaved[3];

template <int K>
RValue* RoomLinesScript(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  RoomLinesNote(kRoomLinesScripts[K] + std::strlen("kwl_Script_"));
  return g_roomLinesScriptSaved[K](self, other, result, argc, args);
}
const CompiledScriptFn kRoomLinesScriptDoubles[] = {RoomLinesScript<0>, RoomLinesScript<1>, RoomLinesScript<2>};

const char* const kRoomLinesBuiltins[] = {"audio_play_sound", "audio_sound_gain", "layer_get_id",
                                          "instance_create_depth", "@@NewKwLArray@@"};
BuiltinFn g_roomLinesBuiltinSaved[5];

template <int K>
void RoomLinesBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  RoomLinesNote(kRoomLinesBuiltins[K]);
  g_roomLinesBuiltinSaved[K](result, self, other, argc, args);
}
const BuiltinFn kRoomLinesBuiltinDoubles[] = {RoomLinesBuiltin<0>, RoomLinesBuiltin<1>, RoomLinesBuiltin<2>,
                                              RoomLinesBuiltin<3>, RoomLinesBuiltin<4>};

BuiltinGetter g_roomLinesDepthSaved;
BuiltinSetter g_roomLinesAlphaSaved;
bool RoomLinesDepth(CInstance* self, int32_t index, RValue* out) {
  RoomLinesNote("depth read");
  return g_roomLinesDepthSaved(self, index, out);
}
bool RoomLinesAlpha(CInstance* self, int32_t index, RValue* value) {
  RoomLinesNote("image_alpha written");
  return g_roomLinesAlphaSaved(self, index, value);
}

ScriptTableRow* RoomLinesRow(const char* name) {
  const int32_t index = Script_FindIndex(name);
  CScript* script = index >= 0 ? Script_Get(index) : nullptr;
  return script != nullptr ? script->m_row : nullptr;
}

class RoomCodeLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
    game::global.player = kwl::Noone();
    for (int k = 0; k < 3; ++k) {
      ScriptTableRow* row = RoomLinesRow(kRoomLinesScripts[k]);
      ASSERT_NE(row, nullptr) << kRoomLinesScripts[k];
      g_roomLinesScriptSaved[k] = reinterpret_cast<CompiledScriptFn>(row->function);
      row->function = reinterpret_cast<CompiledFn>(kRoomLinesScriptDoubles[k]);
    }
    for (int k = 0; k < 5; ++k) {
      BuiltinFunction* entry = Function_GetEntry(Function_FindBuiltin(kRoomLinesBuiltins[k]));
      ASSERT_NE(entry, nullptr) << kRoomLinesBuiltins[k];
      g_roomLinesBuiltinSaved[k] = entry->function;
      entry->function = kRoomLinesBuiltinDoubles[k];
    }
    BuiltinVariable& depth = g_BuiltinVariables[BuiltinVariable_Find("depth")];
    BuiltinVariable& alpha = g_BuiltinVariables[BuiltinVariable_Find("image_alpha")];
    g_roomLinesDepthSaved = depth.getter;
    g_roomLinesAlphaSaved = alpha.setter;
    depth.getter = RoomLinesDepth;
    alpha.setter = RoomLinesAlpha;
    m_installed = true;
  }
  void TearDown() override {
    if (m_installed) {
      for (int k = 0; k < 3; ++k) RoomLinesRow(kRoomLinesScripts[k])->function =
          reinterpret_cast<CompiledFn>(g_roomLinesScriptSaved[k]);
      for (int k = 0; k < 5; ++k)
        Function_GetEntry(Function_FindBuiltin(kRoomLinesBuiltins[k]))->function = g_roomLinesBuiltinSaved[k];
      g_BuiltinVariables[BuiltinVariable_Find("depth")].getter = g_roomLinesDepthSaved;
      g_BuiltinVariables[BuiltinVariable_Find("image_alpha")].setter = g_roomLinesAlphaSaved;
    }
    m_session.End();
  }
  static int32_t RoomIndex(const std::string& name) {
    kwl::Frame frame("room lines test", nullptr, nullptr);
    return kwl::Call(kwl::kFn<"asset_get_index">, name.c_str()).integer();
  }
  // Enters the room as the runner does; the calls its creation code made.
  std::vector<RoomLinesCall> Enter(const std::string& room) {
    g_roomLinesFunction = "kwl_Room_" + room + "_Create";
    g_roomLinesCalls.clear();
    const int32_t index = RoomIndex(room);
    try {
      Room_Goto(index);
      Run_ApplyRoomChange();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error entering " << room;
    }
    EXPECT_EQ(g_CurrentRoomIndex, index) << room;
    g_roomLinesFunction.clear();
    return g_roomLinesCalls;
  }

  gametest::GameSession m_session;
  bool m_installed = false;
};

std::string RoomLinesText(const std::vector<RoomLinesCall>& calls) {
  std::string out;
  for (const RoomLinesCall& c : calls) out += std::to_string(c.line) + " " + c.callee + "; ";
  return out;
}

// The statements of each map's creation code, by line: the music (line 2),
// the parallax table (line 4, or 1: each row's layer looked up, each row and
// the table a new array), the level splits in their order, and the three
// maps' own steps.
TEST_F(RoomCodeLines, EveryCallIsMadeAtItsStatementsLine) {
  const std::vector<RoomLinesCall> parallax = {{4, "@@NewKwLArray@@"}, {4, "layer_get_id"}};
  auto with = [&](std::vector<RoomLinesCall> splits, bool table = true) {
    std::vector<RoomLinesCall> out = {{2, "scr_play_music"}};
    if (table) out.insert(out.end(), parallax.begin(), parallax.end());
    out.insert(out.end(), splits.begin(), splits.end());
    return out;
  };
  const std::vector<std::pair<std::string, std::vector<RoomLinesCall>>> rooms = {
      {"room_act9",
       {{3, "audio_play_sound"}, {4, "audio_sound_gain"}, {5, "audio_play_sound"}, {6, "audio_sound_gain"},
        {8, "scr_level_split"}}},
      {"room_angelisland", with({{18, "scr_level_splitl"}, {19, "scr_level_splitl"}})},
      {"room_dartower", with({{8, "scr_level_split"}})},
      {"room_deserttown", with({{13, "scr_level_split"}, {14, "scr_level_split"}, {15, "scr_level_split"}})},
      {"room_dotdotdot",
       {{1, "@@NewKwLArray@@"}, {1, "layer_get_id"}, {7, "scr_level_split"}, {8, "scr_level_split"}}},
      {"room_fartzone", {{2, "scr_play_music"}}},
      {"room_greenhill", with({{12, "scr_level_split"}, {13, "scr_level_split"}})},
      {"room_haundream", with({{11, "scr_level_split"}, {12, "scr_level_split"}})},
      {"room_hideandseek2", with({{9, "scr_level_split"}})},
      {"room_kindandfair", with({{13, "scr_level_split"}})},
      {"room_limpcity", with({{10, "scr_level_split"}, {11, "instance_create_depth"}})},
      {"room_majongforest", with({{10, "scr_level_split"}})},
      {"room_marijuna", with({{12, "scr_level_split"}, {13, "scr_level_split"}})},
      {"room_nastyparadise", with({{10, "scr_level_split"}, {11, "scr_level_split"}})},
      // The with loop over the pieces: each piece's depth read on line 12, the
      // hidden pieces' alpha written on line 15.
      {"room_notperfect",
       with({{4, "scr_level_splitl"}, {5, "scr_level_splitl"}, {7, "scr_level_splitl"}, {8, "scr_level_splitl"},
             {12, "depth read"}, {15, "image_alpha written"}},
            false)},
      {"room_pricelessfreedom", with({{8, "scr_level_split"}})},
      {"room_ravinemist", with({{10, "scr_level_split"}, {11, "scr_level_split"}})},
      {"room_torturecave",
       with({{10, "scr_level_split"}, {11, "scr_level_split"}, {12, "scr_level_split"}, {16, "depth read"},
             {19, "image_alpha written"}})},
      {"room_volcanovalley", with({{12, "scr_level_splitl"}, {13, "scr_level_splitl"}, {14, "scr_level_splitl"}})},
      {"room_weedzone", with({{10, "scr_level_split"}, {11, "scr_level_split"}, {12, "scr_level_split"}})},
      {"room_youcantrun", with({{11, "scr_level_split"}, {12, "scr_level_split"}})},
  };
  ASSERT_EQ(rooms.size(), 21u);
  for (const auto& [room, expected] : rooms) {
    SCOPED_TRACE(room);
    const std::vector<RoomLinesCall> made = Enter(room);
    EXPECT_EQ(RoomLinesText(made), RoomLinesText(expected));
  }
}

// A script error in a level split: the report's stack names the split's own
// frame first and then the room's code at the split's line; the rest of the
// room's code does not run.
RValue* RoomLinesFailingSplit(CInstance*, CInstance*, RValue* result, int, RValue**) {
  CompiledFrameScope scope("kwl_Script_scr_level_splitl", 7);
  Code_Error("the level image cannot be cut");
  return result;
}

TEST_F(RoomCodeLines, AnErrorInALevelSplitIsReportedAtTheSplitsLine) {
  ScriptTableRow* row = RoomLinesRow("kwl_Script_scr_level_splitl");
  ASSERT_NE(row, nullptr);
  const CompiledFn restore = row->function;
  row->function = reinterpret_cast<CompiledFn>(&RoomLinesFailingSplit);
  g_roomLinesFunction = "kwl_Room_room_angelisland_Create";
  g_roomLinesCalls.clear();
  Code_SetVariableTablesReady(true);
  std::vector<std::string> trace;
  CInstance* none = nullptr;
  try {
    kwl_Room_room_angelisland_Create(none, none);
    ADD_FAILURE() << "no error";
  } catch (QkKwLException& e) {
    const RValue* v = Code_GetCaughtValue(e);
    const RValue* t = v->obj->FindSlot(Variable_GetOrAddId("stacktrace"));
    if (t != nullptr && RValue_Kind(t) == VALUE_ARRAY)
      for (int32_t i = 0; i < t->arr->length; ++i) trace.emplace_back(t->arr->items[i].str->text);
  }
  row->function = restore;
  g_roomLinesFunction.clear();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "kwl_Script_scr_level_splitl (line 7)");
  EXPECT_EQ(trace[1], "kwl_Room_room_angelisland_Create (line 18)");
  // The second split (line 19) never ran: the error left at the first.
  EXPECT_EQ(RoomLinesText(g_roomLinesCalls), "2 scr_play_music; 4 @@NewKwLArray@@; 4 layer_get_id; ");
}

}  // namespace
