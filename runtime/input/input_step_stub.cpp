#include "runtime/input/input_step_stub.h"

IOStepState g_IOStep;

// Stub: the pump does not feed these arrays yet.
void IO_StepInput() {}

void IOStep_Reset() { g_IOStep = IOStepState{}; }
