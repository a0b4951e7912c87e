/*
 * Holds the table of built-in script variables and the getter and setter behind the process-wide
 * ones, such as room, score, the views, mouse and keyboard. BuiltinVariable_Init fills it, the
 * per-instance variables first, and a variable's index is its place in that order. Script code
 * finds an index by name with BuiltinVariable_Find, then goes through Variable_GetBuiltIn or
 * Variable_SetBuiltIn, which check the index and call the entry's function. Getters write their
 * result into out and return true, or return false when they yield no value. Most state lives in
 * globals of other areas, above all g_RunRoom, which may be null.
 */
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/instance_variables.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/input/input_state.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/calendar.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/utf8.h"
#include "runtime/platform/views.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/event.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"

BuiltinVariable g_BuiltinVariables[kBuiltinVariableCapacity];
int32_t g_BuiltinVariableCount = 0;
// Variables with an index below this are the per-instance ones; RegisterProcessVariables takes the
// figure before it adds its own.
int32_t g_InstanceVariableCount = 0;
// The arguments of the running script. The count must be checked before values is touched, as
// values starts out null.
ArgumentBlock g_CurrentArguments = {nullptr, 0};
bool g_ArgumentRelative = false;
int32_t g_FontTexturePageSize = 1024;

namespace {

// Maps a variable's name to its index in g_BuiltinVariables. The keys are the texts given to
// BuiltinVariable_Add, not copies, so those texts must outlive the map.
NameMap* g_BuiltinNameMap = nullptr;

constexpr int32_t kRefTagRoom = 0x01000003;
constexpr int32_t kRefTagObject = 0x01000000;
constexpr int32_t kRefTagSurface = 0x08000004;

// ---- Value helpers ------------------------------------------------------------

double SetterReal(const RValue* value) {
  // A real is read directly; other kinds go through the general conversion.
  return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}
// Rounds to the nearest integer, with halves going to the even one in the default rounding mode:
// 2.5 gives 2 and 3.5 gives 4. The on/off setters test this result for > 0, so 0.5 counts as off
// and 0.6 as on.
long SetterInt(const RValue* value) { return std::lrint(SetterReal(value)); }

bool YieldReal(RValue* out, double value) {
  RValue_SetReal(out, value);
  return true;
}
bool YieldBool(RValue* out, bool value) { return YieldReal(out, value ? 1.0 : 0.0); }
bool YieldRef(RValue* out, int32_t tag, int32_t index) {
  RValue_SetRef(out, tag, index);
  return true;
}
bool YieldText(RValue* out, const char* text) {
  RValue_SetString(out, text != nullptr ? text : "");
  return true;
}
bool YieldUndefined(RValue* out) {
  RValue_SetUndefined(out);
  return true;
}
// A string that shares the record (an empty string while none is stored).
bool YieldShared(RValue* out, RefString* record) {
  if (record == nullptr) return YieldText(out, "");
  RValue_SetUndefined(out);
  RValue_SetStringShared(out, record);
  return true;
}
// Keeps a reference to the value's string record; other kinds store nothing.
void StoreShared(RefString** holder, const RValue* value) {
  // A value that is not a string leaves the old text in place. A string without a record clears
  // the holder, which YieldShared then reads as an empty string.
  if (RValue_Kind(value) != VALUE_STRING) return;
  RefString* record = value->str;
  // The new reference is taken before the old one is released. When both are the same record with
  // count 1, the count goes to 2 and back to 1; the other order would drop it to 0 first.
  if (record != nullptr) ++record->refcount;
  if (*holder != nullptr) RefString_Release(*holder);
  *holder = record;
}

// A directory text ending in a separator ("" gives "/").
bool YieldDirectory(RValue* out, const char* dir) {
  if (dir == nullptr) dir = "";
  size_t length = std::strlen(dir);
  // Either separator counts as an ending, so "C:\" stays as it is while "/tmp" becomes "/tmp/".
  if (length > 0 && (dir[length - 1] == '/' || dir[length - 1] == '\\')) return YieldText(out, dir);
  // Two extra bytes, for the separator and the terminator: "/tmp" has length 4 and takes 6.
  auto* text = static_cast<char*>(MemoryManager::Alloc(length + 2, __FILE__, __LINE__, false));
  if (text == nullptr) return YieldText(out, "/");
  std::memcpy(text, dir, length);
  text[length] = '/';
  text[length + 1] = '\0';
  YieldText(out, text);
  MemoryManager::Free(text);
  return true;
}

// View k of the current room: k = the array index when 0..7, else 0.
CView* ViewOf(int32_t arrayIndex) {
  if (g_RunRoom == nullptr) return nullptr;
  int32_t k = (arrayIndex >= 0 && arrayIndex <= 7) ? arrayIndex : 0;
  return g_RunRoom->views[k];
}

// ---- Arguments --------------------------------------------------------------------

bool GetArgumentRelative(CInstance*, int32_t, RValue* out) { return YieldBool(out, g_ArgumentRelative); }

bool GetArgument(CInstance*, int32_t k, RValue* out) {
  // Unlike argument0 to argument15, which read as undefined when not passed, a bad index here is
  // an error and yields no value.
  if (k < 0 || k >= g_CurrentArguments.count) {
    Code_Error("illegal access of argument, argument is not provided to script");
    return false;
  }
  RValue_Free(out);
  RValue_CopyNew(out, &g_CurrentArguments.values[k]);
  return true;
}

bool SetArgument(CInstance*, int32_t k, RValue* value) {
  // An index outside 0..15 is taken as 0, so a write at 20 replaces the first argument if there is
  // one.
  if (k < 0 || k > 15) k = 0;
  // Only a passed argument has a value to replace.
  if (k >= g_CurrentArguments.count) {
    Code_Error("illegal access of argument, argument is not provided to script");
    return false;
  }
  RValue_Assign(&g_CurrentArguments.values[k], value);
  return true;
}

template <int K>
bool GetArgumentN(CInstance* self, int32_t arrayIndex, RValue* out) {
  // A missing argument reads as undefined without an error, so a script can test for optional
  // arguments. With a count of 2, argument1 exists and argument2 is undefined.
  if (g_CurrentArguments.count <= K) return YieldUndefined(out);
  // The array index is passed on, so argument0[3] reads element 3 of the first argument, while
  // INT_MIN reads the argument as a whole.
  return RValue_GetIndexed(out, &g_CurrentArguments.values[K], self, arrayIndex);
}

template <int K>
bool SetArgumentN(CInstance* self, int32_t arrayIndex, RValue* value) {
  // Writing is stricter than reading: there is no slot behind an argument that was not passed, so
  // this is an error.
  if (g_CurrentArguments.count <= K) {
    Code_Error("illegal access of argument, argument is not provided to script");
    return false;
  }
  RValue_SetIndexed(&g_CurrentArguments.values[K], value, self, arrayIndex);
  return true;
}

bool GetArgumentCount(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_CurrentArguments.count); }

