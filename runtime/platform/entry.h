// Process entry of the runner: the restart loop and the main loop.
#pragma once

// The command-line block that the next parse reads. The first block comes from
// the C heap (built from the process arguments), later ones from engine memory
// (built by Runner_PrepareRestart); g_CommandLineInCHeap says which.
extern char* g_CommandLineText;
extern bool g_CommandLineInCHeap;
// Frees the command-line block from whichever heap it came from.
void CommandLine_FreeBlock();

// The restart loop runs another pass while this is set.
extern bool g_RunnerRestart;
// True during the first pass only.
extern bool g_FirstPass;
// True while the splash frames are drawn.
extern bool g_SplashActive;
// The game to run in the next pass (the "-exit" file once the game ended).
extern char* g_PendingGameFile;

// The whole life of the process; returns its exit status (0).
int Runner_Main(int argc, char** argv);

// One pass of the main loop: events, dialog, monitors, one frame, buffer swap.
void Runner_MainLoopPass();

// Frame 0 or more: loads "splash.png" from the bundle on first use and draws it
// over the window. -1: frees the file bytes (the texture is kept).
void Runner_LoadSplash(int frame);
