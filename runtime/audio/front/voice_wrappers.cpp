// Wrappers on sounds, voices and the engine as a whole.
#include <limits>

#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/debug/debug_overlay_settings.h"

// The lambda may capture id by reference because Audio_Command runs it before returning. When
// Audio_Guard refuses, the lambda does not run and no result is reported.
void Audio_SoundStop(int32_t id) {
  Audio_Command("Audio_SoundStop", [&] { return QkAL_AudioStop(id); });
}
void Audio_SoundPause(int32_t id) {
  Audio_Command("Audio_SoundPause", [&] { return QkAL_AudioPause(id); });
}
void Audio_SoundResume(int32_t id) {
  Audio_Command("Audio_SoundResume", [&] { return QkAL_AudioResume(id); });
}
// A refused guard, or a failed call that wrote nothing, reads as false. So false does not prove
// that the sound is silent: its state may just not have been readable.
bool Audio_SoundIsPlaying(int32_t id) {
  return Audio_QueryFlag("Audio_SoundIsPlaying", [&](uint8_t* v) { return QkAL_AudioIsPlaying(id, v); });
}
bool Audio_SoundIsPaused(int32_t id) {
  return Audio_QueryFlag("Audio_SoundIsPaused", [&](uint8_t* v) { return QkAL_AudioIsPaused(id, v); });
}
void Audio_SoundStopAll(bool immediate) {
  Audio_Command("Audio_SoundStopAll", [&] { return QkAL_AudioStopAll(immediate ? 1 : 0); });
}
void Audio_SoundPauseAll() {
  Audio_Command("Audio_SoundPauseAll", [] { return QkAL_AudioPauseAll(); });
}
void Audio_SoundResumeAll() {
  Audio_Command("Audio_SoundResumeAll", [] { return QkAL_AudioResumeAll(); });
}
bool Audio_SoundExists(int32_t id) {
  return Audio_QueryFlag("Audio_SoundExists", [&](uint8_t* v) { return QkAL_AudioExists(id, v); });
}

int32_t Audio_Find(const char* name) {
  // Asset lookups try every kind, so a name that is no sound stays quiet.
  int32_t id = -1;
  if (!Audio_Guard("Audio_Find")) return -1;
  QkAL_AudioGetIdFromName(name, &id);
  return id;
}
// Makes the same library call as Audio_Find but reports its result, so this is the one to use
// where a failed lookup should not go unnoticed.
int32_t Audio_SoundGetIdFromName(const char* name) {
  return Audio_Query<int32_t>("Audio_SoundGetIdFromName", -1,
                              [&](int32_t* v) { return QkAL_AudioGetIdFromName(name, v); });
}

// Takes two library calls, first the count and then the ids. A refused guard or a count of 0 or
// less returns early and leaves the vector as it was, old contents included.
void Audio_SoundList(std::vector<int32_t>* out) {
  if (!Audio_Guard("Audio_SoundList")) return;
  int32_t count = 0;
  Audio_ReportResult(QkAL_AudioGetCount(&count));
  if (count <= 0) return;
  // The library writes through a bare pointer and is given no length, so the vector must hold at
  // least count elements before the call. It only grows: with 3 sounds, a vector of 2 becomes 3
  // long, while one of 8 stays 8 long.
  if (out->size() < size_t(count)) out->resize(size_t(count), 0);
  Audio_ReportResult(QkAL_AudioGetIds(out->data()));
}

