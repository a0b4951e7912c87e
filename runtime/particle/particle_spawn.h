// Making particles: how many one emission gives, where in the emitter's region
// each is born, and its start values from its type. Every draw comes from the
// engine's one random generator in a fixed order, so a seed gives the same
// particles. An emitter holds at most kMaxParticlesPerEmitter live particles:
// emissions beyond it are dropped, so no script can ask for an unbounded
// allocation.
#pragma once

#include <cstdint>

struct Particle;
struct ParticleEmitter;
struct ParticleSystemInstance;

constexpr int32_t kMaxParticlesPerEmitter = 1 << 20;

// A value in lo..hi: 0 linear, 1 gaussian, 2 inverse gaussian (crowding at the
// ends).
float Particle_RandomDistributed(int32_t distribution, float lo, float hi);
// False (nothing made) when the type does not exist.
bool Particle_Initialise(const ParticleSystemInstance *system, int32_t type, Particle *particle, float x, float y);
// The colour from the particle's mode and parameters, at birth or over its
// life.
void Particle_ComputeColour(Particle *particle);
// Appends one particle at (x, y) to the emitter; false when none was made
// (no such type, or the emitter is full).
bool ParticleEmitter_AddAt(const ParticleSystemInstance *system, ParticleEmitter *emitter, int32_t type, float x,
                           float y);
void ParticleEmitter_Spawn(const ParticleSystemInstance *system, ParticleEmitter *emitter, int32_t shape,
                           int32_t distribution, int32_t type, float x, float y, float w, float h, float number);
// When the emitter is in use and enabled: an emission over its region.
void ParticleEmitter_Burst(int32_t handle, int32_t id, int32_t type, float number);
// number particles at exactly (x, y) in the first enabled emitter (made when
// there is none); the messages say what is missing.
void ParticleSystem_CreateParticles(int32_t handle, float x, float y, int32_t type, int32_t number);
void ParticleSystem_CreateParticlesColour(int32_t handle, float x, float y, int32_t type, int32_t colour,
                                          int32_t number);
