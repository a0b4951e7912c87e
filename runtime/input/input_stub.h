// Input recording and playback settings written by the command line. Stub until
// recording lands: the flags are kept, nothing records or plays back.
#pragma once

#include <string>

// "-record" / "-playback": the mode flags and the one file name they share.
extern bool g_IO_Record;
extern bool g_IO_Playback;
extern std::string g_IO_RecordFileName;
// "-nodirectinput": accepted, nothing reads it.
extern bool g_IO_NoDirectInput;
