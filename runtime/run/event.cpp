// Event records, PerformEvent and its gates, room-wide dispatch and event names.
#include "runtime/run/event.h"

#include <cstdio>
#include <cstring>

#include "runtime/platform/command_line.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/timeline.h"

// Together these describe the event that is running, for code that asks or reports errors. Every
// dispatcher here saves the caller's values and puts them back, so after a nested event they
// describe the outer one again. Object -1 means no event is running.
int32_t g_CurrentEventType = 0;
int32_t g_CurrentEventNumber = 0;
int32_t g_CurrentObjectIndex = -1;
// Number of events now nested in one another; the limit kEventMaxDepth is checked against it.
int32_t g_EventDepth = 0;

// ---- CEvent ----------------------------------------------------------------------

CEvent::~CEvent() { delete code; }

// Reads the event's eight-byte record (action count, then the first action's offset from base) and
// takes the code index from that first action. False means the data does not fit or names no known
// code; an event without actions or code is a valid, empty one and returns true.
bool CEvent::LoadFromChunk(const uint8_t* record, const uint8_t* base, size_t baseSize) {
  // The event owns its code object, so loading again first frees the old one and returns to the
  // empty state. An early return then leaves nothing stale.
  delete code;
  code = nullptr;
  codeIndex = -1;
  // The record must fit whole: with baseSize 100, offset 92 passes and 93 fails.
  if (record < base || size_t(record - base) + 8 > baseSize) return false;
  uint32_t count = 0;
  uint32_t first = 0;
  std::memcpy(&count, record, 4);
  std::memcpy(&first, record + 4, 4);
  if (count == 0 || first == 0) return true;
  // Added in 64 bits, since an offset near the top of the 32-bit range would wrap round and pass
  // the test.
  if (uint64_t(first) + gamedata::ACTION_RECORD_SIZE > baseSize) return false;
  std::memcpy(&codeIndex, base + first + gamedata::ACTION_CODE_INDEX, 4);
  if (codeIndex == -1) return true;
  if (!Code_IndexInTable(codeIndex)) {
    codeIndex = -1;
    return false;
  }
  // Without a compiled module the index is kept but no code object is made, so Execute does
  // nothing for this event.
  if (CompiledCode_GetModule() != nullptr) code = new CCode(codeIndex, 0);
  return true;
}

void CEvent::Execute(CInstance* self, CInstance* other) {
  // The saved flag comes back even when the code leaves by a script exception.
  struct Restore {
    bool saved = g_ArgumentRelative;
    ~Restore() { g_ArgumentRelative = saved; }
  } restore;
  // Each event's code starts with the flag off, whatever the event that triggered it had set.
  g_ArgumentRelative = false;
  if (code != nullptr) {
    RValue scratch;
    RValue_SetUndefined(&scratch);
    Code_Execute(self, other, code, &scratch, 1);
    RValue_Free(&scratch);
  }
}

// ---- PerformEvent ------------------------------------------------------------------

