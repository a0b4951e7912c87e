// Input settings written by the command line and the input start/end steps
// (stubs until input lands).
#pragma once

#include <string>

// "-record" / "-playback": the mode flags and the one file name they share.
extern bool g_IO_Record;
extern bool g_IO_Playback;
extern std::string g_IO_RecordFileName;
// "-nodirectinput": accepted, nothing reads it.
extern bool g_IO_NoDirectInput;

void IO_Init();
void IO_End();
