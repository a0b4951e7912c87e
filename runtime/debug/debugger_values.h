// How the debugger link writes script data: a value of any kind, a reference
// to an object, the variables of an object and the full record of an
// instance. Variable ids below the name limit are sent as ids (the debugger
// has their names from the game-data packet); later ones come with their name.
#pragma once

#include <cstdint>

#include "runtime/debug/debugger_out.h"

struct RValue;
class QkObjectBase;
class CInstance;

// 100000 + the names the game-data packet listed; 100000 before it is sent.
extern int32_t g_DebugNameLimit;

void Debug_WriteString(DebugOut& out, const char* text);
void Debug_WriteValue(const RValue* value, DebugOut& out);
void Debug_WriteObjectRef(DebugOut& out, QkObjectBase* object);
void Debug_WriteInstanceVariables(DebugOut& out, QkObjectBase* object, int32_t flag);
// The members of a struct and of its prototypes (by name), accessors read
// through their getters; the shared instance prototype and method holders add
// nothing.
void Debug_WriteStructContents(DebugOut& out, QkObjectBase* object, int32_t flag);
void Debug_WriteInstance(DebugOut& out, CInstance* instance);