// ---- Constants ----------------------------------------------------------------------

bool GetDebugMode(CInstance*, int32_t, RValue* out) { return YieldBool(out, GameHeader_DebugMode()); }
bool GetGameId(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_GameHeader.gameId); }
bool GetGameDisplayName(CInstance*, int32_t, RValue* out) { return YieldText(out, g_GameHeader.displayName); }
bool GetGameProjectName(CInstance*, int32_t, RValue* out) { return YieldText(out, g_GameHeader.projectName); }

bool GetPointerInvalid(CInstance*, int32_t, RValue* out) {
  // Stores the integer -1 through the union, which sets all 64 bits of the pointer. The fields can
  // be written without a release because Variable_GetBuiltIn has made out unset.
  out->i64 = -1;
  out->flags = 0;
  out->kind = VALUE_PTR;
  return true;
}
bool GetPointerNull(CInstance*, int32_t, RValue* out) {
  out->ptr = nullptr;
  out->flags = 0;
  out->kind = VALUE_PTR;
  return true;
}
bool GetUndefined(CInstance*, int32_t, RValue* out) { return YieldUndefined(out); }
bool GetNaN(CInstance*, int32_t, RValue* out) {
  // The bit pattern of a quiet NaN in IEEE 754, written directly so that it is the same on each
  // read. A comparison with it by == is false, even against itself.
  out->bits = 0x7FF8000000000000ull;
  out->flags = 0;
  out->kind = VALUE_REAL;
  return true;
}
bool GetInfinity(CInstance*, int32_t, RValue* out) { return YieldReal(out, std::numeric_limits<double>::infinity()); }

// ---- Rooms and runner data ----------------------------------------------------------

bool GetRoom(CInstance*, int32_t, RValue* out) { return YieldRef(out, kRefTagRoom, g_CurrentRoomIndex); }
bool SetRoom(CInstance*, int32_t, RValue* value) {
  Room_Goto(QkGetInt32(value, 0));
  return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return YieldRef(out, kRefTagRoom, Room_First()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return YieldRef(out, kRefTagRoom, Room_Last()); }

bool GetTransitionKind(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunTransitionKind); }
bool SetTransitionKind(CInstance*, int32_t, RValue*) {
  g_Console->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .");
  g_RunTransitionKind = 0;
  return true;
}
// The pair keeps the name usable in scripts: reading gives 0, and a write is accepted and dropped.
bool GetTransitionSteps(CInstance*, int32_t, RValue* out) { return YieldReal(out, 0.0); }
bool SetTransitionSteps(CInstance*, int32_t, RValue*) { return true; }

bool GetScore(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunScore); }
bool SetScore(CInstance*, int32_t, RValue* value) {
  g_RunScore = int32_t(SetterInt(value));
  return true;
}
bool GetLives(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunLives); }
bool SetLives(CInstance*, int32_t, RValue* value) {
  int32_t old = g_RunLives;
  g_RunLives = int32_t(SetterInt(value));
  // Fires on the step from above 0 to below 1: going from 1 to 0 performs the event, from 0 to -1
  // does not. The new value is stored first, so the event's code reads it and may change it again.
  if (old > 0 && g_RunLives < 1) Room_PerformEventAll(7, 6);  // Other: no more lives
  return true;
}
bool GetHealth(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunHealth); }
bool SetHealth(CInstance*, int32_t, RValue* value) {
  double old = g_RunHealth;
  g_RunHealth = SetterReal(value);
  // Same rule as for lives but on the unrounded value: going from 1 to 0.4 performs no event here,
  // whereas lives would round 0.4 to 0 and perform its own.
  if (old > 0 && g_RunHealth <= 0) Room_PerformEventAll(7, 9);  // Other: no more health
  return true;
}

