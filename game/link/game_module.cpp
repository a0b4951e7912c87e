// The game's compiled-code module: its script table and reference lists, installed
// once at start-up so every load of the game data links against it. The variable
// list is put in link order at each load (which names are builtins is known once
// the runtime has registered them): the script variables, sorted, head the list
// and are its global names, so they take ids from 100000 in name order.
#include "game/kwl/names.h"
#include "game/link/game_script_table.h"
#include "runtime/script/call_stack.h"

namespace {

CompiledFrame* s_callStackHead = nullptr;

void SettleLists();

CompiledCodeModule s_module = {
    nullptr,  // the data file is always read from disk
    0,
    0,    // global names at the head of the variable references: set by SettleLists
    803,  // variable name capacity: the game's script variables
    g_GameScriptCount,
    Kwl_GameVariableRefs(),
    Kwl_GameFunctionRefs(),
    g_GameScriptTable,
    &s_callStackHead,
    SettleLists,
};

void SettleLists() { s_module.globalNameCount = Kwl_SortGameVariableRefs(); }

const bool s_installed = (CompiledCode_SetModule(&s_module), true);

}  // namespace
