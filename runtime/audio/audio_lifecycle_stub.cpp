#include "runtime/audio/audio_lifecycle_stub.h"

// Stubs: the audio system is not built yet.
void Audio_Init() {}
void Audio_PostSystemStatus() {}
