/*
 * Connects the particle code to the run loop and the rooms through function hooks, and disconnects
 * it at shutdown. Start and shutdown both empty the types, systems, assets and remembered layer
 * names, so a second start also begins from empty tables.
 */
#include "runtime/particle/particle_lifecycle.h"

#include "runtime/gfx/gl_device.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_effects.h"
#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/run/particle_hooks.h"
#include "runtime/run/step.h"

void Particle_Init() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  ParticleAssets_Reset();
  Particle_ForgetLayerNames();
  g_RunParticleUpdateHook = ParticleSystem_UpdateAll;
  g_RunParticleHooks.startElement = Particle_StartElement;
  g_RunParticleHooks.drawElement = Particle_DrawElement;
  g_RunParticleHooks.roomStart = [] {
    ParticleEffect_ClearAll();  // effects never carry over into the next room
    Particle_RoomStart();
  };
  g_RunParticleHooks.roomEnd = Particle_RoomEnd;
  g_RunParticleHooks.processDeferred = ParticleSystem_ApplyPendingDepths;
}

void Particle_CreateTextures() {
  // Without graphics nothing is loaded or marked as tried, so ParticleShape_EnsureTexture can
  // still load a shape on demand.
  if (Graphics::IsInitialised()) ParticleShapes_Init();
}

void Particle_Shutdown() {
  // The hooks go first, so the run loop cannot reach tables that are being emptied.
  g_RunParticleUpdateHook = nullptr;
  g_RunParticleHooks = RunParticleHooks{};
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  ParticleAssets_Reset();
  Particle_ForgetLayerNames();
  ParticleShapes_Free();
}
