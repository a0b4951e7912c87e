// Sequences at start-up and shutdown. Stub until sequences land.
#pragma once

// False when the sequences cannot be prepared.
bool Sequence_Prepare();
void Sequence_Shutdown();
