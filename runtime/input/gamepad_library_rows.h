// The built-in gamepad mapping rows: the runtime's own (gamepad_mappings.txt),
// always, and the table of Linux pads the system's SDL2 library (soname
// libSDL2-2.0.so.0) carries, when it can be loaded at run time: its rows are
// taken from it through its own functions, in its order, and nothing of it is
// kept in this source.
#pragma once

#include <string>
#include <vector>

// Loads the library by that soname and appends its game-controller rows, first
// to last, to *rows. The library's own reading of SDL_GAMECONTROLLERCONFIG and
// its mapping file is switched off: those are read by the mapping list itself.
// False (rows untouched) when the library or one of its functions is missing,
// its game-controller part does not start, or it has no rows.
bool GamepadLibraryRows_Load(const char* soname, std::vector<std::string>* rows);

// The own rows but the last, then the library's rows for pads the own rows do not
// name (GUIDs compared ignoring case), then the own last row: so the own first
// row opens the list and its last row closes it, with or without the library.
std::vector<std::string> GamepadMapping_MergeRows(const std::vector<std::string>& own,
                                                  const std::vector<std::string>& library);

// The rows the mapping list is built from, oldest first: the merge of the own
// rows and the library's (asked once per process).
const std::vector<std::string>& GamepadMapping_BuiltInRows();
