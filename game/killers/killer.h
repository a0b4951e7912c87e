// The four killers: the killer index (global.exeCharacter, a puppet's
// exeCharacter) names the killer object, its animations, its cry and its taunts.
#pragma once

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"

namespace game::killer {

// Killer objects by killer index: exe, chaos, exetior, exeller.
constexpr int32_t kObjects[4] = {78, 37, 87, 83};

}  // namespace game::killer

RValue* kwl_GlobalScript_scr_exe(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_player_getexe(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_exe_checkwin(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_Script_scr_exe_stunsound(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
