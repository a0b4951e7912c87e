#include "runtime/run/run_lifecycle_stub.h"

// Stub: the run counters are not built yet.
void Run_ResetCounters() {}
