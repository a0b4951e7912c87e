/*
 * Holds the packet-printing flag, which is off until something sets it.
 */
#include "runtime/net/network_settings.h"

bool g_NetworkDebug = false;
