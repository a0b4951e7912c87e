// Engine-memory blocks and strings of the start-up code (command line, paths,
// parameter copies), served by the memory manager. Every such block is freed
// through EngineMemory_Free.
#pragma once

#include <cstddef>

// Switches the memory manager on for a pass of the restart loop.
void EngineMemory_Init();
// Bytes the memory manager currently has handed out.
long long EngineMemory_BytesInUse();

// Allocation never throws: a failure returns null.
void* EngineMemory_Alloc(size_t size, const char* file, int line, bool clear);
void EngineMemory_Free(void* block);

// Copies a text into engine memory; null stays null.
char* EngineString_Dup(const char* text, const char* file, int line);
// Frees a string and clears the holder, so a freed path is never read again.
void EngineString_Free(char*& text);
// Replaces a held string by a copy of `text` (the old one is freed).
void EngineString_Set(char*& holder, const char* text, const char* file, int line);
