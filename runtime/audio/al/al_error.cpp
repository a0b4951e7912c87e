/*
 * Keeps an error code in a process-wide atomic word, which works without a context or its lock,
 * and also in the context when one is given.
 */
#include "runtime/audio/al/al_error.h"

#include <atomic>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"

namespace {
std::atomic<int32_t> g_ALError{0};
}

int32_t qkalSetError(ALCcontext_struct* context, int32_t code) {
  g_ALError.store(code);
  if (!context) return 0;
  int32_t previous = context->lastError;
  context->lastError = code;
  return previous;
}

// Reads and clears in one atomic step, so a code stored by another thread meanwhile is not lost;
// the context's lastError stays as it was.
int32_t qkalGetError() { return g_ALError.exchange(0); }

const char* qkalGetString(int32_t code) {
  switch (code) {
    case al::kNoError: return "No error";
    case al::kInvalidName: return "Invalid name";
    case al::kInvalidEnum: return "Invalid enum";
    case al::kInvalidValue: return "Invalid value";
    case al::kInvalidOperation: return "Invalid operation";
    case al::kOutOfMemory: return "Out of memory";
    default: return "Unknown error";
  }
}
