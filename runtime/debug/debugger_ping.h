// The debugger ping: while no debugger is logged in, a build that names a
// ping target announces the game to it with a framed UDP datagram "KWS:Ping"
// at most every half second, from Debug_Tick. Nothing in the runtime names a
// target by itself; a debugger logging in ends the pinging. Main thread only.
#pragma once

#include <cstdint>

// Names the address and port to ping (an empty address forgets the target).
void Debug_SetPingTarget(const char* address, int32_t port);
// Makes the UDP socket the ping goes out on (only with a target).
void DebuggerCreateIPSocket();
// Frees that socket; the ping stops.
void DebuggerDestroyIPSocket();
bool Debug_PingEnabled();
// Sends the ping when half a second has passed since the last one.
void Debug_PingIP();
