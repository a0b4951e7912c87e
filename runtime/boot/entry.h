// Process entry of the runner: the restart loop and the main loop.
#pragma once

// The restart loop runs another pass while this is set.
extern bool g_RunnerRestart;
// True during the first pass only.
extern bool g_FirstPass;
// True while the splash frames are drawn.
extern bool g_SplashActive;

// The whole life of the process; returns its exit status: 0, or 1 when a game
// could not be started (graphics, loading or preparation failed).
int Runner_Main(int argc, char** argv);

// One pass of the main loop: events, dialog, monitors, one frame, buffer swap.
void Runner_MainLoopPass();

// Frame 0 or more: loads "splash.png" from the bundle on first use and draws it
// over the window. -1: frees the file bytes (the texture is kept).
void Runner_LoadSplash(int frame);
// The splash frames, when the bundle holds "splash.png".
void Runner_ShowSplashFrames();
