// Networking services of start-up and shutdown.
#pragma once

// Frees socket slots 0 to 1023.
void Network_FreeAllSockets();
