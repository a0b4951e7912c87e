// The process's FreeType library and its SDF spread setting.
#pragma once

#include <cstdint>

typedef struct FT_LibraryRec_* FT_Library;

// Started by Font_Init (or on first need); null (with a console message) when it cannot start.
FT_Library Font_FreeTypeLibrary();
// Sets the SDF renderer's spread when it differs from the current one; false
// when FreeType refused it (or is not running).
bool Font_SetFreeTypeSpread(int32_t spread);
void Font_FreeTypeShutdown();
