// Game-data chunk readers of effects.
// Stubs until those areas land: each reader notes on the trace console that its
// chunk was read past, and the load steps do nothing. The texture chunks' readers
// are real (texture_chunks.h, texture_groups.h).
#pragma once

#include <cstdint>

#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"

bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
