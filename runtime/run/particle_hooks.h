// What the room and the run loop ask of particle systems, installed by the
// particle area (which stands above this one): starting and drawing a room's
// particle layer elements, the room-change passes and the deferred depth moves.
// A null hook does nothing.
#pragma once

struct CLayer;
struct CLayerParticleElement;

struct RunParticleHooks {
  // A particle element being started in the current room (room start, or added
  // with start set).
  void (*startElement)(CLayer* layer, CLayerParticleElement* element) = nullptr;
  // The layer pass reached a visible particle element.
  void (*drawElement)(CLayer* layer, CLayerParticleElement* element) = nullptr;
  // Before the new room's elements are started.
  void (*roomStart)() = nullptr;
  // After the old room's end events and deferred removals.
  void (*roomEnd)() = nullptr;
  // After each event pass (Run_ProcessDeferred).
  void (*processDeferred)() = nullptr;
};
extern RunParticleHooks g_RunParticleHooks;
