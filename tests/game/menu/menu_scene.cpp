/*
 * Drives the menu a whole frame at a time and reads back what its instances hold. SetUp puts a
 * recorder into the live script table before the session starts, and TearDown takes it out after
 * the session has ended. The input methods post their events and then call Step, which runs the
 * input update, the frame and a draw pass. The queries look only at the state those steps left
 * behind.
 */
#include "menu_scene.h"

#include <cstring>

#include "game/link/game_script_table.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/window.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"

namespace gametest {

namespace {

constexpr int32_t kRoomLogo = 13;
constexpr int32_t kRoomMenu = 16;
constexpr int32_t kDrawEvent = 8;
constexpr int32_t kPreDraw = 76;
constexpr int32_t kPostDraw = 77;

// A call with one argument and a call whose second argument is undefined are recorded alike. The
// result is returned as it came in, so the caller sees no value from the join.
RValue* RecordJoin(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  JoinCall call;
  call.address = argc > 0 ? QkGetString(args[0], 0) : "<none>";
  call.secondUndefined = argc < 2 || RValue_Kind(args[1]) == VALUE_UNDEFINED;
  MenuTest::s_joins.push_back(call);
  return result;
}

// Returns a pointer into the table itself, so assigning its function redirects later calls made
// through that entry. Null means no entry has the name.
ScriptTableRow* JoinRow() {
  for (int32_t i = 0; i < g_GameScriptCount; ++i) {
    if (std::strcmp(g_GameScriptTable[i].name, "kwl_Script_net_join") == 0) return &g_GameScriptTable[i];
  }
  return nullptr;
}

struct Drawn : kwl::View {
  using View::View;
  Field<"visible"> visible{*this};
};

// The headless runner draws nothing: the pre-draw, draw and post-draw events
// (text boxes, clicks, the logo's start) run here, for the visible instances
// of visible layers.
void DrawPass() {
  // The instances are gathered before any event runs, so an event that hides one or alters the
  // room's list cannot disturb the walk, and all three passes cover the same set.
  std::vector<CInstance*> shown;
  {
    kwl::Frame frame("menu test draw", nullptr, nullptr);
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if (!Drawn(i).visible) continue;
      if (!kwl::Call(kwl::kFn<"layer_get_visible">, double(i->i_layerid)).truthy()) continue;
      shown.push_back(i);
    }
  }
  // Each pass ends for all instances before the next begins: with A and B the order is A pre, B
  // pre, A draw, B draw, A post, B post. Within a pass the order is the room list's, not depth.
  for (CInstance* i : shown) Instance_PerformEvent(i, i, kDrawEvent, kPreDraw);
  for (CInstance* i : shown) Instance_PerformEvent(i, i, kDrawEvent, 0);
  for (CInstance* i : shown) Instance_PerformEvent(i, i, kDrawEvent, kPostDraw);
}

kwl::Value Read(CInstance* instance, const char* name) {
  KwlValue scratch;
  return kwl::Value::Of(*kwl::Place::Self(instance).Peek(kwl::Var(name), &scratch));
}

}  // namespace

std::vector<JoinCall> MenuTest::s_joins;

void MenuTest::SetUp() {
  s_joins.clear();
  ScriptTableRow* row = JoinRow();
  ASSERT_NE(row, nullptr);
  m_savedJoin = reinterpret_cast<void*>(row->function);
  row->function = reinterpret_cast<CompiledFn>(RecordJoin);
  ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
  if (m_startOnTheLogo) {
    ASSERT_EQ(g_CurrentRoomIndex, kRoomLogo);
    return;
  }
  IO_SetKeyboardString("");
  Room_Goto(kRoomMenu);
  // Applied here instead of waiting for a frame, so the room can be asserted before any step has
  // run.
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, kRoomMenu);
  // The controller's first selection is made in the alarm of the next step.
  Step(2);
}

void MenuTest::TearDown() {
  for (int key : m_tapped) IO_KeyUpCode(key);
  m_session.End();
  JoinRow()->function = reinterpret_cast<CompiledFn>(m_savedJoin);
}

void MenuTest::Tap(int key) {
  IO_KeyDownCode(key);
  // Only remembered here; Step releases the key once its input update has seen it down.
  m_tapped.push_back(key);
  Step();
}

void MenuTest::Press(int key, uint32_t typed) {
  IO_KeyDownCode(key);
  if (typed != 0) IO_CharEventCode(key, typed);
  m_tapped.push_back(key);
  Step();
}

void MenuTest::Type(const std::string& text) {
  for (char c : text) {
    // The cast keeps bytes above 127 positive: 0xE9 goes in as 233, not as -23 where char is
    // signed. A multi-byte character takes one frame per byte.
    IO_CharEventCode(0, static_cast<unsigned char>(c));
    Step();
  }
}

void MenuTest::Erase(int count) {
  for (int k = 0; k < count; ++k) {
    IO_CharEventCode(8, 0);
    Step();
  }
}

void MenuTest::Click(double x, double y) {
  // The pointer as the event pump leaves it, in a window of the room's size.
  g_ClientWidth = 480;
  g_ClientHeight = 270;
  g_IOEventMouseX = int32_t(x);
  g_IOEventMouseY = int32_t(y);
  // Press and release get a step each, so a click takes two frames.
  IO_MouseDownEvent(1);
  Step();
  IO_MouseUpEvent(1);
  Step();
}

void MenuTest::Step(int frames) {
  for (int f = 0; f < frames; ++f) {
    IO_StepInput();
    // Released after the input update, so a key lasts one frame even in Step(3). Clearing the list
    // before the frame runs means a script error leaves no key waiting.
    for (int key : m_tapped) IO_KeyUpCode(key);
    m_tapped.clear();
    try {
      Run_Step();
      DrawPass();
    } catch (QkKwLException& e) {
      // A script can throw any value; one that is not an object with a string message is reported
      // as "?".
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error in frame " << f << ": "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      // Gives up the remaining frames and this frame's deferred work; the failure is non-fatal, so
      // the calling test carries on.
      return;
    }
    Run_ProcessDeferred();
  }
}

game::menu::Controller MenuTest::Menu() { return game::menu::Controller(Instance_Resolve(game::menu::obj_menu)); }

CInstance* MenuTest::WidgetAt(int32_t object, int page, int row, int column) {
  CInstance* found = nullptr;
  kwl::Frame frame("menu test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
    // Returning true moves on to the next instance and false ends the search. Instances without a
    // submenu are passed over before Num would have to convert an unset value.
    if (RValue_IsUnset(&static_cast<const RValue&>(Read(i, "submenu")))) return true;
    // Only what the player sees: widgets on the layers shown.
    if (!kwl::Call(kwl::kFn<"layer_get_visible">, double(i->i_layerid)).truthy()) return true;
    if (Num(i, "submenu") != page || Num(i, "bid") != row) return true;
    if (column != -2 && Num(i, "bcolumn") != column) return true;
    found = i;
    return false;
  });
  return found;
}

double MenuTest::Num(CInstance* instance, const char* name) { return Read(instance, name).num().real(); }
std::string MenuTest::Text(CInstance* instance, const char* name) {
  const kwl::Value v = Read(instance, name);
  return QkGetString(&v, 0);
}

bool MenuTest::LayerVisible(const char* layer) {
  kwl::Frame frame("menu test", nullptr, nullptr);
  return kwl::Call(kwl::kFn<"layer_get_visible">, kwl::Call(kwl::kFn<"layer_get_id">, layer)).truthy();
}

}  // namespace gametest
