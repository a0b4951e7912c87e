// The room's sequence elements and their sequence instances: an element that
// starts gets a playing instance, one that stops loses it; every step advances
// the room's instances; drawing an element refreshes its instance and draws it.
#pragma once

struct CLayer;
struct CLayerSequenceElement;
struct CRoom;

void Room_StartSequenceElement(CLayerSequenceElement* element);
void Room_StopSequenceElement(CLayerSequenceElement* element);
// The step's sequence update: every started sequence element of the room.
void Room_UpdateSequences(CRoom* room);
void Layer_DrawSequence(const CLayer* layer, CLayerSequenceElement* element);
