// The game's compiled-code module: its script table and reference lists, installed
// once at start-up so every load of the game data links against it. The
// reference lists are the entries of the game code's name handles (game/kwl):
// every name is fixed up by the load's second pass (the builtin names get their
// builtin index, script names their variable id), so no head of global names is
// claimed.
#include "game/kwl/names.h"
#include "game/link/game_script_table.h"
#include "runtime/script/call_stack.h"

namespace {

CompiledFrame* s_callStackHead = nullptr;

const CompiledCodeModule s_module = {
    nullptr,  // the data file is always read from disk
    0,
    0,    // global names at the head of the variable references
    803,  // variable name capacity: the game's script variables
    g_GameScriptCount,
    Kwl_GameVariableRefs(),
    Kwl_GameFunctionRefs(),
    g_GameScriptTable,
    &s_callStackHead,
};

const bool s_installed = (CompiledCode_SetModule(&s_module), true);

}  // namespace
