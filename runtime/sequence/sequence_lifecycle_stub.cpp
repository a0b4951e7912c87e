#include "runtime/sequence/sequence_lifecycle_stub.h"

// Stubs: sequences are not built yet.
bool Sequence_Prepare() { return true; }
void Sequence_Shutdown() {}
