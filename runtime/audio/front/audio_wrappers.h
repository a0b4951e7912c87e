// The audio front end's wrappers (audio.h gives the rules they share): voices and
// sounds, emitters and listeners, the engine, groups, buffer sounds, play queues,
// streams, recording, sync groups and conversions.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/library/qkal.h"
#include "runtime/audio/sound_table.h"

// ---- sounds and voices ----
void Audio_SoundStop(int32_t id);
void Audio_SoundPause(int32_t id);
void Audio_SoundResume(int32_t id);
bool Audio_SoundIsPlaying(int32_t id);
bool Audio_SoundIsPaused(int32_t id);
// immediate: stop every voice at once rather than with a fade.
void Audio_SoundStopAll(bool immediate);
void Audio_SoundPauseAll();
void Audio_SoundResumeAll();
int32_t Audio_SoundGetIdFromName(const char* name);
// 1 streamed, 0 not, -1 refused.
int32_t Audio_SoundGetType(int32_t id);
float Audio_SoundGetDuration(int32_t id);
int32_t Audio_SoundGetGroupId(int32_t id);
int32_t Audio_SoundGetIdFromVoice(int32_t voice);
float Audio_SoundGetGain(int32_t id);
void Audio_SoundSetGain(int32_t id, int32_t fadeMilliseconds, float gain);
float Audio_SoundGetPitch(int32_t id);
void Audio_SoundSetPitch(int32_t id, float pitch);
float Audio_SoundGetPlaybackPosition(int32_t id);
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds);
uint32_t Audio_SoundGetListenerMask(int32_t id);
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask);
bool Audio_LoopGetState(int32_t id);
void Audio_LoopSetState(int32_t id, bool on);
double Audio_LoopGetStart(int32_t id);
void Audio_LoopSetStart(int32_t id, double seconds);
double Audio_LoopGetEnd(int32_t id);
void Audio_LoopSetEnd(int32_t id, double seconds);

// ---- listeners ----
float Audio_ListenerGetGain(int32_t listener);
void Audio_ListenerSetGain(int32_t listener, float gain);
void Audio_ListenerSetPosition(int32_t listener, double x, double y, double z);
void Audio_ListenerSetVelocity(int32_t listener, double x, double y, double z);
void Audio_ListenerSetOrientation(int32_t listener, double atX, double atY, double atZ, double upX, double upY,
                                  double upZ);
// A new ds_map of the listener's vectors, or -1.
int32_t Audio_ListenerGetData(int32_t listener);
uint32_t Audio_ListenerGetGlobalMask();
void Audio_ListenerSetGlobalMask(uint32_t mask);
// A new ds_map {name, mask, index}, or -1.
int32_t Audio_ListenerGetInfo(int32_t listener);
int32_t Audio_ListenerGetCount();

// ---- emitters ----
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
QkAL_EmitterVector Audio_EmitterGetPosition(int32_t emitter);
void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z);
QkAL_EmitterVector Audio_EmitterGetVelocity(int32_t emitter);
void Audio_EmitterSetVelocity(int32_t emitter, double x, double y, double z);
void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor);
float Audio_EmitterGetGain(int32_t emitter);
void Audio_EmitterSetGain(int32_t emitter, int32_t fadeMilliseconds, double gain);
float Audio_EmitterGetPitch(int32_t emitter);
void Audio_EmitterSetPitch(int32_t emitter, double pitch);
uint32_t Audio_EmitterGetListenerMask(int32_t emitter);
void Audio_EmitterSetListenerMask(int32_t emitter, uint32_t mask);
// The emitter's bus handle (0 the main bus), -1 when refused.
int32_t Audio_EmitterGetBusHandle(int32_t emitter);
void Audio_EmitterSetBusHandle(int32_t emitter, uint32_t bus);

// ---- engine ----
void Audio_EngineSetNumVoices(int32_t count);
void Audio_EngineSetFalloffModel(int32_t model);
int32_t Audio_EngineGetSampleRate();
bool Audio_EngineIsAvailable();
void Audio_EngineSetDebugMode(bool on);
// The platform has no caller for these four; they keep the wrappers' pattern.
void Audio_Suspend();
void Audio_Unsuspend();
void Audio_DevicePause();
void Audio_DeviceResume();
// The debug overlay's audio window: the mixed signal (all zero when refused;
// released after use) and one record per source, made with array new for the
// caller to delete[] (null when there is none or the library failed).
QkAL_DebugSignal Audio_EngineAcquireDebugSignal();
void Audio_EngineReleaseDebugSignal();
QkAL_DebugSourceInfo* Audio_EngineGetDebugInfo(int32_t* count);
// Only the guard: nothing to invoke on this platform.
void Audio_EngineInvokeCallback();

// ---- audio groups (loading: audio_chunks.h) ----
bool Audio_GroupUnload(int32_t group);
bool Audio_GroupIsLoaded(int32_t group);
double Audio_GroupGetLoadProgress(int32_t group);
// "" for a group that does not exist, "<undefined>" when refused.
const char* Audio_GroupGetName(int32_t group);
void Audio_GroupStopAll(int32_t group);
float Audio_GroupGetGain(int32_t group);
void Audio_GroupSetGain(int32_t group, int32_t fadeMilliseconds, float gain);
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group);

// ---- buffer sounds, play queues and streams ----
int32_t Audio_BufferSoundCreate(int32_t buffer, int32_t format, int32_t sampleRate, int32_t offset, int32_t length,
                                int32_t channels);
bool Audio_BufferSoundFree(int32_t id);
int32_t Audio_QueueCreate(int32_t format, int32_t sampleRate, int32_t channels, bool events);
bool Audio_QueueFree(int32_t id);
int32_t Audio_QueueBuffer(int32_t id, int32_t buffer, int32_t offset, int32_t length);
int32_t Audio_QueueGetNumBuffers(int32_t id);
int32_t Audio_StreamCreate(const char* fileName);
int32_t Audio_StreamFree(int32_t id);

// ---- recording ----
int32_t Audio_InputStart(int32_t device);
int32_t Audio_InputStop(int32_t handle);
int32_t Audio_InputGetCount();
// A new ds_map describing the input device, or -1.
int32_t Audio_InputGetInfo(int32_t device);
// No caller on this platform.
void Audio_InputPause();
void Audio_InputResume();

// ---- sync groups ----
int32_t Audio_SyncGroupCreate(bool loop);
void Audio_SyncGroupFree(int32_t group);
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound);
void Audio_SyncGroupPlay(int32_t group);
void Audio_SyncGroupStop(int32_t group);
void Audio_SyncGroupPause(int32_t group);
void Audio_SyncGroupResume(int32_t group);
float Audio_SyncGroupGetPlaybackPosition(int32_t group);
bool Audio_SyncGroupIsPlaying(int32_t group);
bool Audio_SyncGroupIsPaused(int32_t group);

// ---- conversions ----
double Audio_LinToDb(double linear);
double Audio_DbToLin(double decibels);

// The buffer of an engine buffer's audio reference going down (a queue handing a
// buffer back, a buffer sound freed); a buffer index that names none is skipped.
void Audio_ReleaseBufferReference(int32_t buffer);
// A queue handed a buffer back: its audio reference and the hold on the block
// it played from (the earliest of that buffer's still queued) go.
void Audio_QueueBufferReturned(int32_t queue, int32_t buffer);
// Every hold the library's readers had on buffer blocks (the library has quit).
void Audio_ReleaseBufferHolds();
