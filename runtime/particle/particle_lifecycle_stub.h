// Particle and time-source services of start-up and shutdown. Stub until
// particles and time sources land.
#pragma once

void Particle_InitSystems();
void Particle_CreateTextures();
void Particle_Shutdown();
