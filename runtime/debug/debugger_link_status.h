// The debugger link as error reports and the texture builtins use it (built in
// debugger_link.cpp; without a started link no client is ever connected).
#pragma once

bool Debug_IsConnected();
// Hands an error text to the connected debugger and serves it until it resumes.
void Debug_RunModalLoop(const char* text);
// Queues a text message of a kind as a timeline event for the debugger.
void Debug_PostText(int kind, const char* text);
