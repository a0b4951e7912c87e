// Engine-memory strings of the start-up code (command line, paths, parameter
// copies), served by the memory manager and freed with MemoryManager::Free.
#pragma once

#include <cstddef>

// Copies a text into engine memory; null stays null.
char* EngineString_Dup(const char* text, const char* file, int line);
// Frees a string and clears the holder, so a freed path is never read again.
void EngineString_Free(char*& text);
// Replaces a held string by a copy of `text` (the old one is freed).
void EngineString_Set(char*& holder, const char* text, const char* file, int line);
