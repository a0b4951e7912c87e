// Recording animated GIFs from surfaces: gif_open, gif_add_surface, gif_save
// and gif_save_buffer, builtins of the miscellaneous family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Gif_Builtins();
// Closes every GIF still open without writing it (shutdown, tests).
void Gif_CloseAll();