bool GetGameSaveId(CInstance*, int32_t, RValue* out) { return YieldDirectory(out, LoadSave_GetSaveArea()); }
bool GetWorkingDirectory(CInstance*, int32_t, RValue* out) {
  return YieldDirectory(out, LoadSave_GetWorkingDirectoryVariable());
}
bool GetTempDirectory(CInstance*, int32_t, RValue* out) {
  const char* dir = Platform_GetTempDirectory();
  // Tested here because YieldDirectory turns a null into "/", which would pass for a real
  // directory.
  return dir != nullptr ? YieldDirectory(out, dir) : YieldUndefined(out);
}
bool GetCacheDirectory(CInstance*, int32_t, RValue* out) {
  const char* dir = Platform_GetCacheDirectory();
  return dir != nullptr ? YieldDirectory(out, dir) : YieldUndefined(out);
}
bool GetProgramDirectory(CInstance*, int32_t, RValue* out) {
  // The directory text is an allocation of its own and must be freed once it has been yielded.
  char* dir = Path_GetDirectory(Platform_GetExeName(), true);
  YieldDirectory(out, dir);
  MemoryManager::Free(dir);
  return true;
}

bool GetInstanceCount(CInstance*, int32_t, RValue* out) {
  // Without a room the count is -1, which tells it apart from a room with no instances.
  return YieldReal(out, g_RunRoom != nullptr ? g_RunRoom->instanceCount : -1);
}
bool GetInstanceId(CInstance*, int32_t k, RValue* out) {
  CInstance* instance = nullptr;
  // An index outside the room's active instances, or no room at all, raises no error and yields a
  // reference with index -4.
  if (g_RunRoom != nullptr && k >= 0 && k < g_RunRoom->instanceCount) instance = Room_GetActiveInstance(k);
  return YieldRef(out, kRefTagInstance, instance != nullptr ? CInstance_GetId(Instance_AsObject(instance)) : -4);
}

bool GetRoomWidth(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunRoom ? g_RunRoom->width : -1); }
bool SetRoomWidth(CInstance*, int32_t, RValue* value) {
  // The value is rounded. Without a current room the write is dropped, yet true is returned, so
  // the script goes on.
  if (g_RunRoom != nullptr) g_RunRoom->width = int32_t(SetterInt(value));
  return true;
}
bool GetRoomHeight(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunRoom ? g_RunRoom->height : -1); }
bool SetRoomHeight(CInstance*, int32_t, RValue* value) {
  if (g_RunRoom != nullptr) g_RunRoom->height = int32_t(SetterInt(value));
  return true;
}
bool GetRoomCaption(CInstance*, int32_t, RValue* out) {
  return YieldText(out, g_RunRoom != nullptr ? g_RunRoom->caption : "");
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value) {
  if (g_RunRoom == nullptr) return true;
  // The room owns its caption, so the old text is freed and the new one duplicated. A value that
  // is not a string leaves the caption null, which reads back as an empty string.
  MemoryManager::Free(g_RunRoom->caption);
  g_RunRoom->caption = nullptr;
  if (RValue_Kind(value) == VALUE_STRING && value->str != nullptr && value->str->text != nullptr) {
    g_RunRoom->caption = Memory_StrDup(value->str->text);
  }
  return true;
}
bool GetRoomSpeed(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_GameTimer.GetFPS()); }
bool SetRoomSpeed(CInstance*, int32_t, RValue* value) {
  double speed = SetterReal(value);
  // The test uses the rounded speed but the timer gets the exact one: 0.6 rounds to 1 and is set
  // as 0.6, while 0.4 rounds to 0 and is refused.
  if (std::lrint(speed) < 1) {
    Code_Error("Trying to set the room speed to a value <= 0.");
    return false;
  }
  g_GameTimer.SetFPS(speed);
  return true;
}
bool GetRoomPersistent(CInstance*, int32_t, RValue* out) {
  // Yields 1 or 0 while there is a room and -1 when there is none, so a plain truth test cannot
  // tell "no room" from "persistent" if it accepts any non-zero number.
  return g_RunRoom ? YieldBool(out, g_RunRoom->persistent) : YieldReal(out, -1);
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* value) {
  if (g_RunRoom != nullptr) g_RunRoom->persistent = SetterInt(value) > 0;
  return true;
}

// ---- Views ------------------------------------------------------------------------------

bool GetViewEnabled(CInstance*, int32_t, RValue* out) {
  return g_RunRoom ? YieldBool(out, g_RunRoom->viewsEnabled) : YieldReal(out, -1);
}
bool SetViewEnabled(CInstance*, int32_t, RValue* value) {
  if (g_RunRoom != nullptr) g_RunRoom->viewsEnabled = SetterInt(value) > 0;
  return true;
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RoomViewCurrent); }
bool GetViewVisible(CInstance*, int32_t k, RValue* out) {
  CView* view = ViewOf(k);
  return view ? YieldBool(out, view->visible) : YieldReal(out, -1);
}
bool SetViewVisible(CInstance*, int32_t k, RValue* value) {
  if (CView* view = ViewOf(k)) view->visible = SetterInt(value) > 0;
  return true;
}

