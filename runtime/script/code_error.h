// Raising script runtime errors.
#pragma once

// Raises a runtime error with a printf-style message (at most 1024 bytes).
void Code_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
