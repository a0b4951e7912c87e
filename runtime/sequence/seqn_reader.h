// Reading the SEQN chunk: every sequence with its settings, message and moment
// keyframes, track tree (tags, owned curves, keyframes) and event-function
// names. The chunk is untrusted: counts, offsets and texts are checked against
// it, a damaged sequence is left out (its slot stays empty) and reported, and
// the load goes on with the rest.
#pragma once

#include <cstddef>
#include <cstdint>

class CSequence;

bool SEQN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// One sequence record at a file offset of the block (a sprite's own sequence),
// read with the same checks, bounded by the block; null when damaged.
CSequence* SEQN_ReadRecordAt(const uint8_t* block, size_t blockSize, uint32_t offset);
