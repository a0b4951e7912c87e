// The audio front end: the one road from the engine to the audio library. Every
// engine-side audio operation is a wrapper that refuses to run unless the library
// is running (silently under "-noaudio"), calls the library, reports a failed
// result as a warning (or a runtime error when audio errors throw) and answers a
// plain value, or a fixed default when the library could not be asked.
#pragma once

#include <cstdint>

#include "runtime/audio/host/qkal_result.h"

// "-noaudio": every audio front-end operation returns at once, printing nothing.
extern bool g_NoAudio;

enum class AudioState : uint32_t { NotStarted = 0, Running = 1, ShutDown = 2 };
AudioState Audio_GetState();

// Starts the library (host tables, QkAL_Init) unless audio is off; the state is
// Running afterwards whatever the steps answered.
void Audio_Init();
// Stops a running library; does nothing when it never ran or already stopped.
void Audio_Quit();
// Between two games of one process: the sounds and groups of the game that ended
// leave the library, so the next game's records number from 0 again.
void Audio_ResetBetweenGames();

// The guard every wrapper applies first: true when the library may be called.
// Prints "Warning: Prevented call into an uninitialised qkal from <name>" when
// audio is on but the library is not running.
bool Audio_Guard(const char* wrapperName);
// Prints or raises what a library result means and answers it unchanged.
QkALResult Audio_ReportResult(QkALResult code);
// A front-end error: a runtime error when audio errors throw, else "Error: ..."
// as a script warning.
void Audio_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

void Audio_SetThrowOnError(bool on);
bool Audio_GetThrowOnError();
// The audio system kind scripts see (audio_system).
int32_t Audio_GetSystem();
