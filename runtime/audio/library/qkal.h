// The audio library's entry points, the flat interface the front end calls on the
// main thread. Every entry point returns a QkALResult and, when it fails, leaves
// its message in the last-error text (QkAL_GetLastError); none throws. Sound ids:
// 0-99999 assets, 100000+ buffer sounds, 200000+ play queues, 300000+ streams;
// ids from 400000 up name voices. The host tables (qkal_host.h) are installed
// before QkAL_Init; sounds and groups may be created before it.
//
// Sections: lifecycle and engine; voices; emitters and the listener; sounds and
// groups; buffer sounds, queues and streams; inputs; sync groups; buses and
// effects; other.
#pragma once

#include <cstdint>

#include "runtime/audio/engine/voice_play_request.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/qkal_result.h"
#include "runtime/audio/library/audio_library.h"

// ---- lifecycle and engine ----------------------------------------------------------

struct QkAL_DebugSignal {
  const float* samples;  // interleaved by channel; valid until the release
  int32_t frames;
  int32_t channels;
};

struct QkAL_DebugSourceInfo {
  int32_t sourceId;
  int32_t bufferId;        // -1 without one
  const char* bufferName;  // "none" without a buffer or a name
  int32_t syncParent;      // -1 without one
  int32_t queuedBuffers;
  int32_t gain;            // x 65535
  uint32_t sampleOffset;
  float progress;
  int32_t state;  // 0 initial, 1 waiting, 2 playing, 3 paused, 4 stopping, 5 stopped
};

QkALResult QkAL_Init();
QkALResult QkAL_Quit();
QkALResult QkAL_Tick();
QkALResult QkAL_SubTick();
QkALResult QkAL_Suspend();
QkALResult QkAL_Unsuspend();
QkALResult QkAL_DevicePause();
QkALResult QkAL_DeviceResume();
// The most voices the library plays at once; a larger count is held to it.
constexpr int32_t kMaxVoices = 4096;
QkALResult QkAL_EngineSetNumVoices(int32_t count);
QkALResult QkAL_EngineSetFalloffModel(int32_t model);
QkALResult QkAL_EngineSetDebugMode(int32_t on);
QkALResult QkAL_EngineAcquireDebugSignal(QkAL_DebugSignal* out);
QkALResult QkAL_EngineReleaseDebugSignal();
QkALResult QkAL_EngineGetNumSources(int32_t* out);
QkALResult QkAL_EngineGetDebugInfo(QkAL_DebugSourceInfo* out);
QkALResult QkAL_EngineIsAvailable(uint8_t* out);
QkALResult QkAL_EngineGetDeviceName(const char** out);
QkALResult QkAL_EngineGetSampleRate(int32_t* out);

// ---- voices --------------------------------------------------------------------------

