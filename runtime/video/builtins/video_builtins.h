// The video builtins of the "Orvo.." family: one video at a time, its picture
// delivered into a luma and a chroma surface that the script draws itself.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

#define ORV_VIDEO_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
ORV_VIDEO_BUILTIN(F_VideoOpen);
ORV_VIDEO_BUILTIN(F_VideoClose);
ORV_VIDEO_BUILTIN(F_VideoDraw);
ORV_VIDEO_BUILTIN(F_VideoSetVolume);
ORV_VIDEO_BUILTIN(F_VideoPause);
ORV_VIDEO_BUILTIN(F_VideoResume);
ORV_VIDEO_BUILTIN(F_VideoEnableLoop);
ORV_VIDEO_BUILTIN(F_VideoSeekTo);
ORV_VIDEO_BUILTIN(F_VideoGetDuration);
ORV_VIDEO_BUILTIN(F_VideoGetPosition);
ORV_VIDEO_BUILTIN(F_VideoGetStatus);
ORV_VIDEO_BUILTIN(F_VideoGetFormat);
ORV_VIDEO_BUILTIN(F_VideoIsLooping);
ORV_VIDEO_BUILTIN(F_VideoGetVolume);
#undef ORV_VIDEO_BUILTIN

// Adds the fourteen video rows, in order, after the "Orvo.." family's own table.
void Video_RegisterBuiltins();