// The member pointer is a template argument, so each view field gets its own function with the
// plain getter signature that the table needs.
template <float CView::*Field>
bool GetViewFloat(CInstance*, int32_t k, RValue* out) {
  CView* view = ViewOf(k);
  return YieldReal(out, view ? double(view->*Field) : -1.0);
}
template <float CView::*Field>
bool SetViewFloat(CInstance*, int32_t k, RValue* value) {
  // Narrowed to float, so a value such as 0.1 reads back as roughly 0.100000001.
  if (CView* view = ViewOf(k)) view->*Field = float(SetterReal(value));
  return true;
}
template <int32_t CView::*Field>
bool GetViewInt(CInstance*, int32_t k, RValue* out) {
  CView* view = ViewOf(k);
  return YieldReal(out, view ? view->*Field : -1);
}
template <int32_t CView::*Field>
bool SetViewInt(CInstance*, int32_t k, RValue* value) {
  // Integer fields are rounded, not cut off: 10.7 is stored as 11.
  if (CView* view = ViewOf(k)) view->*Field = int32_t(SetterInt(value));
  return true;
}

bool GetViewSurfaceId(CInstance*, int32_t k, RValue* out) {
  CView* view = ViewOf(k);
  return YieldRef(out, kRefTagSurface, view ? view->surfaceId : -1);
}
// Accepts any index, which leaves the kind of the reference as the thing checked in
// SetViewSurfaceId.
bool AnySurface(int32_t) { return true; }
bool SetViewSurfaceId(CInstance*, int32_t k, RValue* value) {
  // Read (and type-check) the value even without a room, so a wrong kind is reported.
  int32_t surface = QkGetRefChecked(value, 0, kRefTagSurface, AnySurface, true, false);
  if (CView* view = ViewOf(k)) view->surfaceId = surface;
  return true;
}
bool GetViewCamera(CInstance*, int32_t k, RValue* out) {
  // No room gives 0, while a room whose view is missing gives -1; the other view getters use -1
  // for both.
  if (g_RunRoom == nullptr) return YieldReal(out, 0);
  CView* view = ViewOf(k);
  return YieldReal(out, view ? view->cameraId : -1);
}
bool SetViewCamera(CInstance*, int32_t k, RValue* value) {
  if (CView* view = ViewOf(k)) view->cameraId = int32_t(SetterInt(value));
  return true;
}

// ---- Input -------------------------------------------------------------------------------

// An instance drawn in GUI space reads the mouse in GUI coordinates; any other
// self (a struct has no instance flags) reads it in the room.
bool InGuiSpace(CInstance* self) {
  // The order matters: i_flags may be read only after self is known to be an instance.
  return Object_IsInstance(self) && (self->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0;
}
bool GetMouseX(CInstance* self, int32_t, RValue* out) {
  if (InGuiSpace(self)) {
    // The conversion takes both window coordinates even though one axis is returned.
    return YieldReal(out, Display_WindowToGuiX(float(g_MouseWindowX[0]), float(g_MouseWindowY[0])));
  }
  return YieldReal(out, Window_DeviceMouseRoomX(0));
}
bool GetMouseY(CInstance* self, int32_t, RValue* out) {
  if (InGuiSpace(self)) {
    return YieldReal(out, Display_WindowToGuiY(float(g_MouseWindowX[0]), float(g_MouseWindowY[0])));
  }
  return YieldReal(out, Window_DeviceMouseRoomY(0));
}
bool GetMouseButton(CInstance*, int32_t, RValue* out) { return YieldReal(out, IO_GetMouseButton(0)); }
bool SetMouseButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseButton(int32_t(SetterInt(value)), 0);
  return true;
}
bool GetMouseLastButton(CInstance*, int32_t, RValue* out) { return YieldReal(out, IO_GetMouseLastButton(0)); }
bool SetMouseLastButton(CInstance*, int32_t, RValue* value) {
  IO_SetMouseLastButton(int32_t(SetterInt(value)), 0);
  return true;
}
bool GetKeyboardKey(CInstance*, int32_t, RValue* out) { return YieldReal(out, IO_GetCurrentKey()); }
bool SetKeyboardKey(CInstance*, int32_t, RValue* value) {
  const long key = SetterInt(value);
  // A key outside 0..255 is ignored without an error. SetKeyboardLastKey applies no such range.
  if (key >= 0 && key <= 255) IO_SetCurrentKey(int32_t(key));
  return true;
}
bool GetKeyboardLastKey(CInstance*, int32_t, RValue* out) { return YieldReal(out, IO_GetLastKey()); }
bool SetKeyboardLastKey(CInstance*, int32_t, RValue* value) {
  IO_SetLastKey(int32_t(SetterInt(value)));
  return true;
}
bool GetKeyboardLastChar(CInstance*, int32_t, RValue* out) {
  // Room for the longest UTF-8 sequence, 4 bytes, plus a terminator. The array starts zeroed, so
  // the text is terminated at any length, and with no last character it is the empty string.
  char text[5] = {};
  char* cursor = text;
  const uint32_t c = IO_GetLastChar();
  if (c != 0) Utf8_EncodeChar(&cursor, int(c));
  return YieldText(out, text);
}
bool SetKeyboardLastChar(CInstance*, int32_t, RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING && value->str != nullptr && value->str->text != nullptr) {
    // Takes the first byte of the text: "abc" stores 97, and an empty string stores 0, which then
    // reads back as an empty string.
    IO_SetLastChar(uint8_t(value->str->text[0]));
  }
  return true;
}
bool GetKeyboardString(CInstance*, int32_t, RValue* out) { return YieldText(out, IO_GetKeyboardString()); }
bool SetKeyboardString(CInstance*, int32_t, RValue* value) {
  // A value that is not a string clears the keyboard text, where SetKeyboardLastChar would leave
  // its state alone.
  const bool text = RValue_Kind(value) == VALUE_STRING && value->str != nullptr && value->str->text != nullptr;
  IO_SetKeyboardString(text ? value->str->text : "");
  return true;
}

