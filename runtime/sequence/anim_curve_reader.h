// Reading animation curves from the game data: the ACRV chunk (the curve table)
// and the curve records embedded in sequence tracks and keys.
#pragma once

#include <cstddef>
#include <cstdint>

class CAnimCurve;
struct ChunkCursor;

// Reads the ACRV chunk into the curve table; a damaged chunk is reported, the
// curves read whole are kept, and the load goes on.
bool ACRV_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// A curve record at the cursor (one skipped word, a channel count, the channels);
// listed in the curve table when `registered`. Null when the record is damaged.
CAnimCurve* AnimCurve_ReadEmbedded(ChunkCursor& cursor, bool registered);
// The channel count and channels of a curve record into `curve`; false when damaged.
bool AnimCurve_ReadChannels(ChunkCursor& cursor, CAnimCurve* curve);
