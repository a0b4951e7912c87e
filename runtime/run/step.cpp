// Step phases: alarms, step events, time lines, keyboard and
// mouse events, motion and the per-instance animation update.
#include "runtime/run/step.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/gfx/camera.h"
#include "runtime/run/event.h"
#include "runtime/run/gestures/gesture_step.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/sprite/sprite.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/value/value_operators.h"
#include "runtime/world/timeline.h"

uint64_t g_EventPassCounter = 0;

// ---- Step, alarms --------------------------------------------------------------------

// Run_PerformWalkedEvent is in event.cpp.
void Run_StepEvents(int32_t number) {
  const ProfileScope section(kProfileEngine, kProfHandleStep);
  Run_PerformWalkedEvent(EVENT_STEP, number, 0);
}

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
  // Keys the debug overlay takes are not the game's.
  if (DebugOverlay_IsKeyboardUsed()) return;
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

void Run_ToViewSpace(int32_t windowX, int32_t windowY, float* x, float* y) {
  if (g_RunRoom == nullptr || !g_RunRoom->viewsEnabled) return;
  int32_t rx = 0, ry = 0;
  const CView* view = Window_FindViewUnderPoint(windowX, windowY, &rx, &ry, true);
  const CCamera* camera = view != nullptr ? g_CameraManager->GetCamera(view->cameraId) : nullptr;
  if (camera != nullptr) {
    *x -= camera->GetViewX();
    *y -= camera->GetViewY();
  }
}

namespace {

// The mouse as this step's mouse events see it.
struct MousePoint {
  float roomX = 0, roomY = 0;  // the room position of device 0
  float guiX = 0, guiY = 0;    // the window position in GUI space
  float viewX = 0, viewY = 0;  // the room position less the top-left corner of the camera of the view under it
};
MousePoint s_mouse;

// Where an instance looks for the mouse: GUI instances in GUI space, instances
// kept across rooms (0x2000000) relative to the view under the mouse.
bool ContainsMouse(CInstance* i) {
  if ((i->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0) return i->CollisionPoint(s_mouse.guiX, s_mouse.guiY, true);
  if ((i->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) return i->CollisionPoint(s_mouse.viewX, s_mouse.viewY, true);
  return i->CollisionPoint(s_mouse.roomX, s_mouse.roomY, true);
}

void NoteMouse() {
  s_mouse.roomX = float(g_RunMouseRoomX);
  s_mouse.roomY = float(g_RunMouseRoomY);
  const int32_t wx = Window_GetMouseX(), wy = Window_GetMouseY();
  s_mouse.guiX = Display_WindowToGuiX(float(wx), float(wy));
  s_mouse.guiY = Display_WindowToGuiY(float(wx), float(wy));
  s_mouse.viewX = s_mouse.roomX;
  s_mouse.viewY = s_mouse.roomY;
  Run_ToViewSpace(wx, wy, &s_mouse.viewX, &s_mouse.viewY);
}

// Instance-local mouse events run where the instance contains the mouse point.
void MouseLocal(int32_t number) {
  Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) {
    if (ContainsMouse(i)) Instance_PerformEvent(i, i, EVENT_MOUSE, number);
  });
}

void MouseGlobal(int32_t number) {
  Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) { Instance_PerformEvent(i, i, EVENT_MOUSE, number); });
}

// The enter-and-leave pass's set of instances met, its hashes and comparisons
// counted in g_RunMouseStateProbes.
struct CountedInstanceHash {
  size_t operator()(const CInstance* i) const {
    ++g_RunMouseStateProbes;
    return std::hash<const CInstance*>{}(i);
  }
};
struct CountedInstanceEqual {
  bool operator()(const CInstance* a, const CInstance* b) const {
    ++g_RunMouseStateProbes;
    return a == b;
  }
};

}  // namespace

uint64_t g_RunMouseStateProbes = 0;

void Run_MouseEvents() {
  // Nothing reaches a hidden window, and a click on the debug overlay is not the game's.
  if (!g_WindowVisible || DebugOverlay_IsMouseOver()) return;
  // Gestures first, so their events run before this step's mouse events.
  Gesture_Step();
  g_RunMouseRoomX = Window_DeviceMouseRoomX(0);
  g_RunMouseRoomY = Window_DeviceMouseRoomY(0);
  NoteMouse();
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
  // A set: an instance with both events is met twice, and looking it up in a
  // list would cost the square of the instance count.
  std::unordered_set<const CInstance*, CountedInstanceHash, CountedInstanceEqual> seen;
  for (int32_t number : {10, 11}) {
    Run_WalkEvent(EVENT_MOUSE, number, 0, [&](CInstance* i) {
      if (!seen.insert(i).second) return;
      const uint16_t s = ContainsMouse(i) ? 1 : 2;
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

namespace {

// The id of the instance's element on its layer (its sprite messages carry it), or -1.
int32_t LayerElementIdOf(const CInstance* inst) {
  CLayer* layer = g_RunRoom != nullptr ? g_RunRoom->GetLayerFromID(inst->i_layerid) : nullptr;
  for (const CLayerElementBase* e = layer != nullptr ? layer->elementHead : nullptr; e != nullptr; e = e->next)
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE && static_cast<const CLayerInstanceElement*>(e)->instance == inst)
      return e->id;
  return -1;
}

// A sprite that takes its frames from a sequence of its own plays by the
// instance's head on that sequence; false when the sprite has none (or its
// sequence no frames track), the ordinary animation then runs.
bool PlayOwnSequence(CInstance* inst, const CSprite* sprite) {
  const SpriteSequenceHooks& hooks = g_SpriteSequenceHooks;
  if (sprite->sequence == nullptr || hooks.advance == nullptr || hooks.headForFrameShare == nullptr) return false;
  const double fps = g_GameTimer.GetFPS();
  // The frame the head shows now: a script that set image_index since moves the
  // head there. A head past the last key shows no frame (a sequence played once
  // rests at its end): nothing to compare, and it stays.
  float head = inst->i_sequencepos, direction = inst->i_sequencespeed, shown = -1;
  if (!hooks.advance(sprite->sequence, fps, 0, &head, &direction, &shown, -1, nullptr)) return false;
  head = inst->i_sequencepos;
  if (shown >= 0 && std::fabs(inst->i_imageindex - shown) > float(g_MathEpsilon)) {
    hooks.headForFrameShare(sprite->sequence, inst->i_imageindex, float(sprite->frameCount), float(g_MathEpsilon),
                            &head);
  }
  inst->i_sequenceposprevious = head;
  float image = inst->i_imageindex;
  bool ended = false;
  hooks.advance(sprite->sequence, fps, inst->i_imagespeed, &head, &inst->i_sequencespeed, &image,
                LayerElementIdOf(inst), &ended);
  inst->i_sequencepos = head;
  inst->i_imageindex = image;
  if (ended) Instance_PerformEvent(inst, inst, EVENT_OTHER, OTHER_ANIMATION_END);
  return true;
}

}  // namespace

void Run_AnimationUpdate(CInstance* inst) {
  const CSprite* sprite = Sprite_Get(inst->i_spriteindex);
  if (sprite != nullptr && PlayOwnSequence(inst, sprite)) return;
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
