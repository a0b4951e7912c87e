// Opening the output with its fallback order (PulseAudio, the system OpenAL
// library, then the paced null device, which always works), closing and
// reopening it, the thin capture front, and the device queries.
#pragma once

#include <cstdint>

class ALCdevice_struct;
struct ALCcontext_struct;

ALCdevice_struct* ALCdevice_OpenOutput();
int32_t ALCdevice_CloseOutput(ALCdevice_struct* device);
// Replaces the context's device with a newly opened one and tells the effects.
void ALCdevice_ReopenOutput(ALCcontext_struct* context);

ALCdevice_struct* ALCdevice_OpenCapture(const char* deviceName, int32_t sampleRate, int32_t format);
int32_t ALCdevice_CloseCapture(ALCdevice_struct* device);
void ALCdevice_StartCapture(ALCdevice_struct* device);
int32_t ALCdevice_ReadCapture(ALCdevice_struct* device, void* destination, int32_t frames);

void qkalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);
const char* qkalcGetString(ALCdevice_struct* device, int32_t parameter);

// Sample rate and channel count of the current context's device; 0 and 0 without.
void Audio_GetOutputFormat(int32_t* sampleRate, int32_t* channels);
