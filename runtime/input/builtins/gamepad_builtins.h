// The "Gamepad.." builtin family; registering it also builds the mapping list.
#pragma once

void Gamepad_RegisterBuiltins();
