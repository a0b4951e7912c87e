/*
 * Releases the script sockets by handing over to the socket table.
 */
#include "runtime/net/network_lifecycle.h"

#include "runtime/net/socket_table.h"

void Network_FreeAllSockets() { Network_Shutdown(); }
