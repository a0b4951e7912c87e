// The UILR chunk of the game data: every top-level layer record becomes a UI
// layer in the registry. The chunk is untrusted: counts, offsets, strings and
// the shape of the tree are checked, and a damaged record is reported on the
// console and skipped, never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// chunk and length: the body after the chunk header; block: the whole game data
// (offsets count from its first byte). Always true: damage is skipped, not fatal.
bool UILR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Reads the kept chunk again (game restart, after the old layers are gone).
void UILR_Reload();
// Forgets the kept chunk (the game data is going away).
void UILR_Forget();

// The kept chunk and game data; false before any UILR chunk was read.
bool UILR_KeptChunk(const uint8_t** chunk, uint32_t* length, const uint8_t** block, size_t* blockSize);

// The debugger's listing of UI-layer instance creation code, appended to packet
// (little-endian): u32 count, then per instance record (chunk order, panels
// depth first) with an object and creation code: u32 code index, u64 address of
// its bytecode (0: none), the instance's name as a debugger string (u32 size with
// the NUL, the bytes, NUL; "<null>" when none) and u32 object index. The names are
// instanceName(first + k) for the k-th entry (first: the room instances listed
// before); a null function or answer gives "<null>". Without a chunk: a single 0.
using UilrInstanceName = const char* (*)(int32_t position);
void UILR_WriteDebugCodeInfo(std::vector<uint8_t>* packet, int32_t first, UilrInstanceName instanceName);
