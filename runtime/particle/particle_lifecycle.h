// Particle services of start-up and shutdown: the tables emptied, the run
// loop's and the room's hooks installed, the shape textures made and freed.
#pragma once

void Particle_Init();
void Particle_CreateTextures();
void Particle_Shutdown();
