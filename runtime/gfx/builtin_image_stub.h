// The block of images built into the runner, as texture freeing asks about it.
// Stub until the built-in images land.
#pragma once

// True when the pointer lies inside the built-in image block.
bool Graphics_IsBuiltinImage(const void* p);
