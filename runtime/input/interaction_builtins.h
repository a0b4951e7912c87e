// The "Interaction.." builtin family: keyboard and mouse queries and edits, and
// the dialog builtins.
#pragma once

void Interaction_RegisterBuiltins();
