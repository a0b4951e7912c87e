// Step phases: alarms, step events, time lines, keyboard and
// mouse events, motion and the per-instance animation update.
#include "runtime/run/step.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/views.h"
#include "runtime/run/event.h"
#include "runtime/run/gestures/gesture_step.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/sprite/sprite.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/world/timeline.h"

uint64_t g_EventPassCounter = 0;

// ---- Step, alarms --------------------------------------------------------------------

// Run_PerformWalkedEvent is in event.cpp.
void Run_StepEvents(int32_t number) { Run_PerformWalkedEvent(EVENT_STEP, number, 0); }

void Run_AlarmEvents() {
  // One pass for all twelve alarms: an instance made by an alarm event is not counted down this step.
  const uint64_t pass = g_EventPassCounter++;
  for (int32_t a = 0; a < 12; ++a) {
    const int32_t count = ObjectLists_Count(EVENT_ALARM, a);
    const int32_t* objects = ObjectLists_Items(EVENT_ALARM, a);
    for (int32_t k = 0; k < count; ++k) {
      CObjectDef* object = Object_Get(objects[k]);
      if (object == nullptr) continue;
      for (ObjectInstanceNode* node = object->m_ownInstances.head; node != nullptr;) {
        ObjectInstanceNode* next = node->next;
        CInstance* inst = node->instance;
        if (inst != nullptr && (inst->i_flags & kWalkSkipFlags) == 0 && inst->i_eventstamp <= pass) {
          int32_t value = inst->i_timer[a];
          if (value >= 0) {
            inst->i_timer[a] = value - 1;
            if (value - 1 == 0) Instance_PerformEvent(inst, inst, EVENT_ALARM, a);
          }
        }
        node = next;
      }
    }
  }
}

// ---- Time lines ------------------------------------------------------------------------

void Run_TimelineStep() {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  const uint64_t pass = g_EventPassCounter++;
  for (CInstance* inst = room->active.head; inst != nullptr;) {
    CInstance* next = inst->i_roomnext;
    CPathAndTimeline* pt = inst->i_pathtimeline;
    if ((inst->i_flags & kWalkSkipFlags) == 0 && inst->i_eventstamp <= pass &&
        (inst->i_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0 && pt != nullptr && pt->timelineIndex >= 0) {
      CTimeLine* line = TimeLine_Get(pt->timelineIndex);
      if (line != nullptr && line->GetMomentCount() > 0) {
        const float s = pt->timelinePosition;
        const float v = pt->timelineSpeed;
        const float s0 = pt->timelinePositionPrevious;
        if (v > 0) {
          int32_t end = line->FindMomentAtOrAfter(s + v);
          for (int32_t m = line->FindMomentAtOrAfter(s); m < end; ++m) TimeLine_PerformMoment(inst, inst, pt->timelineIndex, m);
        } else if (v < 0) {
          int32_t end = line->FindMomentAtOrAfter(s + v);
          for (int32_t m = line->FindMomentAtOrBefore(s); m > end && m >= 0; --m) {
            TimeLine_PerformMoment(inst, inst, pt->timelineIndex, m);
          }
        } else {
          int32_t end = line->FindMomentAtOrAfter(s);
          for (int32_t m = line->FindMomentAtOrAfter(s0); m < end; ++m) TimeLine_PerformMoment(inst, inst, pt->timelineIndex, m);
        }
        if (pt->timelinePosition == s) pt->timelinePosition = s + v;
        pt->timelinePositionPrevious = s;
        if ((inst->i_flags & INSTANCE_FLAG_TIMELINE_LOOP) != 0) {
          const float last = float(line->GetMomentTime(line->GetMomentCount() - 1));
          if (v < 0) {
            if (pt->timelinePosition < 0) pt->timelinePosition = last;
          } else if (pt->timelinePosition > last) {
            pt->timelinePosition = 0;
          }
        }
      }
    }
    inst = next;
  }
}

void Run_TimeSourcesTick() { TimeSource_StepTick(g_RunDeltaTime); }

void (*g_RunParticleUpdateHook)(float) = nullptr;
void (*g_RunStepEndHook)() = nullptr;

// ---- Keyboard and mouse -------------------------------------------------------------

int32_t g_RunMouseRoomX = 0;
int32_t g_RunMouseRoomY = 0;

void Run_KeyboardEvents() {
  bool anyHeld = false, anyPressed = false, anyReleased = false;
  for (int32_t code = 8; code < 256; ++code) {
    const bool held = IO_KeyHeld(code), pressed = IO_KeyPressed(code), released = IO_KeyReleased(code);
    if (held || pressed) {
      anyHeld = true;
      Run_PerformWalkedEvent(EVENT_KEYBOARD, code, 0);
    }
    if (pressed) {
      anyPressed = true;
      Run_PerformWalkedEvent(EVENT_KEYPRESS, code, 0);
    }
    if (released) {
      anyReleased = true;
      Run_WalkEvent(EVENT_KEYRELEASE, code, 0,
                    [&](CInstance* i) { Instance_PerformEvent(i, i, EVENT_KEYRELEASE, code); });
    }
  }
  const int32_t keyboard = anyHeld ? 1 : 0, press = anyPressed ? 1 : 0, release = anyReleased ? 1 : 0;
  Run_PerformWalkedEvent(EVENT_KEYBOARD, keyboard, 0);
  Run_PerformWalkedEvent(EVENT_KEYPRESS, press, 0);
  Run_PerformWalkedEvent(EVENT_KEYRELEASE, release, 0);
}

namespace {

// Instance-local mouse events run where the instance contains the mouse point.
void MouseLocal(int32_t number) {
  const float mx = float(g_RunMouseRoomX), my = float(g_RunMouseRoomY);
  Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) {
    if (i->CollisionPoint(mx, my, true)) Instance_PerformEvent(i, i, EVENT_MOUSE, number);
  });
}

