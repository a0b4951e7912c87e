// The two descriptions of the game a debugger asks for once: the game-data
// packet (command 2: code units, objects with their events, scripts, builtin
// and variable names, rooms with their creation code, UI-layer instances and
// time lines, each section after its tag) and the debug-information packet
// (command 21: the debug side file unchanged).
#pragma once

class DbgSocket;

void Debug_SendGameData(DbgSocket* client);
void Debug_SendQkDebug(DbgSocket* client);
