// texture_global_scale and texture_get_uvs, of the graphics family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup TextureHelper_Builtins();
