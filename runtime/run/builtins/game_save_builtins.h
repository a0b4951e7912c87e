// game_save, game_load, game_save_buffer, game_load_buffer: the saved-game
// snapshot to and from a file of the save area or a script's buffer. Loads wait
// for the start of the next tick. Rows of the game-control family.
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;

void F_GameSave(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoad(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSaveBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameLoadBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
