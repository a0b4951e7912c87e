// The room's sequence elements and their sequence instances: an element that
// starts gets a playing instance, one that stops loses it; every step advances
// the room's instances; drawing an element refreshes its instance and draws it.
#pragma once

#include <cstdint>
#include <vector>

struct CLayer;
struct CLayerSequenceElement;
struct CRoom;

// The room record's sequence list: a run-time layer "Sequence" at depth 0 with
// one element (not started) per listed sequence that exists.
void Room_AddSequences(CRoom* room, const std::vector<int32_t>& sequences);
// False (with a warning) when no sequence instance can be made.
bool Room_StartSequenceElement(CRoom* room, CLayerSequenceElement* element);
void Room_StopSequenceElement(CLayerSequenceElement* element);
// Runs the handler bound to one of the element's sequence events on its instance.
void Room_SequenceElementEvent(const CLayerSequenceElement* element, int32_t event);
// The step's sequence update: every started sequence element of the room, then
// the messages and moments the heads crossed.
void Room_UpdateSequences(CRoom* room);
// The sprite messages queued during the step ("sprite event"), after the Step events.
void Room_BroadcastSpriteMessages(CRoom* room);
// The sequences' handlers of a step kind (0 step, 1 begin step, 2 end step),
// run just before the instances' events of that kind.
void Room_SequenceStepHandlers(CRoom* room, int32_t stepKind);
// The sequences' asynchronous-system handlers, run before the instances' System events.
void Room_SequenceAsyncSystemHandlers(CRoom* room);
void Layer_DrawSequence(const CLayer* layer, CLayerSequenceElement* element);