namespace {

// Saves the current event variables and the depth; restores both on every exit.
struct EventScope {
  // The member initialisers run before the constructor body, so these hold the caller's values.
  // The caller of the scope sets the new ones afterwards.
  int32_t type = g_CurrentEventType;
  int32_t number = g_CurrentEventNumber;
  int32_t object = g_CurrentObjectIndex;
  EventScope() { ++g_EventDepth; }
  ~EventScope() {
    g_CurrentEventType = type;
    g_CurrentEventNumber = number;
    g_CurrentObjectIndex = object;
    --g_EventDepth;
  }
};

bool InCodeErrorState() { return g_CodeErrorAbort; }

// The room-change gate: while a change is pending only kept instances, and
// persistent ones (or any in a persistent room) for the life-cycle events, run.
bool PassesRoomChangeGate(CInstance* self, int32_t type) {
  // -1 means no room change is pending. While one is, a persistent instance still gets its Alarm
  // event but not its Step event, and an ordinary instance in a non-persistent room gets neither.
  if (g_NewRoom == -1) return true;
  if ((self->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) return true;
  bool persistent = (self->i_flags & INSTANCE_FLAG_PERSISTENT) != 0 || (g_RunRoom != nullptr && g_RunRoom->persistent);
  if (!persistent) return false;
  return type == EVENT_CREATE || type == EVENT_DESTROY || type == EVENT_ALARM || type == EVENT_OTHER ||
         type == EVENT_PRECREATE;
}

}  // namespace

namespace {

// PerformEvent once its event is found.
void RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t type, int32_t number) {
  // Read before EventScope raises it, so depths 0 to kEventMaxDepth - 1 may run. On failure the
  // current-event variables have not been changed yet, and the error is reported under the event
  // that made the call.
  int32_t depth = g_EventDepth;
  EventScope scope;
  if (depth >= kEventMaxDepth) {
    Code_Error("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    return;
  }
  // This is the object recorded in the event, which need not be the object of self.
  g_CurrentObjectIndex = event->objectIndex;
  g_CurrentEventType = type;
  g_CurrentEventNumber = number;
  if (event->code != nullptr) event->Execute(self, other);
}

}  // namespace

// Applies no room gate and catches no script exception; callers do both. An unknown object or an
// event the object lacks is quietly ignored.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type, int32_t number) {
  CObjectDef* object = Object_Get(objectIndex);
  if (object == nullptr) return;
  CEvent* event = object->FindEvent(uint32_t(type), number);
  if (event == nullptr) return;
  RunEvent(self, other, event, type, number);
}

// True means the dispatch went through, not that code ran: it is also returned when the object has
// no such event or when its code ended in a script exception that was handled.
bool Instance_PerformEventObject(CInstance* self, CInstance* other, int32_t objectIndex, int32_t type,
                                 int32_t number, bool force) {
  if (self == nullptr) return false;
  if (!Object_IsInstance(self)) {
    Code_Error("Attempt to dispatch event on non-instance object");
    return false;
  }
  if (g_RunRoom == nullptr) return false;
  // Cleanup has its own gate: it runs even while a room change is pending, but just for instances
  // whose creation was completed and outside the code error state. The force argument lifts the
  // room-change gate and does not affect this one.
  if (type == EVENT_CLEANUP) {
    if ((self->i_flags & INSTANCE_FLAG_CREATED) == 0 || InCodeErrorState()) return false;
  } else if (!force && !PassesRoomChangeGate(self, type)) {
    return false;
  }
  try {
    PerformEvent(self, other, objectIndex, type, number);
  } catch (QkKwLException& e) {
    // EventScope has already unwound here, so the handler sees the event variables and depth of
    // the caller.
    Code_HandleUnhandledException(&e.value);
  }
  return true;
}

bool Instance_PerformListedEvent(CInstance* self, const CObjectDef* object, CEvent* event, int32_t type,
                                 int32_t number) {
  // The event was looked up for the given object, so it fits only while the instance still belongs
  // to it. An instance that changed object during the walk goes through a fresh lookup instead, as
  // does Cleanup, whose gate is in Instance_PerformEventObject.
  if (event == nullptr || type == EVENT_CLEANUP || self == nullptr || !Object_IsInstance(self) ||
      self->i_objindex != object->m_index) {
    return Instance_PerformEvent(self, self, type, number);
  }
  if (g_RunRoom == nullptr || !PassesRoomChangeGate(self, type)) return false;
  try {
    RunEvent(self, self, event, type, number);
  } catch (QkKwLException& e) {
    Code_HandleUnhandledException(&e.value);
  }
  return true;
}

// Decides once per object what would otherwise be decided per instance: whether the event's code
// can be called directly through its compiled row. A result that carries just the event sends
// every call down the full path, which handles other kinds of code, scripts, Cleanup and missing
// events.
ListedEventCall Event_PrepareListedCall(CEvent* event, int32_t type) {
  ListedEventCall call;
  call.event = event;
  if (event == nullptr || type == EVENT_CLEANUP) return call;
  const CCode* code = event->code;
  if (code == nullptr || (code->m_kind != kCodeKindCompiled && code->m_kind != kCodeKindCompiledAlt) ||
      code->m_row == nullptr || code->m_isScript) {
    return call;
  }
  call.row = code->m_row;
  call.fn = ScriptRow_EventFn(code->m_row);
  return call;
}

