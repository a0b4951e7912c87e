// The audio library's log lines reach the engine on the main thread only: a
// script warning reads the main thread's call stack and, when warnings are
// errors, ends the game, and the console may be a debugger's hook. Lines logged
// on the library's own threads (device, PulseAudio, decoders, the group loader)
// wait in a queue the main thread empties at the audio tick.
#pragma once

// Levels 2 and 3 become script warnings, the rest console text; the text is
// passed on as data, never as a format. Safe from any thread.
void AudioHost_Log(int level, const char* text);
// Main thread: hands the queued lines on, in the order they were logged.
void AudioHost_FlushLog();
