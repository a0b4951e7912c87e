// The debugger link as error reports use it. Stub until the debugger server lands:
// no client is ever connected.
#pragma once

bool Debug_IsConnected();
// Hands an error text to the connected debugger and serves it until it resumes.
void Debug_RunModalLoop(const char* text);
// Queues a text message of a kind for the debugger (dropped: no client).
void Debug_PostText(int kind, const char* text);
