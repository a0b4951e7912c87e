#include "runtime/script/breakpoints_stub.h"

// Stub: there is no interpreter yet, so no breakpoints.
void Breakpoints_Clear() {}
