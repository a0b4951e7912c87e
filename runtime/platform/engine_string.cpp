#include "runtime/platform/engine_string.h"

#include <cstring>

#include "runtime/platform/memory_manager.h"

char* EngineString_Dup(const char* text, const char* file, int line) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MemoryManager::Alloc(n, file, line, false));
  if (copy != nullptr) std::memcpy(copy, text, n);
  return copy;
}

void EngineString_Free(char*& text) {
  MemoryManager::Free(text);
  text = nullptr;
}

void EngineString_Set(char*& holder, const char* text, const char* file, int line) {
  char* copy = EngineString_Dup(text, file, line);
  EngineString_Free(holder);
  holder = copy;
}
