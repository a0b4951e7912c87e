#include "runtime/audio/audio_tick_stub.h"

// Stubs: there is no mixer to feed yet.
void Audio_Tick() {}
void Audio_SubTick() {}
