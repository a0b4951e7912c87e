// The two descriptions of the game a debugger asks for once: the game-data
// packet (command 2: code units, objects with their events, scripts, builtin
// and variable names, rooms with their creation code, UI-layer instances and
// time lines, each section after its tag) and the debug-information packet
// (command 21: the debug side file unchanged).
#pragma once

#include <cstdint>

class DbgSocket;
class DebugOut;

void Debug_SendGameData(DbgSocket* client);
void Debug_SendQkDebug(DbgSocket* client);

// The game-data packet's sections, each after its tag, in the packet's order.
void Debug_WriteCodeUnits(DebugOut& out);
void Debug_WriteObjects(DebugOut& out);
void Debug_WriteScripts(DebugOut& out);
void Debug_WriteFunctionNames(DebugOut& out);
// The rooms and their instance creation code; answers how many of the side
// file's instance-code names it used.
int32_t Debug_WriteRooms(DebugOut& out);
// The UI layers' instance creation code, its names going on after the rooms'.
void Debug_WriteUILayerCode(DebugOut& out, int32_t namesUsed);
void Debug_WriteTimelines(DebugOut& out);
