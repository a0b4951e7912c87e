/*
 * Keeps the current compiled call stack reachable through one replaceable head pointer and turns
 * its linked frames into report text.
 */
#include "runtime/script/call_stack.h"

#include <cstdio>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"

namespace {
CompiledFrame* g_OwnHead = nullptr;
}

CompiledFrame** g_CompiledStackHead = &g_OwnHead;

// Null switches back to the runtime's own head, so CallStack_Top still has a pointer to
// dereference.
void CallStack_SetHead(CompiledFrame** head) { g_CompiledStackHead = head != nullptr ? head : &g_OwnHead; }

char** CallStack_GetEntries(int32_t* count) {
  int32_t n = 0;
  for (CompiledFrame* f = CallStack_Top(); f != nullptr; f = f->previous) ++n;
  *count = 0;
  if (n == 0) return nullptr;
  auto** entries = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(n), __FILE__, __LINE__, true));
  if (entries == nullptr) return nullptr;
  int32_t i = 0;
  for (CompiledFrame* f = CallStack_Top(); f != nullptr && i < n; f = f->previous, ++i) {
    const char* name = f->name != nullptr ? f->name : "";
    if (f->line < 0) {
      entries[i] = Memory_StrDup(name);
    } else {
      // A name too long for the buffer is cut to 1023 characters in total, which can lose the line
      // number; the branch above copies names whole.
      char text[1024];
      std::snprintf(text, sizeof text, "%s (line %d)", name, f->line);
      entries[i] = Memory_StrDup(text);
    }
  }
  *count = n;
  return entries;
}

const char* VM_GetCallstackText() { return ""; }