namespace {

// The body of Instance_PerformListedCall, inlined into the step walk below.
inline bool PerformListedCall(CInstance* self, const CObjectDef* object, const ListedEventCall& call, int32_t type,
                              int32_t number) {
  // What RunEvent, CEvent::Execute and Code_Execute do for such an event, with
  // their decisions that hold for the whole walk taken once by the caller.
  if (call.fn == nullptr || self->m_objectKind != OBJECT_KIND_INSTANCE || self->i_objindex != object->m_index ||
      g_NewRoom != -1 || g_RunRoom == nullptr || g_EventDepth >= kEventMaxDepth ||
      !g_CommandLine.codeExecution || g_CommandLine.trace) {
    // The tests above cover what may change between two calls of a walk: the instance's object, a
    // room change requested by an earlier event, the depth, and the execution and trace options.
    // When any of them rules out the direct call, the full path makes the decision and gives the
    // result.
    return Instance_PerformListedEvent(self, object, call.event, type, number);
  }
  try {
    // Declared inside the try block so that it is undone before the handler runs.
    EventScope scope;
    g_CurrentObjectIndex = call.event->objectIndex;
    g_CurrentEventType = type;
    g_CurrentEventNumber = number;
    struct Restore {
      bool saved = g_ArgumentRelative;
      ~Restore() { g_ArgumentRelative = saved; }
    } restore;
    g_ArgumentRelative = false;
    // Set right before the call, since an earlier or nested call may have left another row here.
    g_CompiledRowCalling = call.row;
    call.fn(self, self);
  } catch (QkKwLException& e) {
    Code_HandleUnhandledException(&e.value);
  }
  return true;
}

}  // namespace

bool Instance_PerformListedCall(CInstance* self, const CObjectDef* object, const ListedEventCall& call,
                                int32_t type, int32_t number) {
  return PerformListedCall(self, object, call, type, number);
}

namespace {

// The event variables of a walk's caller. Between two walked compiled events
// nothing looks at them, so they are set for the walk's event on its first
// call and put back only when something else runs: a call that takes the full
// path, an error handler, the end of the walk.
struct WalkedEventScope {
  // Captured when the walk starts and kept unchanged, so the scope can be left and entered again
  // many times and still return to the same caller.
  int32_t type = g_CurrentEventType;
  int32_t number = g_CurrentEventNumber;
  int32_t object = g_CurrentObjectIndex;
  int32_t depth = g_EventDepth;
  bool argumentRelative = g_ArgumentRelative;
  bool entered = false;

  ~WalkedEventScope() { Leave(); }
  void Leave() {
    // Makes a second Leave harmless, such as the destructor's after a call that already left.
    if (!entered) return;
    entered = false;
    g_CurrentEventType = type;
    g_CurrentEventNumber = number;
    g_CurrentObjectIndex = object;
    g_EventDepth = depth;
    g_ArgumentRelative = argumentRelative;
  }
};

// PerformListedCall with the caller's event variables kept in `scope`.
inline void PerformWalkedCall(CInstance* self, const CObjectDef* object, const ListedEventCall& call, int32_t type,
                              int32_t number, WalkedEventScope& scope) {
  // Every scope inside an event puts the depth back, so the caller's depth
  // is the one each call starts from.
  if (call.fn == nullptr || self->m_objectKind != OBJECT_KIND_INSTANCE || self->i_objindex != object->m_index ||
      g_NewRoom != -1 || g_RunRoom == nullptr || scope.depth >= kEventMaxDepth || !g_CommandLine.codeExecution ||
      g_CommandLine.trace) {
    // The full path saves the current variables as its caller's and tests the depth itself.
    // Without leaving first it would take the walk's last event for its caller and start one level
    // too deep.
    scope.Leave();
    Instance_PerformListedEvent(self, object, call.event, type, number);
    return;
  }
  if (!scope.entered) {
    scope.entered = true;
    // Raised once for the whole walk, not per instance: from a caller at depth 0 the walked events
    // run at 1, and an event they trigger runs at 2.
    g_EventDepth = scope.depth + 1;
  }
  g_CurrentObjectIndex = call.event->objectIndex;
  g_CurrentEventType = type;
  g_CurrentEventNumber = number;
  // Reset for every instance, because the previous one's code may have left it on; Leave gives the
  // caller's value back later.
  g_ArgumentRelative = false;
  g_CompiledRowCalling = call.row;
  try {
    call.fn(self, self);
  } catch (QkKwLException& e) {
    // The handler must see the caller's variables. The next direct call enters the scope again.
    scope.Leave();
    Code_HandleUnhandledException(&e.value);
  }
}

}  // namespace

