// The layer's error word. A failing call writes its code into the current
// context and into one process-wide word; reading the word clears it.
#pragma once

#include <cstdint>

struct ALCcontext_struct;

// Stores the code in the context (when given) and in the process-wide word;
// returns the context's previous code.
int32_t qkalSetError(ALCcontext_struct* context, int32_t code);
// The process-wide code, reset to 0.
int32_t qkalGetError();
// The text of an error code.
const char* qkalGetString(int32_t code);
