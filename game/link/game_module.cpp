// The game's compiled-code module: its script table and reference lists, installed
// once at start-up so every load of the game data links against it.
#include "game/link/game_script_table.h"

#include "runtime/script/call_stack.h"

namespace {

// No compiled code references variables or functions yet: both lists are just
// their terminators.
VariableRef s_variableRefs[] = {{nullptr, -1}};
FunctionRef s_functionRefs[] = {{nullptr, -1}};
CompiledFrame* s_callStackHead = nullptr;

const CompiledCodeModule s_module = {
    nullptr,              // the data file is always read from disk
    0,
    0,                    // global names at the head of the variable references
    803,                  // variable name capacity
    g_GameScriptCount,
    s_variableRefs,
    s_functionRefs,
    g_GameScriptTable,
    &s_callStackHead,
};

const bool s_installed = (CompiledCode_SetModule(&s_module), true);

}  // namespace
