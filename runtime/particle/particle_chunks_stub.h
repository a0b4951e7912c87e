// Particle chunk readers. Stubs until particles land: the chunks are read past.
#pragma once

#include <cstdint>

bool PSYS_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block);
bool PSEM_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block);
// Binds the built-in particle shapes after the embedded images are read.
void ParticleShapes_Bind();
