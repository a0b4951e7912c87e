// The virtual keys' block of a saved game, through a buffer's typed writes and
// reads at its position (little-endian): s32 854, s32 the slot count (128), then
// every slot: s16 flags, s16 index, and s32 x1, y1, x2, y2, width, height, the
// two reserved fields, key and button.
#pragma once

class IBuffer;

// Writes every slot, in use or not. False when a field did not fit.
bool VirtualKey_Save(IBuffer* buffer);
// Replaces every slot from the block (slots past the table's are read past, the
// table's slots past the block's count are freed). False, with the table left as
// it was, when the first value is not 854 or the block is cut short.
bool VirtualKey_Load(IBuffer* buffer);
