// The debugger link as error reports, the run loop and the texture builtins use
// it (built in runtime/debug; without a started link no client is ever connected).
#pragma once

bool Debug_IsConnected();
// Hands an error text to the connected debugger and serves it until it resumes.
void Debug_RunModalLoop(const char* text);
// Queues a text message of a kind as a timeline event for the debugger.
void Debug_PostText(int kind, const char* text);
// The timeline kind of an event text the run loop posts: the game's course
// ("Room switch from ...", "Save game", "Load game", "Game restarted") is kind
// 2, anything else a message (kind 1).
int Debug_EventKindOf(const char* text);