QkALResult QkAL_AudioPlay(const AudioPlayParams* params, int32_t* outVoiceId);
QkALResult QkAL_AudioStop(int32_t id);
QkALResult QkAL_AudioStopAll(uint8_t immediate);
QkALResult QkAL_AudioPause(int32_t id);
QkALResult QkAL_AudioResume(int32_t id);
QkALResult QkAL_AudioPauseAll();
QkALResult QkAL_AudioResumeAll();
QkALResult QkAL_AudioIsPlaying(int32_t id, uint8_t* out);
QkALResult QkAL_AudioIsPaused(int32_t id, uint8_t* out);
QkALResult QkAL_AudioExists(int32_t id, uint8_t* out);
QkALResult QkAL_AudioGetGain(int32_t id, float* out);
QkALResult QkAL_AudioSetGain(int32_t id, int32_t milliseconds, float gain);
QkALResult QkAL_AudioGetPitch(int32_t id, float* out);
QkALResult QkAL_AudioSetPitch(int32_t id, float pitch);
QkALResult QkAL_AudioGetListenerMask(int32_t id, uint32_t* out);
QkALResult QkAL_AudioSetListenerMask(int32_t id, uint32_t mask);
QkALResult QkAL_AudioGetPlaybackPosition(int32_t id, float* out);
QkALResult QkAL_AudioSetPlaybackPosition(int32_t id, float seconds);
QkALResult QkAL_LoopGetState(int32_t id, uint8_t* out);
QkALResult QkAL_LoopSetState(int32_t id, uint8_t on);
QkALResult QkAL_LoopGetStart(int32_t id, double* out);
QkALResult QkAL_LoopGetEnd(int32_t id, double* out);
QkALResult QkAL_LoopSetStart(int32_t id, double seconds);
QkALResult QkAL_LoopSetEnd(int32_t id, double seconds);
QkALResult QkAL_AudioGetDuration(int32_t id, float* out);
QkALResult QkAL_AudioGetType(int32_t id, int32_t* out);
QkALResult QkAL_AudioGetName(int32_t id, const char** out);
QkALResult QkAL_AudioGetFilePath(int32_t id, const char** out);
QkALResult QkAL_AudioGetGroupId(int32_t id, int32_t* out);
QkALResult QkAL_AudioGetIdFromVoice(int32_t voiceId, int32_t* out);
QkALResult QkAL_AudioGetCount(int32_t* out);
QkALResult QkAL_AudioGetIds(int32_t* out);

// ---- emitters and the listener ---------------------------------------------------------

struct QkAL_EmitterVector {
  float x, y, z;
};
struct QkAL_ListenerData {
  float position[3];
  float velocity[3];
  float at[3];
  float up[3];
};
struct QkAL_ListenerInfo {
  const char* name;
  uint32_t mask;
  int32_t index;
};

QkALResult QkAL_EmitterCreate(int32_t* outIndex);
QkALResult QkAL_EmitterFree(int32_t index);
QkALResult QkAL_EmitterExists(int32_t index, uint8_t* out);
QkALResult QkAL_EngineGetNumEmitters(int32_t* lastIndex, int32_t* length, int32_t* active);
QkALResult QkAL_EmitterSetPosition(int32_t index, double x, double y, double z);
QkALResult QkAL_EmitterSetVelocity(int32_t index, double x, double y, double z);
QkALResult QkAL_EmitterGetPosition(int32_t index, QkAL_EmitterVector* out);
QkALResult QkAL_EmitterGetVelocity(int32_t index, QkAL_EmitterVector* out);
QkALResult QkAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor);
QkALResult QkAL_EmitterSetGain(int32_t index, int32_t milliseconds, double gain);
QkALResult QkAL_EmitterGetGain(int32_t index, float* out);
QkALResult QkAL_EmitterSetPitch(int32_t index, double pitch);
QkALResult QkAL_EmitterGetPitch(int32_t index, float* out);
QkALResult QkAL_EmitterSetListenerMask(int32_t index, uint32_t mask);
QkALResult QkAL_EmitterGetListenerMask(int32_t index, uint32_t* out);
QkALResult QkAL_EmitterSetBus(int32_t index, uint32_t bus);
QkALResult QkAL_EmitterGetBus(int32_t index, uint32_t* out);

QkALResult QkAL_ListenerSetPosition(int32_t index, double x, double y, double z);
QkALResult QkAL_ListenerSetVelocity(int32_t index, double x, double y, double z);
QkALResult QkAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                       double upZ);
QkALResult QkAL_ListenerGetData(int32_t index, QkAL_ListenerData* out);
QkALResult QkAL_ListenerSetGain(int32_t index, float gain);
QkALResult QkAL_ListenerGetGain(int32_t index, float* out);
QkALResult QkAL_ListenerGetInfo(int32_t index, QkAL_ListenerInfo* out);
QkALResult QkAL_ListenerGetCount(int32_t* out);
QkALResult QkAL_ListenerGetGlobalMask(uint32_t* out);
QkALResult QkAL_ListenerSetGlobalMask(uint32_t mask);

