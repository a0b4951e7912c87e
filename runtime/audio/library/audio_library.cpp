/*
 * Holds the one library object that the audio entry points share and gives narrow access to it:
 * the tick time, voice ids, emitters, the falloff model and the AL sources. Audio_CreateSources
 * fills the slot-to-source table that Audio_SourceOfSlot reads, and Audio_DeleteSources empties it
 * again.
 */
#include "runtime/audio/library/audio_library.h"

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/mixer/audio_emitter.h"

namespace {
// Voice ids are never reused in a process, across library restarts too.
int32_t g_NextVoiceId = 400001;
}  // namespace

AudioLibrary& Audio_Library() {
  static AudioLibrary library;
  return library;
}

std::vector<int32_t>& Audio_SourceIdTable() { return Audio_Library().sourceIds; }
int32_t Audio_GetGlobalListenerMask() { return int32_t(Audio_Library().globalListenerMask); }
EndOfPlaybackQueue* Audio_GetEndOfPlaybackQueue() { return Audio_Library().endOfPlayback; }
int64_t Audio_GetLastTickTime() { return Audio_Library().lastTickTime.load(); }
void Audio_SetLastTickTime(int64_t nanoseconds) { Audio_Library().lastTickTime.store(nanoseconds); }
int32_t Audio_TakeNextVoiceId() { return g_NextVoiceId++; }
int32_t Audio_PeekNextVoiceId() { return g_NextVoiceId; }

AudioEmitter* Audio_GetActiveEmitter(int32_t index) {
  const std::vector<AudioEmitter*>& emitters = Audio_Library().emitters;
  if (index < 0 || size_t(index) >= emitters.size()) return nullptr;
  AudioEmitter* e = emitters[size_t(index)];
  // A freed emitter keeps its slot with active cleared, so a pointer in the table is not enough to
  // answer it.
  return e && e->active ? e : nullptr;
}

int32_t Audio_FalloffToDistanceModel(int32_t model) {
  if (model == 0) return 0;
  // Models 1 to 8 map onto consecutive AL numbers: 3 gives 0xD003.
  if (model >= 1 && model <= 8) return 0xD000 + model;
  return -1;
}

int32_t Audio_GetDistanceModel() {
  int32_t model = Audio_FalloffToDistanceModel(Audio_Library().falloffModel);
  if (model < 0) QkAL_Log(2, "Audio falloff is an unknown model\n");
  return model;
}

int32_t Audio_SourceOfSlot(int32_t slot) {
  const std::vector<int32_t>& ids = Audio_Library().sourceIds;
  return slot >= 0 && size_t(slot) < ids.size() ? ids[size_t(slot)] : 0;
}

void Audio_CreateSources(int32_t count) {
  AudioLibrary& lib = Audio_Library();
  // The table gets its full size first, because qkalGenSources writes the ids straight into it.
  lib.sourceIds.assign(size_t(std::max(count, 0)), 0);
  lib.sourcesMade = true;
  qkalGenSources(count, lib.sourceIds.data());
  qkal::Check("Generating sources", "Audio_CreateSources");
}

void Audio_DeleteSources() {
  AudioLibrary& lib = Audio_Library();
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine || !lib.sourcesMade) return;
  // The smaller of the two counts is used, so the delete does not read past the table when the
  // engine's voice number differs from its size.
  int32_t count = int32_t(std::min<uint64_t>(engine->GetNumVoices(), lib.sourceIds.size()));
  qkalDeleteSources(count, lib.sourceIds.data());
  qkal::Check("Deleting sources", "Audio_DeleteSources");
  lib.sourceIds.clear();
  lib.sourcesMade = false;
}
