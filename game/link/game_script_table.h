// The game's compiled script table, generated at build time from game/data/code.tsv
// (the same table the data file's code records come from).
#pragma once

#include <cstdint>

#include "runtime/script/code_link.h"

extern const int32_t g_GameScriptCount;
extern ScriptTableRow g_GameScriptTable[];
