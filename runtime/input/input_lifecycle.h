// The input area's duties in the boot table: what one game leaves behind is
// closed and forgotten before the next game of the process starts.
#pragma once

// Between two games: keys, buttons, the key map and the request counter go back
// to what a new process has.
void Input_ResetBetweenGames();
// Closes the pads, frees the mapping list and empties the allowed-path lists; the
// next pass builds them again.
void Input_Shutdown();
