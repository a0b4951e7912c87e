/*
 * Copies texts into memory-manager blocks of length + 1 bytes, and frees or replaces them through
 * the caller's own pointer.
 */
#include "runtime/platform/engine_string.h"

#include <cstring>

#include "runtime/platform/memory_manager.h"

char* EngineString_Dup(const char* text, const char* file, int line) {
  if (text == nullptr) return nullptr;
  return EngineString_DupRange(text, std::strlen(text), file, line);
}

char* EngineString_DupRange(const char* text, size_t length, const char* file, int line) {
  char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, file, line, false));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void EngineString_Free(char*& text) {
  MemoryManager::Free(text);
  text = nullptr;
}

void EngineString_Set(char*& holder, const char* text, const char* file, int line) {
  // Copying before freeing lets text point into the string held now; a null text or a failed copy
  // leaves the holder null.
  char* copy = EngineString_Dup(text, file, line);
  EngineString_Free(holder);
  holder = copy;
}
