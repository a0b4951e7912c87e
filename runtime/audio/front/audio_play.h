// Play requests: the one record every sound the engine starts goes through, its
// filling from a script struct, and the wrapper that hands it to the library.
#pragma once

#include <cstdint>

#include "runtime/audio/engine/voice_play_request.h"

class QkObjectBase;

// The request from a struct's members "sound", "priority", "loop", "gain",
// "offset", "pitch", "emitter" or "position" and "listener_mask"; absent members
// keep the defaults, out-of-range values are clamped as the play builtins clamp.
AudioPlayParams AudioPlayParams_FromStruct(QkObjectBase* settings);
// The clamps of the optional play settings.
double AudioPlay_ClampGain(double gain);
double AudioPlay_ClampOffset(double offset);
double AudioPlay_ClampPitch(double pitch);

// The new voice id, or -1. A sound that plays from a file of its own has its file
// looked for once before the library opens it.
int32_t Audio_SoundPlay(const AudioPlayParams& params);

// Sound ids whose file was found on disk.
void Audio_MarkStreamVerified(int32_t id, bool verified);
