// Calls into the packages' native functions by id, the game's start and end hooks,
// and the names and argument counts that method values and the interpreter read.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// Calls the function of that id: false (no call) when the id is outside the
// tables or its call kind is not 0.
bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int argc, RValue* args, RValue* result);
// Every file's initialisation function, packages and files in order (the game
// start stops when this answers false).
bool Extension_Initialize();
// Every file's finalisation function, when the game ends.
bool Extension_Finalize();
// The options.ini pre-graphics call: the first of the '|'-separated libraries
// that exists is opened and the function called with the argument; false when
// none exists or the call could not be made.
bool Extension_PreGraphicsInit(const char* files, const char* function, const char* argument);
// The argument count of the first function with the id (-1 any number); -100
// when no function has that id.
int32_t Extension_GetFunctionArgCount(int32_t id);
// The script-visible name of the first function with the id and a name; null.
const char* Extension_GetFunctionName(int32_t id);
