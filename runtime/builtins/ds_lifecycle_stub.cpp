#include "runtime/builtins/ds_lifecycle_stub.h"

#include "runtime/builtins/ds_list_stub.h"

// Stubs: buffers and data structures are not built yet (the stub lists go).
void Buffer_FreeAll() {}
void DS_FreeAll() { DsListStub_FreeAll(); }
