// The audio builtins: each reads its arguments, calls one front-end wrapper and
// types the answer. Registered together as the sound family.
#pragma once

#include "runtime/builtins/builtin_rows.h"
#include "runtime/value/rvalue.h"

// Playing, voices and sound assets, emitters, listeners, engine switches,
// conversions and the deprecated music builtins.
BuiltinGroup Sound_PlayBuiltins();
// Audio groups, buffer sounds, play queues, streams, recording and sync groups.
BuiltinGroup Sound_MadeSoundBuiltins();
// Buses and effect structs.
BuiltinGroup Sound_BusBuiltins();
void Sound_RegisterFunctions();

// The builtin signature; a builtin need not read every parameter.
#define SOUND_BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc,     \
            [[maybe_unused]] RValue* args)

class CInstance;

// Result setters the two groups share.
void SoundResult_SetInt32(RValue& result, int32_t value);
// The optional fade time (milliseconds) at argument 2: 0 unless given and defined.
int32_t SoundArg_FadeTime(int argc, const RValue* args);
