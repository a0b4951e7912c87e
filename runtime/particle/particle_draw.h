// Drawing particle systems through the graphics device: every enabled
// emitter's live particles, each as a sprite frame, an embedded shape image or
// a built-in shape (six vertices straight into the shared batch), tinted by
// the system and by the caller. Main thread only, inside the frame's drawing.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerParticleElement;
struct Particle;
struct ParticleSystemInstance;

// Draws the system under the current world transform (the identity in global
// space); unknown handles draw nothing.
void ParticleSystem_Draw(int32_t handle, uint32_t colour, float alpha);
// part_system_drawit: the system's matrix on top of the current world
// transform, white and opaque.
void ParticleSystem_DrawIt(int32_t handle);
// One system, white and opaque, when its automatic drawing is on.
void ParticleSystem_DrawIfAuto(int32_t handle);
// Over the systems with automatic drawing, in registry order: the largest
// depth (-1e9 for none), the largest depth below d, and drawing those within
// 0.01 of d.
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetDepthBelow(float d);
void ParticleSystem_DrawAtDepth(float d);
// The layer pass reached a particle element: its system in the system's own
// transform, with the element's blend colour and alpha.
void Particle_DrawElement(CLayer *layer, CLayerParticleElement *element);
// The wiggle phase of a particle: a triangle wave in -1..1 over 16 steps.
float Particle_Wiggle(const Particle &p, int32_t seedTimes);
