// The mapping rows built into the program, oldest first; null-terminated.
#pragma once

extern const char* const kGamepadMappingRows[];
