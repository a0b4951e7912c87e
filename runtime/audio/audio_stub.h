// Audio front-end entry points used by start-up and shutdown (stubs until audio lands).
#pragma once

// "-noaudio": every audio front-end operation returns at once.
extern bool g_NoAudio;

void Audio_Quit();