const char* Audio_SoundGetName(int32_t id) {
  const char* name = Audio_Query<const char*>("Audio_SoundGetName", "<undefined>",
                                              [&](const char** v) { return QkAL_AudioGetName(id, v); });
  // The fallback above covers a call that wrote nothing; this test covers one that wrote null, so
  // callers get a printable string either way.
  return name != nullptr ? name : "<undefined>";
}
int32_t Audio_SoundGetType(int32_t id) {
  return Audio_Query<int32_t>("Audio_SoundGetType", -1, [&](int32_t* v) { return QkAL_AudioGetType(id, v); });
}
// The fallback of -1 keeps a failed query apart from a sound whose length is 0.
float Audio_SoundGetDuration(int32_t id) {
  return Audio_Query<float>("Audio_SoundGetDuration", -1.0f,
                            [&](float* v) { return QkAL_AudioGetDuration(id, v); });
}
int32_t Audio_SoundGetGroupId(int32_t id) {
  return Audio_Query<int32_t>("Audio_SoundGetGroupId", -1, [&](int32_t* v) { return QkAL_AudioGetGroupId(id, v); });
}
int32_t Audio_SoundGetIdFromVoice(int32_t voice) {
  return Audio_Query<int32_t>("Audio_SoundGetIdFromVoice", -1,
                              [&](int32_t* v) { return QkAL_AudioGetIdFromVoice(voice, v); });
}
// Falls back to 0, which is also a valid gain, so the return value alone does not tell a muted
// sound from a failed query. Audio_SoundGetPitch falls back to 1 instead.
float Audio_SoundGetGain(int32_t id) {
  return Audio_Query<float>("Audio_SoundGetGain", 0.0f, [&](float* v) { return QkAL_AudioGetGain(id, v); });
}
void Audio_SoundSetGain(int32_t id, int32_t fadeMilliseconds, float gain) {
  Audio_Command("Audio_SoundSetGain", [&] { return QkAL_AudioSetGain(id, fadeMilliseconds, gain); });
}
float Audio_SoundGetPitch(int32_t id) {
  return Audio_Query<float>("Audio_SoundGetPitch", 1.0f, [&](float* v) { return QkAL_AudioGetPitch(id, v); });
}
void Audio_SoundSetPitch(int32_t id, float pitch) {
  Audio_Command("Audio_SoundSetPitch", [&] { return QkAL_AudioSetPitch(id, pitch); });
}
float Audio_SoundGetPlaybackPosition(int32_t id) {
  return Audio_Query<float>("Audio_SoundGetPlaybackPosition", 0.0f,
                            [&](float* v) { return QkAL_AudioGetPlaybackPosition(id, v); });
}
void Audio_SoundSetPlaybackPosition(int32_t id, float seconds) {
  Audio_Command("Audio_SoundSetPlaybackPosition", [&] { return QkAL_AudioSetPlaybackPosition(id, seconds); });
}
uint32_t Audio_SoundGetListenerMask(int32_t id) {
  return Audio_Query<uint32_t>("Audio_SoundGetListenerMask", 0,
                               [&](uint32_t* v) { return QkAL_AudioGetListenerMask(id, v); });
}
void Audio_SoundSetListenerMask(int32_t id, uint32_t mask) {
  Audio_Command("Audio_SoundSetListenerMask", [&] { return QkAL_AudioSetListenerMask(id, mask); });
}
bool Audio_LoopGetState(int32_t id) {
  return Audio_QueryFlag("Audio_LoopGetState", [&](uint8_t* v) { return QkAL_LoopGetState(id, v); });
}
void Audio_LoopSetState(int32_t id, bool on) {
  Audio_Command("Audio_LoopSetState", [&] { return QkAL_LoopSetState(id, on ? 1 : 0); });
}
double Audio_LoopGetStart(int32_t id) {
  return Audio_Query<double>("Audio_LoopGetStart", 0.0, [&](double* v) { return QkAL_LoopGetStart(id, v); });
}
void Audio_LoopSetStart(int32_t id, double seconds) {
  Audio_Command("Audio_LoopSetStart", [&] { return QkAL_LoopSetStart(id, seconds); });
}
double Audio_LoopGetEnd(int32_t id) {
  return Audio_Query<double>("Audio_LoopGetEnd", 0.0, [&](double* v) { return QkAL_LoopGetEnd(id, v); });
}
void Audio_LoopSetEnd(int32_t id, double seconds) {
  Audio_Command("Audio_LoopSetEnd", [&] { return QkAL_LoopSetEnd(id, seconds); });
}

// ---- engine ----

