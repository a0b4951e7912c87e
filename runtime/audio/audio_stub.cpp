#include "runtime/audio/audio_stub.h"

bool g_NoAudio = false;

// Stub until the audio front end lands: no audio library is running.
void Audio_Quit() {}
