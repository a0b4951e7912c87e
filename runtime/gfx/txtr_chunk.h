// The texture-page chunk: one device texture per page, and the page numbers of
// the texture-page items (kept from the item chunk) turned into texture ids.
#pragma once

#include <cstddef>
#include <cstdint>

bool TXTR_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
