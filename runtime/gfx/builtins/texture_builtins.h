// Texture and texture-group builtins of the resource family, and the page
// trace the graphics back end calls as pages go on and off the GPU.
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"

// texture_debug_messages: 0 no trace; otherwise pages of texture groups are
// traced, and from 2 on also pages that belong to no group.
extern int32_t g_TextureDebugLevel;

// "Texture unpacked ..." / "Texture flushed ..." lines (nothing for id -1).
void Texture_DebugUnpacked(int32_t textureId, int32_t width, int32_t height);
void Texture_DebugFlushed(int32_t textureId, int32_t width, int32_t height);

BuiltinGroup Texture_Builtins();