// Here rather than with the other walks so that the per-instance call inlines.
void Run_PerformWalkedEvent(int32_t type, int32_t number, uint32_t extraSkip) {
  const CObjectDef* found = nullptr;
  ListedEventCall call;
  WalkedEventScope scope;
  Run_WalkEvent(type, number, extraSkip, [&](CInstance* instance, CObjectDef* object) {
    // Looks the event up again only when the object differs from the previous instance's: a walk
    // over A, A, A, B, B makes two lookups. The cached call is still checked per instance in
    // PerformWalkedCall, as code may change an instance's object meanwhile.
    if (object != found) {
      found = object;
      call = Event_PrepareListedCall(object->FindEvent(uint32_t(type), number), type);
    }
    PerformWalkedCall(instance, object, call, type, number, scope);
  });
}

bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number) {
  if (self == nullptr) return false;
  // Must come before i_objindex is read, which only a real instance has. The dispatch below is not
  // forced, so the room-change gate applies.
  if (!Object_IsInstance(self)) {
    Code_Error("Attempt to dispatch event on non-instance object");
    return false;
  }
  return Instance_PerformEventObject(self, other, self->i_objindex, type, number, false);
}

RoomEventObserver g_RoomPerformEventAllObserver = nullptr;

void Room_PerformEventAll(int32_t type, int32_t number) {
  // The observer is told even when the next line then dispatches nothing.
  if (g_RoomPerformEventAllObserver != nullptr) g_RoomPerformEventAllObserver(type, number);
  if (g_NewRoom != -1 || g_RunRoom == nullptr) return;
  for (CInstance* inst = g_RunRoom->active.head; inst != nullptr;) {
    // Taken before the event runs, because its code may move this instance to another list and so
    // change its link.
    CInstance* next = inst->i_roomnext;
    if (!Object_IsInstance(inst)) {
      Code_Error("Attempt to dispatch event on non-instance object");
    } else if ((inst->i_flags & 0x100003u) == 0) {
      // The gates are tested afresh for each instance: one event can request a room change halfway
      // through the walk, and from then on the remaining instances are held to the gate.
      bool run;
      if (type == EVENT_CLEANUP) {
        run = (inst->i_flags & INSTANCE_FLAG_CREATED) != 0 && !InCodeErrorState();
      } else if (type == EVENT_CREATE || type == EVENT_DESTROY) {
        // Gives the same answer as PassesRoomChangeGate does for these two types.
        run = (inst->i_flags & (INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_PERSISTENT)) != 0 || g_NewRoom == -1 ||
              (g_RunRoom != nullptr && g_RunRoom->persistent);
      } else {
        run = PassesRoomChangeGate(inst, type);
      }
      if (run) {
        // Caught per instance, so a script exception ends that instance's event and the walk can
        // go on once the handler returns.
        try {
          PerformEvent(inst, inst, inst->i_objindex, type, number);
        } catch (QkKwLException& e) {
          Code_HandleUnhandledException(&e.value);
        }
      }
    }
    inst = next;
  }
}

