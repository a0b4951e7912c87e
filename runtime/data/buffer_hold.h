// Buffer blocks read outside the buffer's own calls. The audio library plays
// buffer sounds and queued buffers straight from a buffer's memory on its mixer
// thread, so a buffer that replaces its block (a resize, a grow buffer's growth)
// or is deleted by the engine (an event's buffer) while that plays must not free
// the block under it. A holder takes the block as it is now; a held block its
// buffer gives up stays allocated until the last holder lets go. Any thread.
#pragma once

#include <cstdint>

class IBuffer;

// The block the buffer owns now, held once more; null when it owns none (a
// view of memory its creator frees).
uint8_t* Buffer_HoldBlock(const IBuffer* buffer);
// Ends one hold (null does nothing); a block its buffer gave up is freed with
// the last hold.
void Buffer_ReleaseBlock(uint8_t* block);
// How a buffer gives up a block it owns: freed now, or by its last holder.
void Buffer_FreeBlock(uint8_t* block);
// Blocks held at the moment, and how many of them their buffers gave up.
int32_t Buffer_HeldBlockCount();
int32_t Buffer_GivenUpBlockCount();
