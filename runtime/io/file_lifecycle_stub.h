// The file builtins' slots at shutdown. Stub until the file builtins land.
#pragma once

// Closes the 32 file slots and frees their names.
void File_CloseAll();
