// Device textures of the images built into the runner (platform/builtin_images.h).
#pragma once

#include <cstdint>

class Texture;

// A texture decoded from built-in image i; it refers to the table's bytes and
// never frees them. Null for an index outside the table.
Texture* Graphics_LoadBuiltinImage(int32_t index);
