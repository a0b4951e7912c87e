// The effects' pool of temporary surfaces: filters draw through surfaces of the
// target's size, taken here and given back after the draw. Entries are kept by
// exact size and reused across frames; one not used for two effect steps after
// its release is freed by the third.
#pragma once

#include <cstdint>

// A free pooled surface of exactly w x h whose surface still exists, or a new
// one (format 6); its id (-1 when it could not be made).
int32_t EffectSurfaces_Acquire(int32_t width, int32_t height);
// Marks the surface free at the current effect frame; a surface not in use is
// reported on the console and nothing changes.
void EffectSurfaces_Release(int32_t surface);
// Frees the entries neither in use nor released within the last two frames,
// and those whose surface is gone.
void EffectSurfaces_Trim();
// The effect frame counter (one per effect step) and its step.
int32_t EffectSurfaces_Frame();
void EffectSurfaces_AdvanceFrame();
// Frees every pooled surface (game end).
void EffectSurfaces_Clear();
int32_t EffectSurfaces_Count();
