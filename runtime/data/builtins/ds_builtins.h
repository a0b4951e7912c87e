// Registration of the data-structure builtins: DS_RegisterBuiltins runs at the
// "DS.." step of the builtin order and registers ds_set_precision, ds_exists,
// then the stack, queue, list, map, priority and grid families, each from the
// rows in its own file.
#pragma once

void DS_RegisterBuiltins();
void DS_RegisterStackBuiltins();
void DS_RegisterQueueBuiltins();
void DS_RegisterListBuiltins();
void DS_RegisterMapBuiltins();
void DS_RegisterPriorityBuiltins();
void DS_RegisterGridBuiltins();

// Binds ds_grid_set and ds_grid_get to their bounds-checked bodies (true) or the
// unchecked ones, and sets the checked mode.
void DS_SetGridChecks(bool checked);
