// Effects built by a constructor script of the game: the struct the script
// makes is the effect's host, and the engine's calls on an effect ("step",
// "layer_begin", "layer_end", "room_start", "room_end") reach its methods of
// those names. The struct is given "@@Dispose@@", which calls its "cleanup"
// when the collector frees it.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class QkObjectBase;
struct EffectDescription;

// The struct built by the description's script (named with or without its
// compiled-code prefix), or null when there is no such script or it makes no
// struct; a script error on the way is raised to the caller.
QkObjectBase* EffectScript_Construct(const EffectDescription& description);

// Calls the host's member `name` with the host as self when it holds a method;
// nothing otherwise.
void Effect_CallMethod(QkObjectBase* host, const char* name, int argc, RValue* args);

// Game end: the instance that constructors run beside leaves the collector's roots.
void EffectScript_ReleaseHost();
