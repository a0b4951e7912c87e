// Run loop entry points that the process entry calls (stubs until the run loop lands).
#pragma once

#include <string>

// The main loop runs while this is set; Run_Start sets it, the run's end clears it.
extern bool g_GameRunning;

// "-sleepmargin": the frame wait's sleep margin in milliseconds.
extern int g_SleepMargin;
// "-profiledump": the report file and the count given after it, for Run_Start.
extern std::string g_ProfileDumpFile;
extern int g_ProfileDumpCount;

void Run_Start();
void Run_Frame();
void Run_End();
// Last step of each restart-loop pass: frees the runner's paths (the game path too).
void Runner_ResetGlobals();