// ---- sounds and groups ---------------------------------------------------------------

// A sound of the game data, as the front end hands it over (the texts are copied).
struct QkAL_SoundDescription {
  const char* name;
  const char* filePath;  // or null
  int32_t kind;          // storage: 0 WAV, 1-100 Ogg file, 102 Ogg in memory, 103 Ogg decoded at load
  float gain;
  int32_t groupId;
  int32_t entryIndex;  // the sound's entry in its group's audio data
  float duration;
};

QkALResult QkAL_AudioCreate(const QkAL_SoundDescription* description, int32_t* outId);
// encoded: {u32 byte count, bytes}, the caller's (it must outlive the sound's use).
QkALResult QkAL_AudioSetData(int32_t groupId, int32_t entryIndex, const uint8_t* encoded);
// QkAL_AudioSetData for entries 0 .. count - 1 of a group in one pass over the
// sounds (a data file's entries would otherwise each search them all); `report`
// gets the result of each entry no sound of the group takes, in entry order.
void QkAL_AudioSetGroupData(int32_t groupId, const uint8_t* const* entries, int32_t count,
                            QkALResult (*report)(QkALResult));
QkALResult QkAL_AudioGetIdFromName(const char* name, int32_t* outId);
QkALResult QkAL_AudioFree(int32_t id);

QkALResult QkAL_GroupCreate(const char* name, const char* fileName, int32_t* outId);
// QkAL_GroupCreate for `count` groups in one pass over the sounds (a data file's
// groups would otherwise each search them all); outIds[i] gets each group's id,
// -1 for one not made, whose result goes to `report`.
void QkAL_GroupCreateMany(const char* const* names, const char* const* fileNames, int32_t count, int32_t* outIds,
                          QkALResult (*report)(QkALResult));
QkALResult QkAL_GroupFree(int32_t id);
QkALResult QkAL_GroupLoad(int32_t id, void* data);
QkALResult QkAL_GroupUnload(int32_t id);
QkALResult QkAL_GroupGetState(int32_t id, int32_t* out);
QkALResult QkAL_GroupGetLoadProgress(int32_t id, double* out);
QkALResult QkAL_GroupGetName(int32_t id, const char** out);
QkALResult QkAL_GroupGetFileName(int32_t id, const char** out);
QkALResult QkAL_GroupGetCount(int32_t* out);
QkALResult QkAL_GroupSetGain(int32_t id, int32_t milliseconds, float gain);
QkALResult QkAL_GroupGetGain(int32_t id, float* out);
QkALResult QkAL_GroupGetNumAssets(int32_t id, int32_t* out);
QkALResult QkAL_GroupGetAssetIds(int32_t id, int32_t* out);
QkALResult QkAL_GroupStopAll(int32_t id);
QkALResult QkAL_GroupPopLoaded(int32_t* out);
QkALResult QkAL_GroupPopEvent(void** out);

// ---- buffer sounds, queues and streams ---------------------------------------------------

// Sample type 1: unsigned 8-bit, else 16-bit; channel code 1 stereo, else mono. The
// bytes are not copied: they must stay valid until the buffer sound is freed.
QkALResult QkAL_BufferSoundCreate(const void* data, int32_t userBufferId, int32_t sampleType, int32_t sampleRate,
                                  int32_t offset, int32_t length, int32_t channels, int32_t* outId);
QkALResult QkAL_BufferSoundFree(int32_t id, int32_t* outUserBufferId);
QkALResult QkAL_QueueCreate(int32_t sampleWidth, int32_t sampleRate, int32_t channels, uint8_t events,
                            int32_t* outId);
QkALResult QkAL_QueueBuffer(int32_t queueId, const void* data, int32_t userBufferId, int32_t offset, int32_t length,
                            int32_t* outVoiceId);
