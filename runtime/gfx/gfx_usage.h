// Table sizes of the graphics back end that handle checks and resource counts
// read, gathered for the debug and reference builtins: the vertex-buffer and
// vertex-format tables (vertex_buffer.h, vertex_format.h) and the surface table
// (surface.h).
#pragma once

#include <cstdint>

#include "runtime/gfx/surface.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
