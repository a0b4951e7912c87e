// Opening the output with its fallback order (PulseAudio, the system OpenAL
// library, then the paced null device, which always works), closing and
// reopening it, the thin capture front, and the device queries.
#pragma once

#include <cstdint>

class ALCdevice_struct;
struct ALCcontext_struct;

ALCdevice_struct* ALCdevice_OpenOutput();
int32_t ALCdevice_CloseOutput(ALCdevice_struct* device);
// Called with every device ALCdevice_OpenOutput is about to hand back, started
// and rendering (tests watch that moment); null unless a test sets it.
extern void (*g_ALCdeviceOpenedHook)(ALCdevice_struct* device);

ALCdevice_struct* ALCdevice_OpenCapture(const char* deviceName, int32_t sampleRate, int32_t format);
int32_t ALCdevice_CloseCapture(ALCdevice_struct* device);
void ALCdevice_StartCapture(ALCdevice_struct* device);
int32_t ALCdevice_ReadCapture(ALCdevice_struct* device, void* destination, int32_t frames);

void qkalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
const char* qkalcGetString(ALCdevice_struct* device, int32_t parameter);

// Sample rate and channel count of the current context's device; 0 and 0 without.
void Audio_GetOutputFormat(int32_t* sampleRate, int32_t* channels);
// Replaces the current context's device with a newly opened one (the same
// fallback as at start-up) and tells the effects its format; nothing without a
// context.
void Audio_ReopenOutputDevice();
// The current context's device, or null.
ALCdevice_struct* Audio_GetOutputDevice();
// That device's channel count, 0 without one.
int32_t Audio_GetOutputChannels();