// ---- Display of score, lives, health ----------------------------------------------------

bool GetCursorSprite(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunCursorSprite); }
bool SetCursorSprite(CInstance*, int32_t, RValue* value) {
  g_RunCursorSprite = int32_t(SetterInt(value));
  return true;
}
bool GetShowScore(CInstance*, int32_t, RValue* out) { return YieldBool(out, g_RunShowScore); }
bool SetShowScore(CInstance*, int32_t, RValue* value) {
  g_RunShowScore = SetterInt(value) > 0;
  // Raised on each write, also when the score is being hidden.
  g_RunShowScoreSaved = true;
  return true;
}
bool GetShowLives(CInstance*, int32_t, RValue* out) { return YieldBool(out, g_RunShowLives); }
bool SetShowLives(CInstance*, int32_t, RValue* value) {
  g_RunShowLives = SetterInt(value) > 0;
  return true;
}
bool GetShowHealth(CInstance*, int32_t, RValue* out) { return YieldBool(out, g_RunShowHealth); }
bool SetShowHealth(CInstance*, int32_t, RValue* value) {
  g_RunShowHealth = SetterInt(value) > 0;
  return true;
}
// Holder is the address of one of the caption globals, fixed at compile time, so a single template
// serves the score, lives and health captions.
template <RefString** Holder>
bool GetCaption(CInstance*, int32_t, RValue* out) {
  return YieldShared(out, *Holder);
}
template <RefString** Holder>
bool SetCaption(CInstance*, int32_t, RValue* value) {
  // The caption keeps a reference to the script's string record and copies no text.
  StoreShared(Holder, value);
  return true;
}

// ---- Timing and dates ---------------------------------------------------------------------

bool GetFps(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_RunFramesLastSecond); }
bool GetFpsReal(CInstance*, int32_t, RValue* out) { return YieldReal(out, double(OverlayFrameRate)); }
bool GetCurrentTime(CInstance*, int32_t, RValue* out) {
  // Microseconds divided by 1000 give milliseconds, so 5,000,000 reads as 5000.
  return YieldReal(out, double(Timing_GetMicroseconds() / 1000));
}

// Calendar time in the date builtins' time zone.
std::tm CurrentDate() { return Date_CurrentTime(); }
// tm_year counts from 1900, so 124 reads as 2024. Each date getter takes its own reading of the
// clock, so a year and a month read around midnight on New Year's Eve may belong to different
// years.
bool GetCurrentYear(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_year + 1900); }
// tm_mon runs from 0 to 11 and is shifted to 1..12. The weekday below is passed on unshifted, with
// 0 for Sunday.
bool GetCurrentMonth(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_mon + 1); }
bool GetCurrentDay(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_mday); }
bool GetCurrentWeekday(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_wday); }
bool GetCurrentHour(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_hour); }
bool GetCurrentMinute(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_min); }
bool GetCurrentSecond(CInstance*, int32_t, RValue* out) { return YieldReal(out, CurrentDate().tm_sec); }

// ---- Events and errors (read from the error reports' context) -----------------------------

bool GetEventType(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_CurrentEventType); }
bool GetEventNumber(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_CurrentEventNumber); }
bool GetEventObject(CInstance*, int32_t, RValue* out) { return YieldRef(out, kRefTagObject, g_CurrentObjectIndex); }
bool GetEventAction(CInstance*, int32_t, RValue* out) { return YieldReal(out, g_CurrentAction); }

bool GetErrorOccurred(CInstance*, int32_t, RValue* out) { return YieldBool(out, g_ErrorOccurred); }
bool SetErrorOccurred(CInstance*, int32_t, RValue* value) {
  // The payload read as a real, whatever the kind says.
  g_ErrorOccurred = value->real >= 0.5;
  return true;
}
bool GetErrorLast(CInstance*, int32_t, RValue* out) { return YieldShared(out, g_ErrorLast); }
bool SetErrorLast(CInstance*, int32_t, RValue* value) {
  StoreShared(&g_ErrorLast, value);
  return true;
}

// ---- Graphics, fonts, audio -----------------------------------------------------------------

bool GetApplicationSurface(CInstance*, int32_t, RValue* out) {
  return YieldRef(out, kRefTagSurface, g_ApplicationSurface);
}
bool GetFontTexturePageSize(CInstance*, int32_t, RValue* out) {
  // Yielded as a 64-bit integer, where most numeric variables here yield a real.
  out->i64 = g_FontTexturePageSize;
  out->flags = 0;
  out->kind = VALUE_INT64;
  return true;
}
bool SetFontTexturePageSize(CInstance*, int32_t, RValue* value) {
  g_FontTexturePageSize = QkGetInt32(value, 0);
  return true;
}
// Undefined until audio has started.
bool GetAudioBusMain(CInstance*, int32_t, RValue* out) {
  QkObjectBase* bus = Audio_GetMainBusStruct();
  if (bus == nullptr) return YieldUndefined(out);
  // Yields the bus struct itself and not a copy, so what a script changes in it changes the main
  // bus.
  out->obj = bus;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
  return true;
}

