// texture_global_scale and texture_get_uvs, the texture size, preload and
// priority builtins, and shader_enable_corner_id, of the graphics family.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup TextureHelper_Builtins();
BuiltinGroup Texture_SizeBuiltins();
BuiltinGroup CornerId_Builtins();
