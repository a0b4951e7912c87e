// Engine-memory strings of the start-up code (command line, paths, parameter
// copies), served by the memory manager and freed with MemoryManager::Free.
#pragma once

#include <cstddef>

// Copies a text into engine memory; null stays null (and so does a failed copy).
// This is the engine's one string duplicate: every area copies texts through it.
char* EngineString_Dup(const char* text, const char* file, int line);
// Copies `length` bytes of a text and terminates the copy; null when it cannot.
char* EngineString_DupRange(const char* text, size_t length, const char* file, int line);
// Frees a string and clears the holder, so a freed path is never read again.
void EngineString_Free(char*& text);
// Replaces a held string by a copy of `text` (the old one is freed).
void EngineString_Set(char*& holder, const char* text, const char* file, int line);
