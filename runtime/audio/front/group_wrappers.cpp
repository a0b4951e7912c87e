// Wrappers on audio groups (their loading is audio_chunks.cpp), recording inputs
// and sync groups.
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/data/ds_event_maps.h"

bool Audio_GroupUnload(int32_t group) {
  if (!Audio_Guard("Audio_GroupUnload")) return false;
  // True means the library accepted the unload; a refused guard and a library error both give
  // false.
  return Audio_ReportResult(QkAL_GroupUnload(group)) == Ok;
}
bool Audio_GroupIsLoaded(int32_t group) {
  // The library answers with a state number, and 2 is the one counted as loaded. A state of 1, or
  // the fallback 0, gives false.
  return Audio_Query<int32_t>("Audio_GroupIsLoaded", 0, [&](int32_t* v) { return QkAL_GroupGetState(group, v); }) ==
         2;
}
double Audio_GroupGetLoadProgress(int32_t group) {
  return Audio_Query<double>("Audio_GroupGetLoadProgress", 0.0,
                             [&](double* v) { return QkAL_GroupGetLoadProgress(group, v); });
}
const char* Audio_GroupGetName(int32_t group) {
  if (!Audio_Guard("Audio_GroupGetName")) return "<undefined>";
  // Starting from empty text covers a library call that fails without writing a name, and the test
  // below covers one that writes null, so callers get a string they can print in each case. The
  // pointer is handed on without a copy and is not the caller's to free.
  const char* name = "";
  Audio_ReportResult(QkAL_GroupGetName(group, &name));
  return name != nullptr ? name : "";
}
void Audio_GroupStopAll(int32_t group) {
  Audio_Command("Audio_GroupStopAll", [&] { return QkAL_GroupStopAll(group); });
}
float Audio_GroupGetGain(int32_t group) {
  return Audio_Query<float>("Audio_GroupGetGain", 0.0f, [&](float* v) { return QkAL_GroupGetGain(group, v); });
}
void Audio_GroupSetGain(int32_t group, int32_t fadeMilliseconds, float gain) {
  Audio_Command("Audio_GroupSetGain", [&] { return QkAL_GroupSetGain(group, fadeMilliseconds, gain); });
}
// Takes two library calls: one for the count, one to fill the ids. A refused guard or a count of
// zero or less gives an empty vector.
std::vector<int32_t> Audio_GroupGetAssetIds(int32_t group) {
  std::vector<int32_t> ids;
  if (!Audio_Guard("Audio_GroupGetAssetIds")) return ids;
  int32_t count = 0;
  Audio_ReportResult(QkAL_GroupGetNumAssets(group, &count));
  if (count <= 0) return ids;
  // The fill call is given a bare pointer and no capacity, so the vector must have its full size
  // first. Reserving would not do, as the elements have to exist before they are written through
  // data().
  ids.resize(size_t(count));
  Audio_ReportResult(QkAL_GroupGetAssetIds(group, ids.data()));
  return ids;
}

// ---- recording ----

int32_t Audio_InputStart(int32_t device) {
  return Audio_Query<int32_t>("Audio_InputStart", -1, [&](int32_t* v) { return QkAL_InputStart(device, v); });
}
// Pause and resume take no handle: they act on all inputs at once, while Audio_InputStop ends a
// single one.
void Audio_InputPause() { Audio_Command("Audio_InputPause", [] { return QkAL_InputPauseAll(); }); }
void Audio_InputResume() { Audio_Command("Audio_InputResume", [] { return QkAL_InputResumeAll(); }); }
int32_t Audio_InputStop(int32_t handle) {
  if (!Audio_Guard("Audio_InputStop")) return -1;
  // Success is 0 here, not 1, so the result must be compared with -1 and not tested as a flag.
  return Audio_ReportResult(QkAL_InputStop(handle)) == Ok ? 0 : -1;
}
int32_t Audio_InputGetCount() {
  return Audio_Query<int32_t>("Audio_InputGetCount", 0, [](int32_t* v) { return QkAL_InputGetCount(v); });
}
int32_t Audio_InputGetInfo(int32_t device) {
  if (!Audio_Guard("Audio_InputGetInfo")) return -1;
  const char* name = nullptr;
  if (Audio_ReportResult(QkAL_InputGetInfo(device, &name)) != Ok) return -1;
  // Capture is always 16 kHz mono 16-bit (buffer_s16, audio_mono).
  return CreateDsMap(5, "name", 0.0, name != nullptr ? name : "", "index", double(device), nullptr, "data_format",
                     4.0, nullptr, "sample_rate", 16000.0, nullptr, "channels", 0.0, nullptr);
}

// ---- sync groups ----

int32_t Audio_SyncGroupCreate(bool loop) {
  // The library takes the loop flag as an integer, hence the 1 or 0. A refused call yields -1, not
  // a group id.
  return Audio_Query<int32_t>("Audio_SyncGroupCreate", -1,
                              [&](int32_t* v) { return QkAL_SyncGroupCreate(loop ? 1 : 0, v); });
}
void Audio_SyncGroupFree(int32_t group) {
  Audio_Command("Audio_SyncGroupFree", [&] { return QkAL_SyncGroupFree(group); });
}
int32_t Audio_SyncGroupAddSound(int32_t group, int32_t sound) {
  // The value comes from the library, with -1 as the fallback, so callers should compare with -1
  // rather than test for nonzero.
  return Audio_Query<int32_t>("Audio_SyncGroupAddSound", -1,
                              [&](int32_t* v) { return QkAL_SyncGroupAddSound(group, sound, v); });
}
void Audio_SyncGroupPlay(int32_t group) {
  Audio_Command("Audio_SyncGroupPlay", [&] { return QkAL_SyncGroupPlay(group); });
}
void Audio_SyncGroupStop(int32_t group) {
  Audio_Command("Audio_SyncGroupStop", [&] { return QkAL_SyncGroupStop(group); });
}
void Audio_SyncGroupPause(int32_t group) {
  Audio_Command("Audio_SyncGroupPause", [&] { return QkAL_SyncGroupPause(group); });
}
void Audio_SyncGroupResume(int32_t group) {
  Audio_Command("Audio_SyncGroupResume", [&] { return QkAL_SyncGroupResume(group); });
}
float Audio_SyncGroupGetPlaybackPosition(int32_t group) {
  // The fallback of 0 is also the position of a group at its very start; the two flag queries
  // below tell whether it is playing or paused.
  return Audio_Query<float>("Audio_SyncGroupGetPlaybackPosition", 0.0f,
                            [&](float* v) { return QkAL_SyncGroupGetPlaybackPosition(group, v); });
}
bool Audio_SyncGroupIsPlaying(int32_t group) {
  return Audio_QueryFlag("Audio_SyncGroupIsPlaying", [&](uint8_t* v) { return QkAL_SyncGroupIsPlaying(group, v); });
}
bool Audio_SyncGroupIsPaused(int32_t group) {
  return Audio_QueryFlag("Audio_SyncGroupIsPaused", [&](uint8_t* v) { return QkAL_SyncGroupIsPaused(group, v); });
}
