#include "runtime/net/network_stub.h"

// Stub until networking lands: the flag is kept for the socket layer.
bool g_NetworkDebug = false;
