// The log window's text and its mutex, for the window's own files.
#pragma once

#include <string>

#include "runtime/platform/mutex.h"

Mutex& LogText_Mutex();
// Touched only while LogText_Mutex is held. A string of the engine's own
// memory rather than ImGui's text buffer: ImGui's allocator keeps a count in
// the ImGui context that other threads printing must not touch.
std::string& LogText_Buffer();
