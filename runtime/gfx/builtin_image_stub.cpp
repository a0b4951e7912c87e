#include "runtime/gfx/builtin_image_stub.h"

// Stub until the built-in images land: there is no built-in block.
bool Graphics_IsBuiltinImage(const void*) { return false; }