// Stricter than the object events: while a room change is pending no moment runs, not even for
// persistent instances. Script exceptions are not caught here but pass to the caller, with the
// event variables restored on the way.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t timeline, int32_t moment) {
  if (g_NewRoom != -1) return;
  CTimeLine* line = TimeLine_Get(timeline);
  if (line == nullptr) return;
  uintptr_t action = line->GetEvent(moment);
  if (action == 0) return;
  EventScope scope;
  // For a moment the object variable holds the time line's index, and the type EVENT_TIMELINE
  // tells readers so.
  g_CurrentObjectIndex = timeline;
  g_CurrentEventType = EVENT_TIMELINE;
  g_CurrentEventNumber = line->GetMomentTime(moment);
  // The action is a tagged value. An event pointer is aligned and so has its lowest bit clear; a
  // set bit marks a script id stored in the bits above. Ids below 100000 are moved into the script
  // range: action 11 gives 5, then 100005.
  if ((action & 1u) != 0) {
    int32_t id = int32_t(action >> 1);
    if (id < 100000) id += 100000;
    RValueTemp result;  // released also when the script raises
    Script_Perform(id, self, other, 0, &result.v, nullptr);
  } else {
    reinterpret_cast<CEvent*>(action)->Execute(self, other);
  }
}

// ---- Names -------------------------------------------------------------------------

namespace {

// Formatted names live in these shared buffers, so the text lasts until the next call that formats
// one; copy it to keep it. Keys have their own buffer because EventName_Get formats a key's name
// into g_NameBuffer, and source and destination must not overlap.
char g_NameBuffer[512];
char g_KeyBuffer[64];

// The position is the event's subtype, so the null entries must stay to keep later names in place:
// 16 is "Joystick 1 Left" and 60 "Mouse Wheel Up".
const char* const kMouseNames[62] = {
    "Left Button", "Right Button", "Middle Button", "No Button", "Left Pressed", "Right Pressed",
    "Middle Pressed", "Left Released", "Right Released", "Middle Released", "Mouse Enter", "Mouse Leave",
    nullptr, nullptr, nullptr, nullptr, "Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up",
    "Joystick 1 Down", nullptr, "Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3",
    "Joystick 1 Button 4", "Joystick 1 Button 5", "Joystick 1 Button 6", "Joystick 1 Button 7",
    "Joystick 1 Button 8", nullptr, nullptr, "Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up",
    "Joystick 2 Down", nullptr, "Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3",
    "Joystick 2 Button 4", "Joystick 2 Button 5", "Joystick 2 Button 6", "Joystick 2 Button 7",
    "Joystick 2 Button 8", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Glob Left Button",
    "Glob Right Button", "Glob Middle Button", "Glob Left Pressed", "Glob Right Pressed", "Glob Middle Pressed",
    "Glob Left Released", "Glob Right Released", "Glob Middle Released", nullptr, "Mouse Wheel Up",
    "Mouse Wheel Down"};

// Indexed by subtype like the mouse names: 10 is "User Defined 0", 40 "Outside View 0" and 58
// "Animation Update".
const char* const kOtherNames[59] = {
    "Outside Room", "Intersect Boundary", "Game Start", "Game End", "Room Start", "Room End", "No More Lives",
    "Animation End", "End Of Path", "No More Health", "User Defined 0", "User Defined 1", "User Defined 2",
    "User Defined 3", "User Defined 4", "User Defined 5", "User Defined 6", "User Defined 7", "User Defined 8",
    "User Defined 9", "User Defined 10", "User Defined 11", "User Defined 12", "User Defined 13",
    "User Defined 14", "User Defined 15", nullptr, nullptr, nullptr, nullptr, "Close Button", nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Outside View 0", "Outside View 1",
    "Outside View 2", "Outside View 3", "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7",
    nullptr, nullptr, "Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3",
    "Boundary View 4", "Boundary View 5", "Boundary View 6", "Boundary View 7", "Animation Update"};

// Counted from OTHER_ASYNC_FIRST, so entry 2, "HTTP", belongs to subtype OTHER_ASYNC_FIRST + 2.
const char* const kAsyncNames[21] = {
    "Image Loaded", "Sound Loaded", "HTTP", "Dialog", nullptr, nullptr, "IAP", "Cloud", "Networking", "Steam",
    "Social", "Push", "Save-Load", "Audio Recording", "Audio Playback", "System Event", nullptr, nullptr,
    nullptr, nullptr, "Audio Playback Ended"};

// Never returns null, so callers can format the result directly: an index outside the table and a
// gap inside it both give "<unknown>". The counts passed in must match the table sizes.
const char* Named(const char* const* table, int32_t count, int32_t index) {
  const char* name = index >= 0 && index < count ? table[index] : nullptr;
  return name != nullptr ? name : "<unknown>";
}

}  // namespace

