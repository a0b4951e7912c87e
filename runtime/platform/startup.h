// Start-up and shutdown of one pass of the restart loop.
#pragma once

// Early set-up before the game file is read; always true.
bool Runner_EarlyInit();
// Loads the game, creates window and graphics, and starts the game.
void Runner_StartUp();
// Prepares and starts the loaded game; true when it runs.
bool Runner_StartGame();
// The platform splash step (there is none on Linux).
void Runner_ShowSplash();
// End of the game: input closed, profile dump written.
void Runner_EndGame();
// Frees everything the pass made.
void Runner_Shutdown();
// When a next game is pending, builds the next command line (-game "file"),
// sets the restart flag and forgets the pending file; otherwise does nothing.
void Runner_PrepareRestart();