// ---- Per-instance variables ------------------------------------------------------------------

// The 93 per-instance variables are registered by InstanceVariables_Register
// (instance_variables.cpp).

// ---- Families registered by other areas ------------------------------------------------------

// The live-wallpaper link's two read-only variables: this platform has no
// live-wallpaper host, so reading either only says so and yields no value.
bool GetWallpaperUnsupported(CInstance*, int32_t, RValue*) {
  g_Console->Output("LiveWallpaper is not supported on the current platform!\n");
  return false;
}
void LiveWallpaper_RegisterVariables() {
  // Registered all the same, so that the names are found by BuiltinVariable_Find and a read can
  // report why there is no value. With no setter, a write just returns false.
  BuiltinVariable_Add("wallpaper_config", GetWallpaperUnsupported, nullptr, false);
  BuiltinVariable_Add("wallpaper_subscription_data", GetWallpaperUnsupported, nullptr, false);
}

// ---- The process-wide registrar ---------------------------------------------------------------

template <int K>
void AddArgument() {
  // Static, and one buffer per K, because the name map keeps this pointer as its key. A local or
  // shared buffer would leave the map with dead or identical keys. The longest name, "argument15",
  // needs 11 of the 16 bytes.
  static char name[16];
  std::snprintf(name, sizeof name, "argument%d", K);
  BuiltinVariable_Add(name, GetArgumentN<K>, SetArgumentN<K>, true);
}
// The comma fold runs from left to right, so argument0 to argument15 get consecutive indices in
// that order.
template <int... K>
void AddArguments(std::integer_sequence<int, K...>) {
  (AddArgument<K>(), ...);
}