void MouseGlobal(int32_t number) {
  Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) { Instance_PerformEvent(i, i, EVENT_MOUSE, number); });
}

}  // namespace

void Run_MouseEvents() {
  // Gestures first, so their events run before this step's mouse events.
  if (!DebugOverlay_IsMouseOver()) Gesture_Step();
  g_RunMouseRoomX = Window_DeviceMouseRoomX(0);
  g_RunMouseRoomY = Window_DeviceMouseRoomY(0);
  // A click on the debug overlay is not the game's.
  if (DebugOverlay_IsMouseOver()) return;
  for (int32_t b = 1; b <= 3; ++b) {
    if (IO_MouseButtonPressed(b, 0)) {
      MouseLocal(3 + b);
      MouseGlobal(52 + b);
    }
  }
  bool anyDown = false;
  for (int32_t b = 1; b <= 3; ++b) {
    if (IO_MouseButtonHeld(b, 0) || IO_MouseButtonPressed(b, 0)) {
      anyDown = true;
      MouseLocal(b - 1);
      MouseGlobal(49 + b);
    }
  }
  if (!anyDown) MouseLocal(3);
  for (int32_t b = 1; b <= 3; ++b) {
    if (IO_MouseButtonReleased(b, 0)) {
      MouseLocal(6 + b);
      MouseGlobal(55 + b);
    }
  }
  // Enter and leave: states first (each instance once), then the two event passes.
  const float mx = float(g_RunMouseRoomX), my = float(g_RunMouseRoomY);
  std::vector<CInstance*> seen;
  for (int32_t number : {10, 11}) {
    Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) {
      if (std::find(seen.begin(), seen.end(), i) != seen.end()) return;
      seen.push_back(i);
      const uint16_t s = i->CollisionPoint(mx, my, true) ? 1 : 2;
      const uint16_t previous = i->i_mousestate & 3;
      i->i_mousestate = uint16_t(s | ((previous ^ s) << 2));
    });
  }
  Run_WalkEvent(EVENT_MOUSE, 10, 0, [&](CInstance* i) {
    if ((i->i_mousestate & 5) == 5) Instance_PerformEvent(i, i, EVENT_MOUSE, 10);
  });
  Run_WalkEvent(EVENT_MOUSE, 11, 0, [&](CInstance* i) {
    if ((i->i_mousestate & 10) == 10) Instance_PerformEvent(i, i, EVENT_MOUSE, 11);
  });
  if (IO_WheelUp(0)) MouseGlobal(60);
  if (IO_WheelDown(0)) MouseGlobal(61);
}

// ---- Motion and animation -------------------------------------------------------------

bool (*g_RunPhysicsMotion)(CRoom* room, bool anyPath) = nullptr;

bool Run_Motion(bool anyPath) {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return false;
  // A room with a physics world moves by it and reports its own collisions.
  if (room->physicsWorld != nullptr && g_RunPhysicsMotion != nullptr) return g_RunPhysicsMotion(room, anyPath);
  const uint64_t pass = g_EventPassCounter++;
  for (CInstance* inst = room->active.head; inst != nullptr;) {
    CInstance* next = inst->i_roomnext;
    inst->ApplyFrictionAndGravity();
    if (anyPath && inst->i_pathtimeline != nullptr && inst->i_pathtimeline->pathIndex >= 0) {
      if (inst->StepPath() && inst->i_eventstamp <= pass) {
        Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_END_OF_PATH);
      }
    }
    if (inst->i_hspeed != 0 || inst->i_vspeed != 0) inst->SetPosition(inst->i_x + inst->i_hspeed, inst->i_y + inst->i_vspeed);
    inst = next;
  }
  return false;
}

void Run_AnimationUpdate(CInstance* inst) {
  const CSprite* sprite = Sprite_Get(inst->i_spriteindex);
  if (sprite != nullptr) {
    if (sprite->playbackSpeedType == 1) {
      inst->i_imageindex += inst->i_imagespeed * sprite->playbackSpeed;
    } else {
      const double fps = g_GameTimer.GetFPS();
      if (fps != 0) inst->i_imageindex += float(inst->i_imagespeed * sprite->playbackSpeed / fps);
    }
  } else {
    inst->i_imageindex += inst->i_imagespeed;
  }
  const float n = inst->GetImageNumber();
  if (n == 0) {
    Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
    return;
  }
  const float index = inst->i_imageindex;
  if (index >= n || index < 0) {
    float wrapped = std::fmod(index, n);
    if (wrapped < 0) wrapped += n;
    inst->i_imageindexdelta += index - wrapped;
    inst->i_imageindex = wrapped;
    Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
  }
}
