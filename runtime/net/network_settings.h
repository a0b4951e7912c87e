// Networking settings written by the command line.
#pragma once

// "-networkdebug": the socket layer prints every packet ("RCV : ", "WRI : ").
extern bool g_NetworkDebug;
