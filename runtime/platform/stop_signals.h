// SIGINT and SIGTERM as a request to end the game. The handler only records the
// signal; the main loop then ends the game the way a closed window does, so the
// shutdown runs (the temporary directory is removed, saves are closed). A second
// signal while the first is being handled ends the process at once.
#pragma once

// Installs the handlers for SIGINT and SIGTERM (once per process; again is harmless).
void Platform_InstallStopSignals();

// The signal that asked the process to stop (SIGINT or SIGTERM), or 0. It stays
// set for the rest of the process.
int Platform_StopSignal();

// The signal the first time it is asked for after one arrived, 0 otherwise: the
// caller that takes it reports the stop once.
int Platform_TakeStopSignal();