void Audio_EngineSetNumVoices(int32_t count) {
  Audio_Command("Audio_EngineSetNumVoices", [&] { return QkAL_EngineSetNumVoices(count); });
}
void Audio_EngineSetFalloffModel(int32_t model) {
  Audio_Command("Audio_EngineSetFalloffModel", [&] { return QkAL_EngineSetFalloffModel(model); });
}
int32_t Audio_EngineGetSampleRate() {
  return Audio_Query<int32_t>("Audio_EngineGetSampleRate", 0,
                              [](int32_t* v) { return QkAL_EngineGetSampleRate(v); });
}
bool Audio_EngineIsAvailable() {
  return Audio_QueryFlag("Audio_EngineIsAvailable", [](uint8_t* v) { return QkAL_EngineIsAvailable(v); });
}
void Audio_EngineSetDebugMode(bool on) {
  // The guard is called by hand because two steps depend on it: a refusal leaves OverlayFlags
  // unchanged. Once it passes, the flags are set before the library call and are not rolled back
  // if that call fails.
  if (!Audio_Guard("Audio_EngineSetDebugMode")) return;
  // The debug overlay's audio window opens with the library's debug mode.
  OverlayFlags = on ? 0x40000010u : 0u;
  Audio_ReportResult(QkAL_EngineSetDebugMode(on ? 1 : 0));
}
void Audio_Suspend() { Audio_Command("Audio_Suspend", [] { return QkAL_Suspend(); }); }
void Audio_Unsuspend() { Audio_Command("Audio_Unsuspend", [] { return QkAL_Unsuspend(); }); }
void Audio_DevicePause() { Audio_Command("Audio_DevicePause", [] { return QkAL_DevicePause(); }); }
void Audio_DeviceResume() { Audio_Command("Audio_DeviceResume", [] { return QkAL_DeviceResume(); }); }
QkAL_DebugSignal Audio_EngineAcquireDebugSignal() {
  return Audio_Query<QkAL_DebugSignal>("Audio_EngineAcquireDebugSignal", QkAL_DebugSignal{},
                                       [](QkAL_DebugSignal* v) { return QkAL_EngineAcquireDebugSignal(v); });
}
void Audio_EngineReleaseDebugSignal() {
  Audio_Command("Audio_EngineReleaseDebugSignal", [] { return QkAL_EngineReleaseDebugSignal(); });
}
// Returns an array made with new[] that the caller must release with delete[]; its length is in
// *count. Test the pointer, not the count: a refused guard leaves *count unwritten, and a failed
// second call leaves it at the number of sources although null is returned.
QkAL_DebugSourceInfo* Audio_EngineGetDebugInfo(int32_t* count) {
  if (!Audio_Guard("Audio_EngineGetDebugInfo")) return nullptr;
  *count = 0;
  Audio_ReportResult(QkAL_EngineGetNumSources(count));
  if (*count <= 0) return nullptr;
  // The trailing () value-initialises the records, so their contents are defined before the
  // library fills them.
  auto* records = new QkAL_DebugSourceInfo[size_t(*count)]();
  if (Audio_ReportResult(QkAL_EngineGetDebugInfo(records)) != Ok) {
    delete[] records;
    return nullptr;
  }
  return records;
}
void Audio_EngineInvokeCallback() { Audio_Guard("Audio_EngineInvokeCallback"); }
// Both pointers are read as well as written, so they must point to initialised values, which the
// library gets as starting contents. The active count is the return value, and 0 also stands for a
// refused guard or a failed call.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots) {
  if (!Audio_Guard("Audio_EngineGetNumEmitters")) return 0;
  // Works on copies, so a failed call leaves the caller's two values untouched; they are written
  // back only after Ok.
  int32_t last = *highest, length = *slots, active = 0;
  if (Audio_ReportResult(QkAL_EngineGetNumEmitters(&last, &length, &active)) != Ok) return 0;
  *highest = last;
  *slots = length;
  return active;
}

// ---- conversions ----

double Audio_LinToDb(double linear) {
  return Audio_Query<double>("Audio_LinToDb", -std::numeric_limits<double>::infinity(),
                             [&](double* v) { return QkAL_LinToDb(v, linear); });
}
double Audio_DbToLin(double decibels) {
  return Audio_Query<double>("Audio_DbToLin", 0.0, [&](double* v) { return QkAL_DbToLin(v, decibels); });
}