void RegisterProcessVariables() {
  // Must come before the first addition here: at this point the table holds just the per-instance
  // variables. The order of the calls below decides each variable's index, so inserting or moving
  // a line renumbers those after it. The last argument is not used by BuiltinVariable_Add.
  g_InstanceVariableCount = g_BuiltinVariableCount;
  BuiltinVariable_Add("argument_relative", GetArgumentRelative, nullptr, false);
  BuiltinVariable_Add("argument", GetArgument, SetArgument, true);
  AddArguments(std::make_integer_sequence<int, 16>());
  BuiltinVariable_Add("argument_count", GetArgumentCount, nullptr, false);
  BuiltinVariable_Add("debug_mode", GetDebugMode, nullptr, false);
  BuiltinVariable_Add("pointer_invalid", GetPointerInvalid, nullptr, false);
  BuiltinVariable_Add("pointer_null", GetPointerNull, nullptr, false);
  BuiltinVariable_Add("undefined", GetUndefined, nullptr, false);
  BuiltinVariable_Add("NaN", GetNaN, nullptr, false);
  BuiltinVariable_Add("infinity", GetInfinity, nullptr, false);
  BuiltinVariable_Add("room", GetRoom, SetRoom, true);
  BuiltinVariable_Add("room_first", GetRoomFirst, nullptr, false);
  BuiltinVariable_Add("room_last", GetRoomLast, nullptr, false);
  BuiltinVariable_Add("transition_kind", GetTransitionKind, SetTransitionKind, true);
  BuiltinVariable_Add("transition_steps", GetTransitionSteps, SetTransitionSteps, true);
  BuiltinVariable_Add("score", GetScore, SetScore, true);
  BuiltinVariable_Add("lives", GetLives, SetLives, true);
  BuiltinVariable_Add("health", GetHealth, SetHealth, true);
  BuiltinVariable_Add("game_id", GetGameId, nullptr, false);
  BuiltinVariable_Add("game_display_name", GetGameDisplayName, nullptr, false);
  BuiltinVariable_Add("game_project_name", GetGameProjectName, nullptr, false);
  BuiltinVariable_Add("game_save_id", GetGameSaveId, nullptr, false);
  BuiltinVariable_Add("working_directory", GetWorkingDirectory, nullptr, false);
  BuiltinVariable_Add("temp_directory", GetTempDirectory, nullptr, false);
  BuiltinVariable_Add("cache_directory", GetCacheDirectory, nullptr, false);
  BuiltinVariable_Add("program_directory", GetProgramDirectory, nullptr, false);
  BuiltinVariable_Add("instance_count", GetInstanceCount, nullptr, false);
  BuiltinVariable_Add("instance_id", GetInstanceId, nullptr, false);
  BuiltinVariable_Add("room_width", GetRoomWidth, SetRoomWidth, true);
  BuiltinVariable_Add("room_height", GetRoomHeight, SetRoomHeight, true);
  BuiltinVariable_Add("room_caption", GetRoomCaption, SetRoomCaption, true);
  BuiltinVariable_Add("room_speed", GetRoomSpeed, SetRoomSpeed, true);
  BuiltinVariable_Add("room_persistent", GetRoomPersistent, SetRoomPersistent, true);
  BuiltinVariable_Add("view_enabled", GetViewEnabled, SetViewEnabled, true);
  BuiltinVariable_Add("view_current", GetViewCurrent, nullptr, false);
  BuiltinVariable_Add("view_visible", GetViewVisible, SetViewVisible, true);
  BuiltinVariable_Add("view_xview", GetViewFloat<&CView::xview>, SetViewFloat<&CView::xview>, true);
  BuiltinVariable_Add("view_yview", GetViewFloat<&CView::yview>, SetViewFloat<&CView::yview>, true);
  BuiltinVariable_Add("view_wview", GetViewFloat<&CView::wview>, SetViewFloat<&CView::wview>, true);
  BuiltinVariable_Add("view_hview", GetViewFloat<&CView::hview>, SetViewFloat<&CView::hview>, true);
  BuiltinVariable_Add("view_xport", GetViewInt<&CView::xport>, SetViewInt<&CView::xport>, true);
  BuiltinVariable_Add("view_yport", GetViewInt<&CView::yport>, SetViewInt<&CView::yport>, true);
  BuiltinVariable_Add("view_wport", GetViewInt<&CView::wport>, SetViewInt<&CView::wport>, true);
  BuiltinVariable_Add("view_hport", GetViewInt<&CView::hport>, SetViewInt<&CView::hport>, true);
  BuiltinVariable_Add("view_angle", GetViewFloat<&CView::angle>, SetViewFloat<&CView::angle>, true);
  BuiltinVariable_Add("view_hborder", GetViewInt<&CView::hborder>, SetViewInt<&CView::hborder>, true);
  BuiltinVariable_Add("view_vborder", GetViewInt<&CView::vborder>, SetViewInt<&CView::vborder>, true);
  BuiltinVariable_Add("view_hspeed", GetViewInt<&CView::hspeed>, SetViewInt<&CView::hspeed>, true);
  BuiltinVariable_Add("view_vspeed", GetViewInt<&CView::vspeed>, SetViewInt<&CView::vspeed>, true);
  BuiltinVariable_Add("view_object", GetViewInt<&CView::object>, SetViewInt<&CView::object>, true);
  BuiltinVariable_Add("view_surface_id", GetViewSurfaceId, SetViewSurfaceId, true);
  BuiltinVariable_Add("view_camera", GetViewCamera, SetViewCamera, true);
  BuiltinVariable_Add("mouse_x", GetMouseX, nullptr, false);
  BuiltinVariable_Add("mouse_y", GetMouseY, nullptr, false);
  BuiltinVariable_Add("mouse_button", GetMouseButton, SetMouseButton, true);
  BuiltinVariable_Add("mouse_lastbutton", GetMouseLastButton, SetMouseLastButton, true);
  BuiltinVariable_Add("keyboard_key", GetKeyboardKey, SetKeyboardKey, true);
  BuiltinVariable_Add("keyboard_lastkey", GetKeyboardLastKey, SetKeyboardLastKey, true);
  BuiltinVariable_Add("keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar, true);
  BuiltinVariable_Add("keyboard_string", GetKeyboardString, SetKeyboardString, true);
  BuiltinVariable_Add("cursor_sprite", GetCursorSprite, SetCursorSprite, true);
  BuiltinVariable_Add("show_score", GetShowScore, SetShowScore, true);
  BuiltinVariable_Add("show_lives", GetShowLives, SetShowLives, true);
  BuiltinVariable_Add("show_health", GetShowHealth, SetShowHealth, true);
  BuiltinVariable_Add("caption_score", GetCaption<&g_RunCaptionScore>, SetCaption<&g_RunCaptionScore>, true);
  BuiltinVariable_Add("caption_lives", GetCaption<&g_RunCaptionLives>, SetCaption<&g_RunCaptionLives>, true);
  BuiltinVariable_Add("caption_health", GetCaption<&g_RunCaptionHealth>, SetCaption<&g_RunCaptionHealth>, true);
  BuiltinVariable_Add("fps", GetFps, nullptr, false);
  BuiltinVariable_Add("fps_real", GetFpsReal, nullptr, false);
  BuiltinVariable_Add("current_time", GetCurrentTime, nullptr, false);
  BuiltinVariable_Add("current_year", GetCurrentYear, nullptr, false);
  BuiltinVariable_Add("current_month", GetCurrentMonth, nullptr, false);
  BuiltinVariable_Add("current_day", GetCurrentDay, nullptr, false);
  BuiltinVariable_Add("current_weekday", GetCurrentWeekday, nullptr, false);
  BuiltinVariable_Add("current_hour", GetCurrentHour, nullptr, false);
  BuiltinVariable_Add("current_minute", GetCurrentMinute, nullptr, false);
  BuiltinVariable_Add("current_second", GetCurrentSecond, nullptr, false);
  BuiltinVariable_Add("event_type", GetEventType, nullptr, false);
  BuiltinVariable_Add("event_number", GetEventNumber, nullptr, false);
  BuiltinVariable_Add("event_object", GetEventObject, nullptr, false);
  BuiltinVariable_Add("event_action", GetEventAction, nullptr, false);
  BuiltinVariable_Add("error_occurred", GetErrorOccurred, SetErrorOccurred, true);
  BuiltinVariable_Add("error_last", GetErrorLast, SetErrorLast, true);
  BuiltinVariable_Add("application_surface", GetApplicationSurface, nullptr, false);
  BuiltinVariable_Add("font_texture_page_size", GetFontTexturePageSize, SetFontTexturePageSize, true);
  BuiltinVariable_Add("audio_bus_main", GetAudioBusMain, nullptr, false);

  // These areas add their own variables through the same table, after the ones above, so their
  // indices follow on.
  OrvoFunctions_InitVariables();
  Rollback_RegisterVariables();
  LiveWallpaper_RegisterVariables();
}

}  // namespace

