#include "runtime/builtins/cheat_builtins.h"

#include "runtime/builtins/builtin_support.h"

namespace {

// The runner carries no tamper detection of its own: it has never found the game
// tampered with. (A cheating player is the match server's finding; the game
// marks that player's puppet through its own variable of the same name.)
void F_IsCheating(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetBool(result, false); }

const BuiltinRow kRows[] = {
    {"is_cheating", F_IsCheating, 0},
};

}  // namespace

BuiltinGroup Cheat_Builtins() { return BuiltinGroup_Of(kRows); }
