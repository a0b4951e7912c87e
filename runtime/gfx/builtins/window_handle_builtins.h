// The window's native handles for scripts: window_handle gives the X window id
// as a pointer value (what native extensions take), window_device and
// window_post_message have nothing to give or do on this platform.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Window_HandleBuiltins();
