// Start-up and shutdown of one pass of the restart loop, in their fixed order:
// early init, start-up (game file, pre-scan, window, graphics, game start with
// PrepareGame), and after the main loop the end of the game and the shutdown.
// The areas' own duties come from the area table (area_table.h); the steps here
// are the ones with trace lines and failure messages of their own. Each step
// prints its trace line on the start-up trace console (or, where the step says
// so, the main console). Main thread only.
#pragma once

// Early set-up before the game file is read: every area's start; always true.
bool Runner_EarlyInit();
// Loads the game, creates window and graphics, and starts the game.
void Runner_StartUp();
// Loads the chunks, prepares and starts the game; true when it runs.
bool Runner_StartGame();
// Audio, gamepads, game, scripts (with the global scripts), time lines, objects,
// rooms and sequences; false (after ShowMessage) when a step fails.
bool PrepareGame();
// GR_D3D_Init, tileset and sprite textures; false when the device cannot start.
bool Runner_InitGraphics();
// The platform splash step (there is none on Linux).
void Runner_ShowSplash();
// End of the game: input closed, profile dump written.
void Runner_EndGame();
// Every area's shutdown, in reverse table order.
void Runner_Shutdown();
// When a next game is pending, builds the next command line (-game "file"),
// sets the restart flag and forgets the pending file; otherwise does nothing.
void Runner_PrepareRestart();

// True when this pass's game could not start (graphics, load or preparation
// failed); cleared by Runner_EarlyInit.
bool Runner_StartFailed();
// Runner_SetReleaseMode, Runner_GetReleaseMode: runtime/platform/platform_hooks.h.
