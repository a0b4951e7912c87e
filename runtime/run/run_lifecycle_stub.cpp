#include "runtime/run/run_lifecycle_stub.h"

// Stubs: the high-score table is not built yet.
void HighScore_ResetNames() {}
void Run_ResetCounters() {}
void HighScore_Save() {}
