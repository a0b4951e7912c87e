// Sequences across a load: the tables are emptied when a load begins, the
// sequences' named functions are bound once the scripts are known, and
// everything is freed at shutdown (sequences before the curve table, since
// tracks give their curves back to it).
#pragma once

void Sequence_BeginLoad();
// Binds event and moment functions by name; false when the sequences cannot be prepared.
bool Sequence_Prepare();
void Sequence_Shutdown();
