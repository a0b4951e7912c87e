// One step of a particle system: its transform, then per emitter the life pass
// (ageing, deaths, death and step particles), motion (speed, direction,
// gravity, wiggle), appearance (size, colour, alpha, frame) and the delay and
// interval clocks that fire emissions.
#pragma once

#include <cstdint>

// stepSeconds: the step's delta time in seconds, for seconds clocks.
void ParticleSystem_Update(int32_t handle, float stepSeconds);
// Every system with automatic update, in registry order (the run loop's step).
void ParticleSystem_UpdateAll(float stepSeconds);
void ParticleEmitter_UpdateLife(int32_t handle, int32_t id);
void ParticleEmitter_UpdateMotion(int32_t handle, int32_t id);
void ParticleEmitter_UpdateAppearance(int32_t handle, int32_t id);
// The longest chain of particles one life pass may append to an emitter before
// it stops emitting step and death particles (types that emit each other in a
// cycle would otherwise never let the pass end).
constexpr int32_t kMaxParticlesAddedPerPass = 1 << 16;
