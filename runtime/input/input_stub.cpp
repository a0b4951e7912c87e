#include "runtime/input/input_stub.h"

bool g_IO_Record = false;
bool g_IO_Playback = false;
std::string g_IO_RecordFileName;
bool g_IO_NoDirectInput = false;

// Stubs until input lands: no devices, no recording file.
void IO_Init() {}
void IO_End() {}
