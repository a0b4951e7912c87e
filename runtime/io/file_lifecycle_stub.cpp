#include "runtime/io/file_lifecycle_stub.h"

// Stub: the file builtins are not built yet.
void File_CloseAll() {}
