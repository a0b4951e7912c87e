#include "runtime/builtins/ds_lifecycle_stub.h"

// Stubs: buffers and data structures are not built yet.
void Buffer_FreeAll() {}
void DS_FreeAll() {}