const char* EventName_Mouse(int32_t number) { return Named(kMouseNames, 62, number); }
const char* EventName_Other(int32_t number) { return Named(kOtherNames, 59, number); }
const char* EventName_Async(int32_t number) { return Named(kAsyncNames, 21, number - OTHER_ASYNC_FIRST); }
// Any number other than 1 or 2, the plain step's 0 included, gives an empty string.
const char* EventName_StepKind(int32_t number) { return number == 1 ? "Begin" : number == 2 ? "End" : ""; }

const char* EventName_Key(int32_t key) {
  switch (key) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  // Digit and letter key codes equal their ASCII characters, so 65 prints as "A-key".
  if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) {
    std::snprintf(g_KeyBuffer, sizeof g_KeyBuffer, "%c-key", char(key));
  } else if (key >= 96 && key <= 105) {
    // Keypad digits start at 96: 101 gives "Keypad-5".
    std::snprintf(g_KeyBuffer, sizeof g_KeyBuffer, "Keypad-%d", key - 96);
  } else if (key >= 112 && key <= 123) {
    // 112 gives "F1" and 123 gives "F12".
    std::snprintf(g_KeyBuffer, sizeof g_KeyBuffer, "F%d", key - 111);
  } else {
    return "<unknown>";
  }
  return g_KeyBuffer;
}

// Returns either a literal or g_NameBuffer, never null. What number means depends on the type: an
// alarm index, a key code, a table index, or for collisions the index of the other object.
const char* EventName_Get(int32_t type, int32_t number) {
  switch (type) {
    case EVENT_CREATE: return "Create Event";
    case EVENT_DESTROY: return "Destroy Event";
    case EVENT_ALARM:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "Alarm Event for alarm %d", number);
      return g_NameBuffer;
    case EVENT_STEP:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, " Step Event%d", number);
      return g_NameBuffer;
    case EVENT_COLLISION:
      // Object names can be long; snprintf cuts the text to fit the buffer and still ends it with
      // a null.
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, " Step Event%s", Object_GetName(number));
      return g_NameBuffer;
    case EVENT_KEYBOARD:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "%s%s%s", "Keyboard Event for ", EventName_Key(number), " Key");
      return g_NameBuffer;
    case EVENT_MOUSE:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "%s%s", "Mouse Event for ", EventName_Mouse(number));
      return g_NameBuffer;
    case EVENT_OTHER:
      // Async events share the type of the other events and are told apart by subtype, so this
      // range is tested before the table of other names is used.
      if (number >= OTHER_ASYNC_FIRST) {
        std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "Async Event: %s",
                      number <= OTHER_ASYNC_LAST ? EventName_Async(number) : "<unknown>");
      } else {
        std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "%s%s", "Other Event: ", EventName_Other(number));
      }
      return g_NameBuffer;
    case EVENT_DRAW: return "Draw Event";
    case EVENT_KEYPRESS:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "%s%s%s", "Key Press Event for ", EventName_Key(number), " Key");
      return g_NameBuffer;
    case EVENT_KEYRELEASE:
      std::snprintf(g_NameBuffer, sizeof g_NameBuffer, "%s%s%s", "Key Release Event for ", EventName_Key(number),
                    " Key");
      return g_NameBuffer;
    case EVENT_PRECREATE: return "PreCreate Event";
    default: return "<Unknown Event>";
  }
}
