// CRC-32 (reflected, polynomial 0xEDB88320) used for buffer checksums and for
// hashing the keys of the data-structure maps.
//
// The register is returned WITHOUT the customary final inversion: stored maps and
// peers compare these values, so the result is the bitwise complement of the
// usual CRC-32 (zlib, PNG, Ethernet).
#pragma once

#include <cstdint>

// Marks the lookup table as built; later calls do nothing. The table is computed
// at compile time, so hashing before this call still gives correct results.
void CRC32_InitTable();
bool CRC32_TableBuilt();

// CRC of `length` bytes; 0xFFFFFFFF for a length of 0 or less or a null pointer.
uint32_t CRC32_Buffer(const void* bytes, int64_t length);

// Continues a register over more bytes (CRC32_Buffer starts from 0xFFFFFFFF).
uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t length);

// CRC of the bytes of a NUL-terminated string (the NUL excluded); 0xFFFFFFFF for null.
uint32_t CRC32_HashString(const char* text);
