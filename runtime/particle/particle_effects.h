// The legacy effects (effect_create_*): ready-made particle effects on internal
// particle types and systems of their own.
#pragma once

#include <cstdint>

// Makes the below and above systems when they do not exist, and the internal
// types when they are not made yet.
void ParticleEffect_EnsureSystems();
// One effect of a kind (0 explosion .. 11 snow; others make nothing) and size
// (0 small, 2 large, anything else medium) into the system.
void ParticleEffect_Create(int32_t system, int32_t kind, int32_t size, int32_t colour, float x, float y);
// Removes the particles of the below and above systems (effect_clear, room start).
void ParticleEffect_ClearAll();
int32_t ParticleEffect_BelowSystem();
int32_t ParticleEffect_AboveSystem();
// The types are made again on next use (every particle type was destroyed).
void ParticleEffect_ForgetTypes();
// A system is going: the below or above handle that named it, and the effect
// handle of a running-room layer that named it, name none from now on, so a
// later system given the same handle is never taken for an effect system.
void ParticleEffect_ForgetSystem(int32_t handle);
