// Particle systems on room layers: each system is shown by a particle element
// of the current room; systems move between layers and depths, and at a room
// change the room's own systems go with it while the others leave their layer
// and join a layer of the same name (or their depth) in the next room.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerParticleElement;
struct ParticleSystemInstance;

// A new registry record (handle -1: the lowest free handle; else that handle)
// reset to the defaults, with no element. Returns the handle, or -1.
int32_t ParticleSystem_AddRecord(int32_t handle);
// A new system on the layer (-1: a run-time layer of depth 0); -1 when the
// layer is not in the target room or the element could not be placed.
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, int32_t handle);
int32_t ParticleSystem_GetLayer(int32_t handle);
void ParticleSystem_SetLayer(int32_t handle, int32_t layerId);
// Sets the depth now; the element moves after the event pass, once.
void ParticleSystem_SetDepth(int32_t handle, float depth);
void ParticleSystem_ApplyDepth(int32_t handle);
void ParticleSystem_ApplyPendingDepths();
int32_t ParticleSystem_PendingDepthCount();
// part_system_clear: the reset, then the system on a layer of depth 0.
void ParticleSystem_ClearReplacingElement(int32_t handle);
// Takes the system's element out of the current room (an emptied run-time
// layer goes with it); the system is left without one.
void ParticleSystem_RemoveElement(ParticleSystemInstance *p);
void Particle_RoomEnd();
void Particle_RoomStart();
// The remembered layer names freed (shutdown).
void Particle_ForgetLayerNames();
// A room's particle element being started: an instance of its asset.
void Particle_StartElement(CLayer *layer, CLayerParticleElement *element);