// ---- Registry ------------------------------------------------------------------------------------

void BuiltinVariable_Init() {
  // Starts from nothing, so it can be called again: the old map goes first, then each entry's name
  // is freed before the entry is blanked. Skipping the blanking would leave freed names behind for
  // the next call.
  NameMap_Destroy(g_BuiltinNameMap);
  g_BuiltinNameMap = NameMap_Create(8, nullptr);
  for (BuiltinVariable& entry : g_BuiltinVariables) {
    MemoryManager::Free(entry.name);
    entry = BuiltinVariable{};
  }
  g_BuiltinVariableCount = 0;
  // The per-instance variables must be first, since g_InstanceVariableCount marks the end of their
  // range.
  InstanceVariables_Register();
  RegisterProcessVariables();
}

void BuiltinVariable_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool) {
  // A full table shows a message and drops the variable; its name is then not in the map either.
  if (g_BuiltinVariableCount >= kBuiltinVariableCapacity) {
    ShowMessage("INTERNAL ERROR: Adding too many variables");
    return;
  }
  // Needed when a variable is added while no map exists, as after BuiltinVariable_Reset.
  if (g_BuiltinNameMap == nullptr) g_BuiltinNameMap = NameMap_Create(8, nullptr);
  BuiltinVariable& entry = g_BuiltinVariables[g_BuiltinVariableCount];
  MemoryManager::Free(entry.name);
  // The entry owns a copy of the name, while the map below is given the caller's text. Whether a
  // variable is writable follows from having a setter, not from the unnamed last parameter.
  entry = BuiltinVariable{Memory_StrDup(name), getter, setter, setter != nullptr};
  // Inserted with the count before it is raised, which is the index of the entry just filled.
  NameMap_Insert(g_BuiltinNameMap, name, g_BuiltinVariableCount);
  ++g_BuiltinVariableCount;
}

int32_t BuiltinVariable_Find(const char* name) {
  // A null name or one that is not registered gives -1, which both Variable_GetBuiltIn and
  // Variable_SetBuiltIn refuse.
  int32_t index = -1;
  if (name == nullptr || !NameMap_Find(g_BuiltinNameMap, name, &index)) return -1;
  return index;
}

const char* BuiltinVariable_GetName(int32_t index) {
  // Gives a printable text for any index, so messages can use the result without a null test. The
  // caller must not free it; a real name is owned by the table and ends with the next reset or
  // init.
  if (index < 0 || index >= g_BuiltinVariableCount || g_BuiltinVariables[index].name == nullptr) {
    return "<unknown built-in variable>";
  }
  return g_BuiltinVariables[index].name;
}

// Leaves an empty table with no map and also frees the global variables. BuiltinVariable_Init has
// to run before built-in variables can be found again.
void BuiltinVariable_Reset() {
  for (BuiltinVariable& entry : g_BuiltinVariables) {
    MemoryManager::Free(entry.name);
    entry = BuiltinVariable{};
  }
  g_BuiltinVariableCount = 0;
  g_InstanceVariableCount = 0;
  // The name map's keys are the registrars' texts: only the map itself goes.
  NameMap_Destroy(g_BuiltinNameMap);
  g_BuiltinNameMap = nullptr;
  Variable_Global_Free();
}

void BuiltinVariable_DumpNames() {
  std::FILE* file = std::fopen("vnames.txt", "wt");
  if (file == nullptr) return;
  for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
    const BuiltinVariable& entry = g_BuiltinVariables[i];
    // A trailing * marks a read-only variable: score is written as "score" and fps as "fps*". The
    // line number, counted from 0, is the variable's index.
    std::fprintf(file, "%s%s\n", entry.name != nullptr ? entry.name : "", entry.writable ? "" : "*");
  }
  std::fclose(file);
}

bool Variable_GetBuiltIn(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out) {
  // Done before the checks, so out is unset whenever the index is refused, and getters can write
  // its fields without releasing an earlier value.
  RValue_SetUnset(out);
  // Two upper limits apply: the highest id reserved for built-in variables and the number
  // registered so far.
  if (index < 0 || index > kBuiltinVariableIdLast || index >= g_BuiltinVariableCount) return false;
  BuiltinGetter getter = g_BuiltinVariables[index].getter;
  return getter != nullptr && getter(self, arrayIndex, out);
}

bool Variable_SetBuiltIn(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value) {
  if (index < 0 || index > kBuiltinVariableIdLast || index >= g_BuiltinVariableCount) return false;
  BuiltinSetter setter = g_BuiltinVariables[index].setter;
  // A read-only variable has a null setter, so a write to it returns false without raising an
  // error here. The caller has to report it.
  return setter != nullptr && setter(self, arrayIndex, value);
}

