// The built-in gamepad mapping rows. The system's SDL2 library (soname
// libSDL2-2.0.so.0) carries a table of Linux pads; when it can be loaded at run
// time its rows are taken from it through its own functions, in its order, and
// nothing of it is kept in this source. Without it the runtime's own rows
// (gamepad_mappings.txt) serve.
#pragma once

#include <string>
#include <vector>

// Loads the library by that soname and appends its game-controller rows, first
// to last, to *rows. The library's own reading of SDL_GAMECONTROLLERCONFIG and
// its mapping file is switched off: those are read by the mapping list itself.
// False (rows untouched) when the library or one of its functions is missing,
// its game-controller part does not start, or it has no rows.
bool GamepadLibraryRows_Load(const char* soname, std::vector<std::string>* rows);

// The rows the mapping list is built from, oldest first: the library's when it
// loads (asked once per process), else the runtime's own.
const std::vector<std::string>& GamepadMapping_BuiltInRows();
