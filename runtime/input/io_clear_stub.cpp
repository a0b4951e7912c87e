// Stub of clearing input state until input lands.
#include "runtime/input/io_clear_stub.h"

void IO_Clear() {}
