// What the debugger's update answer carries between two answers: timeline
// events (at most 4096; later ones dropped with the overflow mark), the real
// frame rate of every unpaused tick (at most 128), and console output captured
// while a debugger is logged in (at most 32,766 characters; a text that does
// not fit is dropped whole). Main thread, or the link's own thread while a
// modal dialog blocks it; console text from any thread.
#pragma once

#include <cstdint>
#include <string>

// Event kinds: dialogs, messages and debug events; the game's course (rooms,
// saves, restarts); graphics resources.
enum DebugEventKind : int32_t { kDebugEventMessage = 1, kDebugEventGame = 2, kDebugEventGraphics = 4 };

int32_t Debug_EventCount();
int32_t Debug_EventKind(int32_t index);
const char* Debug_EventText(int32_t index);
bool Debug_EventsOverflowed();
// The update answer sent them: empties the list and clears the mark.
void Debug_ClearEvents();

// Takes a sample of the real frame rate (Debug_Tick, unpaused).
void Debug_SampleFrameRate();
int32_t Debug_FrameRateSamples(float* out, int32_t capacity);
void Debug_ClearFrameRateSamples();

// The console text is kept under a lock: any thread may print.
void Debug_AppendConsoleText(const char* text);
std::string Debug_ConsoleText();
void Debug_ClearConsoleText();
// The text captured so far, which the answer then empties.
std::string Debug_TakeConsoleText();
// Captures console output from now on while a debugger is connected.
void Debug_HookConsole();

// Forgets everything held (the link stops).
void Debug_ResetFeed();
