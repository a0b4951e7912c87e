// The frame's scratch arena: a bump allocator under "NurseryMutex" whose memory
// lives until the start of the next frame. It settles at the largest size one
// frame needed.
#pragma once

#include <cstddef>

// Memory valid until the next GC_NurseryReset (16-byte aligned).
void* GC_NurseryAlloc(size_t bytes);
// Gives the memory back when it is the most recent allocation; otherwise nothing.
void GC_NurseryRelease(void* pointer);
// Start of every frame: extra blocks freed, the main block sized to the current size.
void GC_NurseryReset();
// Current block size and bytes left (tests, reports).
size_t GC_NurseryCurrentSize();
size_t GC_NurseryRemaining();
