#include "runtime/net/network_lifecycle_stub.h"

// Stubs: networking is not built yet.
void Network_FreeAllSockets() {}
void Wallpaper_StartNetwork() {}
