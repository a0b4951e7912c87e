// Watches: the debugger compiles each watch expression to bytecode itself and
// sends it with the names it refers to; the link ties the names to this
// game's ids, runs the code once where the game is held (or on a dummy
// instance when no script runs) and answers with the value, or the string
// "Unable to evaluate". Breakpoint conditions run the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/debug/debugger_out.h"

struct RValue;

// Read command 10.
void Debug_EvaluateWatches(DebugOut& out, DebugRequest& request);
// Runs code in the context of the current interpreter frame with every error
// swallowed; *result receives the value it leaves. False when it raised an
// error (or could not run). strings: what its type-7 pushes name.
bool Debug_EvaluateCode(const uint8_t* code, int32_t size, const std::vector<std::string>& strings, RValue* result);
// Lets the dummy instance go (the link stops).
void Debug_FreeWatchInstance();
