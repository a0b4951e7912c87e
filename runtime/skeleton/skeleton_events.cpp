/*
 * Carries key events from the animation state to a script event. The listener lets a key through
 * while a target is set and suppression is off, fills a record from the key and the skeleton data,
 * and passes it to the current handler. The default handler wraps the record in a ds_map and
 * performs the event on the target. Target, suppression flag, handler and map index are shared
 * state, so the target must be set before a pose update starts.
 */
#include "runtime/skeleton/skeleton_events.h"

#include "runtime/data/ds_event_maps.h"
#include "runtime/platform/async_requests.h"
#include "runtime/run/event.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/value/object_event.h"

namespace {

constexpr int32_t kAnimationEvent = 59;

CInstance* g_target = nullptr;
bool g_suppressed = false;
int32_t g_dataMap = -1;

void DeliverToInstance(CInstance* target, const SkeletonKeyEvent& e) {
  const char* const number = nullptr;  // a triple holds a text or a number
  g_dataMap = CreateDsMap(5, "name", 0.0, e.name.c_str(), "track", double(e.track), number, "integer",
                          double(e.intValue), number, "float", double(e.floatValue), number, "string", 0.0,
                          e.stringValue.c_str());
  // Scripts read the map through event_data while the event runs.
  g_EventDataMap = g_dataMap;
  Instance_PerformEvent(target, target, EVENT_OTHER, kAnimationEvent);
  if (g_dataMap >= 0) DestroyDsMap(g_dataMap, true);  // takes the data-structure mutex
  g_dataMap = -1;
  g_EventDataMap = -1;
}

// Stays non-null, because a null passed to the setter selects the default again; the listener
// therefore calls it unchecked.
SkeletonEventHandler g_handler = DeliverToInstance;

}  // namespace

CInstance* Skeleton_GetEventTarget() { return g_target; }
void Skeleton_SetEventTarget(CInstance* target) { g_target = target; }
void Skeleton_SetEventHandler(SkeletonEventHandler handler) { g_handler = handler != nullptr ? handler : DeliverToInstance; }
void SkeletonEvents_Suppress(bool suppress) { g_suppressed = suppress; }
int32_t SkeletonEvents_DataMap() { return g_dataMap; }

void SkeletonEvents_Listener(skel::AnimationState* state, skel::StateEvent type, skel::TrackEntry* entry,
                             const skel::Event* event) {
  if (type != skel::StateEvent::kEvent || event == nullptr || g_target == nullptr || g_suppressed) return;
  const skel::SkeletonData* data = state->data != nullptr ? state->data->data : nullptr;
  // The key holds an index into the skeleton data's event list, so it is range-checked before the
  // name is read.
  if (data == nullptr || event->data < 0 || static_cast<size_t>(event->data) >= data->events.size()) return;
  const skel::EventData& d = data->events[static_cast<size_t>(event->data)];
  SkeletonKeyEvent e;
  e.name = d.name;
  e.track = entry != nullptr ? entry->trackIndex : 0;
  e.intValue = event->intValue;
  e.floatValue = event->floatValue;
  // A key without its own string falls back to the one in the event's data.
  e.stringValue = event->hasString ? event->stringValue : d.stringValue;
  g_handler(g_target, e);
}
