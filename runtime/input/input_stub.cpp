#include "runtime/input/input_stub.h"

// Stub until recording lands: the command line's choices are only kept.
bool g_IO_Record = false;
bool g_IO_Playback = false;
std::string g_IO_RecordFileName;
bool g_IO_NoDirectInput = false;
