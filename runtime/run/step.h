// Step phases: instance animation, time lines, time sources, alarms, the three
// step events, keyboard and mouse events and motion. Each phase is a walk over the
// objects that have the event, with the event-pass filter. Main thread only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"

// Every walker takes the counter's value and increments it; instances stamped
// later (created during the pass) are skipped.
extern uint64_t g_EventPassCounter;
// Instance flags that keep an instance out of every walker.
constexpr uint32_t kWalkSkipFlags = 0x100003;
// How many instances ahead a walk fetches: far enough for the memory latency
// to pass during the events in between at 100,000 instances.
constexpr int32_t kWalkLookahead = 8;
// Lists shorter than this stay in the caches between walks: fetching ahead
// there only adds work.
constexpr int32_t kWalkPrefetchFrom = 4096;

// Starts loading the two cache lines of an instance that the walk and compiled
// variable access read: those of the first and the last field of that part,
// so that the fetch follows the layout if fields move.
inline void Instance_PrefetchWalkLines(const CInstance* instance) {
  __builtin_prefetch(&instance->m_objectKind);
  __builtin_prefetch(&instance->i_objindex);
}

// The instance's first cached variable slot, or null: the slots an instance's
// code uses are mostly made together, so the lines at and after it hold most
// of them.
inline const void* Instance_FirstCachedSlot(const CInstance* instance) {
  for (const RValue* slot : instance->i_slotcache.slots) {
    if (slot != nullptr) return slot;
  }
  return nullptr;
}

// Calls f(instance), or f(instance, object) with the object whose list holds
// it, for every instance of the objects with (type, number) that passes the
// filter of the given pass (instances made after it was taken are left out);
// `extraSkip` adds flags to the filter.
template <typename F>
void Run_WalkEventInPass(int32_t type, int32_t number, uint32_t extraSkip, uint64_t pass, F f) {
  const int32_t count = ObjectLists_Count(type, number);
  const int32_t* objects = ObjectLists_Items(type, number);
  const uint32_t skip = kWalkSkipFlags | extraSkip;
  for (int32_t k = 0; k < count; ++k) {
    CObjectDef* object = Object_Get(objects[k]);
    if (object == nullptr) continue;
    auto visit = [&](CInstance* instance) {
      if (instance != nullptr && (instance->i_flags & skip) == 0 && instance->i_eventstamp <= pass) {
        if constexpr (std::is_invocable_v<F, CInstance*, CObjectDef*>) {
          f(instance, object);
        } else {
          f(instance);
        }
      }
    };
    if (object->m_ownInstances.count < kWalkPrefetchFrom) {
      for (ObjectInstanceNode* node = object->m_ownInstances.head; node != nullptr;) {
        ObjectInstanceNode* next = node->next;
        visit(node->instance);
        node = next;
      }
      continue;
    }
    // A long list is walked from its array of nodes, which can be read ahead
    // without chasing them: an instance's walk lines and the slots the array
    // remembers for it are fetched a few places ahead, with no load that waits
    // for memory. The array holds while the list is unchanged; after an event
    // changed it the walk goes on along the nodes from the one that followed
    // the current instance before the event ran.
    ObjectInstanceList& list = object->m_ownInstances;
    std::vector<ObjectInstanceWalkEntry>& order = ObjectInstanceList_WalkOrder(list);
    const uint64_t stamp = list.lastEdit;
    ObjectInstanceWalkEntry* entries = order.data();
    const size_t size = order.size();
    ObjectInstanceNode* rest = nullptr;
    for (size_t at = 0; at < size; ++at) {
      if (at + kWalkLookahead < size) {
        const ObjectInstanceWalkEntry& ahead = entries[at + kWalkLookahead];
        Instance_PrefetchWalkLines(ahead.instance);
        if (ahead.slots != nullptr) {
          __builtin_prefetch(ahead.slots);
          __builtin_prefetch(static_cast<const char*>(ahead.slots) + 64);
        }
      }
      ObjectInstanceNode* next = at + 1 < size ? entries[at + 1].node : nullptr;
      visit(entries[at].instance);
      if (list.lastEdit != stamp) {
        rest = next;
        break;
      }
      const void* slots = Instance_FirstCachedSlot(entries[at].instance);
      if (entries[at].slots != slots) entries[at].slots = slots;
    }
    for (ObjectInstanceNode* node = rest; node != nullptr;) {
      ObjectInstanceNode* next = node->next;
      visit(node->instance);
      node = next;
    }
  }
}

// The same in a new pass.
template <typename F>
void Run_WalkEvent(int32_t type, int32_t number, uint32_t extraSkip, F f) {
  Run_WalkEventInPass(type, number, extraSkip, g_EventPassCounter++, f);
}

// Runs the (type, number) event of every instance a walk visits, the event found
// once per object.
void Run_PerformWalkedEvent(int32_t type, int32_t number, uint32_t extraSkip);

void Run_StepEvents(int32_t number);
void Run_AlarmEvents();
void Run_TimelineStep();
void Run_TimeSourcesTick();
// Installed by the particle area: every automatic system advanced once, at the
// end of the step (stepSeconds: the step's delta time).
extern void (*g_RunParticleUpdateHook)(float stepSeconds);
// Installed by the live-wallpaper link when it starts: run after the particle
// systems at the end of every step.
extern void (*g_RunStepEndHook)();
void Run_KeyboardEvents();
// A room point as instances kept in view space (flag 0x2000000) see the pointer
// at that window point: less the top-left corner of the camera of the view
// under it; unchanged when views are off or no view is there.
void Run_ToViewSpace(int32_t windowX, int32_t windowY, float* x, float* y);
// Device 0's room position, stored by Run_MouseEvents for its hit tests.
extern int32_t g_RunMouseRoomX;
extern int32_t g_RunMouseRoomY;
void Run_MouseEvents();
// The instances the enter-and-leave states looked up among those already met
// (hashes and comparisons), summed over every pass: the work a test counts.
extern uint64_t g_RunMouseStateProbes;
// True when a physics world stepped.
bool Run_Motion(bool anyPath);
// Installed by physics: steps the room's world (paths included) in place of the
// motion pass; null until then.
extern bool (*g_RunPhysicsMotion)(CRoom* room, bool anyPath);
void Run_AnimationUpdate(CInstance* instance);
// Outside-room and boundary events.
void Run_OutsideEvents();