QkALResult QkAL_QueueFree(int32_t queueId);
QkALResult QkAL_QueueGetNumBuffers(int32_t queueId, int32_t* out);
QkALResult QkAL_QueueGetNumEvents(int32_t* out);
QkALResult QkAL_QueueGetEvents(QkAL_QueueEvent* out);
QkALResult QkAL_StreamCreate(const char* path, uint8_t compressed, int32_t* outId);
QkALResult QkAL_StreamFree(int32_t id);

// ---- inputs ----------------------------------------------------------------------------------

QkALResult QkAL_InputGetCount(int32_t* out);
QkALResult QkAL_InputGetCachedCount(int32_t* out);
QkALResult QkAL_InputGetInfo(int32_t deviceIndex, const char** out);
QkALResult QkAL_InputStart(int32_t deviceIndex, int32_t* outHandle);
QkALResult QkAL_InputStop(int32_t handle);
QkALResult QkAL_InputPauseAll();
QkALResult QkAL_InputResumeAll();
QkALResult QkAL_InputGetNumActive(int32_t* out);
QkALResult QkAL_InputGetAvailableBytes(int32_t handle, int32_t* out);
QkALResult QkAL_InputRead(int32_t handle, void* destination, int32_t bytes);

// ---- sync groups ------------------------------------------------------------------------------

QkALResult QkAL_SyncGroupCreate(int32_t loop, int32_t* outIndex);
QkALResult QkAL_SyncGroupFree(int32_t index);
QkALResult QkAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* outTrack);
QkALResult QkAL_SyncGroupPlay(int32_t index);
QkALResult QkAL_SyncGroupStop(int32_t index);
QkALResult QkAL_SyncGroupPause(int32_t index);
QkALResult QkAL_SyncGroupResume(int32_t index);
QkALResult QkAL_SyncGroupGetPlaybackPosition(int32_t index, float* out);
QkALResult QkAL_SyncGroupIsPlaying(int32_t index, uint8_t* out);
QkALResult QkAL_SyncGroupIsPaused(int32_t index, uint8_t* out);

// ---- buses and effects ------------------------------------------------------------------------

QkALResult QkAL_BusCreate(uint32_t* outHandle);
QkALResult QkAL_BusDestroy(uint32_t handle);
QkALResult QkAL_BusGetParameter(uint32_t handle, int32_t parameter, double* out);
QkALResult QkAL_BusSetParameter(uint32_t handle, int32_t parameter, double value);
QkALResult QkAL_BusGetEffect(uint32_t handle, int32_t slot, int32_t* outEffect);
QkALResult QkAL_BusSetEffect(uint32_t handle, int32_t slot, int32_t effect);
QkALResult QkAL_BusClearEffect(uint32_t handle, int32_t slot);
QkALResult QkAL_BusGetNumEmitters(uint32_t handle, int32_t* out);
QkALResult QkAL_BusGetEmitterIds(uint32_t handle, int32_t* out);
QkALResult QkAL_BusClearEmitters(uint32_t handle);
QkALResult QkAL_EffectCreate(uint32_t kind, const double* values, int32_t* outHandle);
QkALResult QkAL_EffectDestroy(int32_t handle);
QkALResult QkAL_EffectSetParameter(int32_t handle, int32_t parameter, double value);
QkALResult QkAL_EffectSetSubEffect(int32_t eqHandle, int32_t index, int32_t subEffect);

// ---- other -------------------------------------------------------------------------------------

struct QkAL_EndOfPlaybackEvent {
  int32_t voiceId;
  int32_t soundId;
  uint8_t stopped;  // stopped by request rather than run out
};

QkALResult QkAL_PopEndOfPlaybackEvent(QkAL_EndOfPlaybackEvent* out);
QkALResult QkAL_LinToDb(double* out, double linear);
QkALResult QkAL_DbToLin(double* out, double decibels);

// True when no active voice plays a sound of the group.
bool Audio_GroupIsIdle(int32_t groupId);
// Readies every asset of the group, in table order.
void Audio_PrepareGroupAssets(int32_t groupId);
