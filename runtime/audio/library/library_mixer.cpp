// Entry points on sync groups, buses and effects, the end-of-playback events and
// the decibel conversions.
#include <cmath>

#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/effects/eq_effect.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/mixer/audio_emitter.h"
#include "runtime/audio/mixer/bus_registry.h"

using qkal::Fail;

// ---- sync groups ---------------------------------------------------------------------

namespace {

// The engine's sync group at the index; null with the failure reported.
SyncGroup* FindSyncGroup(int32_t index, QkALResult* failure) {
  // The instance is read again on each call, because start-up and shutdown replace it.
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) {
    *failure = Fail(NotInitialised, qkal::kNoEngine);
    return nullptr;
  }
  SyncGroup* group = engine->GetSyncGroup(index);
  if (!group) *failure = Fail(NotFound, "Index did not map to an existing audio sync group\n");
  return group;
}

// Shared path of the sync group calls: finds the group and runs the action on it. If the lookup
// fails, its error is returned and the action does not run, so outputs the action would write stay
// untouched.
template <class Action>
QkALResult OnSyncGroup(int32_t index, Action action) {
  QkALResult failure = Ok;
  SyncGroup* group = FindSyncGroup(index, &failure);
  if (!group) return failure;
  action(group);
  return Ok;
}

}  // namespace

// The index written here is what the other sync group calls take. The loop value is passed to the
// engine as given.
QkALResult QkAL_SyncGroupCreate(int32_t loop, int32_t* outIndex) {
  if (!outIndex) return Fail(NullArgument, qkal::kNullArgument);
  AudioEngine* engine = *AudioEngine_GetInstance();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  *outIndex = engine->CreateSyncGroup(loop);
  return Ok;
}

QkALResult QkAL_SyncGroupFree(int32_t index) {
  QkALResult failure = Ok;
  // The lookup serves to report a missing engine or group; the engine itself frees by index. Its
  // success also shows that the instance read on the next line is not null.
  if (!FindSyncGroup(index, &failure)) return failure;
  (*AudioEngine_GetInstance())->FreeSyncGroup(index);
  return Ok;
}

// Checks run from the outside in: engine, sound, the sound's audio group, then the sync group.
// Nothing is changed until all have passed.
QkALResult QkAL_SyncGroupAddSound(int32_t index, int32_t soundId, int32_t* outTrack) {
  if (!outTrack) return Fail(NullArgument, qkal::kNullArgument);
  if (!*AudioEngine_GetInstance()) return Fail(NotInitialised, qkal::kNoEngine);
  // Sync groups take assets, not playing voices, so a voice id is treated like an unknown sound
  // and gives NotFound.
  const SoundRecord* sound = Audio_IsVoiceId(soundId) ? nullptr : Audio_LookupAsset(soundId);
  if (!sound) return Fail(NotFound, qkal::kNoAsset);
  if (!AudioGroupManager::Get().IsLoaded(sound->groupId))
    return Fail(InvalidOperation, "Audio group for asset has not been loaded\n");
  return OnSyncGroup(index, [&](SyncGroup* g) {
    // A new sound becomes the last track, so its number is the count less one: the third sound
    // added is track 2.
    g->AddSound(soundId);
    *outTrack = g->GetTrackCount() - 1;
  });
}

// This call and the three after it differ only in the method they run. None tests the group's
// state first, so what a call does to a stopped or paused group is up to SyncGroup.
QkALResult QkAL_SyncGroupPlay(int32_t index) { return OnSyncGroup(index, [](SyncGroup* g) { g->Play(); }); }
QkALResult QkAL_SyncGroupStop(int32_t index) { return OnSyncGroup(index, [](SyncGroup* g) { g->Stop(); }); }
QkALResult QkAL_SyncGroupPause(int32_t index) { return OnSyncGroup(index, [](SyncGroup* g) { g->Pause(); }); }
QkALResult QkAL_SyncGroupResume(int32_t index) { return OnSyncGroup(index, [](SyncGroup* g) { g->Resume(); }); }

QkALResult QkAL_SyncGroupGetPlaybackPosition(int32_t index, float* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  // The lambda holds a copy of the pointer, and out is written only if the group exists.
  return OnSyncGroup(index, [out](SyncGroup* g) { *out = g->GetPlaybackPosition(); });
}

QkALResult QkAL_SyncGroupIsPlaying(int32_t index, uint8_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  // A paused group counts as playing too; QkAL_SyncGroupIsPaused tells the two apart.
  return OnSyncGroup(index, [out](SyncGroup* g) {
    *out = g->GetState() == SyncGroup::kPlaying || g->GetState() == SyncGroup::kPaused;
  });
}

QkALResult QkAL_SyncGroupIsPaused(int32_t index, uint8_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  return OnSyncGroup(index, [out](SyncGroup* g) { *out = g->GetState() == SyncGroup::kPaused; });
}

// ---- buses and effects -----------------------------------------------------------------

namespace {

constexpr const char* kNoBus = "Handle did not map to an existing audio bus\n";
constexpr const char* kNoEffect = "Handle did not map to an existing audio effect\n";

// The bus with the handle; null with the failure reported (no mixer, no bus).
AudioBus* FindBus(uint32_t handle, QkALResult* failure) {
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!registry) {
    *failure = Fail(NotInitialised, qkal::kNoMixer);
    return nullptr;
  }
  AudioBus* bus = registry->FindBus(handle);
  if (!bus) *failure = Fail(NotFound, kNoBus);
  return bus;
}

// Returns a shared reference, so the effect stays alive for the caller even if its registry entry
// is removed in the meantime. Null means that the failure has been set.
std::shared_ptr<AudioEffect> FindEffect(int32_t handle, QkALResult* failure) {
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!registry) {
    *failure = Fail(NotInitialised, qkal::kNoMixer);
    return nullptr;
  }
  std::shared_ptr<AudioEffect> effect = registry->FindEffect(handle);
  if (!effect) *failure = Fail(NotFound, kNoEffect);
  return effect;
}

}  // namespace

// The handle is a registry number, not a pointer; the bus calls below look it up afresh each time.
QkALResult QkAL_BusCreate(uint32_t* outHandle) {
  if (!outHandle) return Fail(NullArgument, qkal::kNullArgument);
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!registry) return Fail(NotInitialised, qkal::kNoMixer);
  *outHandle = registry->CreateBus();
  return Ok;
}

QkALResult QkAL_BusDestroy(uint32_t handle) {
  // Handle 0 is the main bus. It is refused before the registry is asked for, so the answer is the
  // same with or without a mixer.
  if (handle == 0) return Fail(InvalidOperation, "Cannot free main audio bus\n");
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  // Without a mixer there is no bus left to destroy, so this counts as success, while the other
  // bus calls report NotInitialised.
  if (!registry) return Ok;
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  registry->DestroyBus(bus);
  return Ok;
}

// Parameter 0 is bypass, read as 1.0 or 0.0, and parameter 1 is the gain. Another number is an
// error and leaves out unwritten.
QkALResult QkAL_BusGetParameter(uint32_t handle, int32_t parameter, double* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  if (parameter == 0)
    *out = bus->GetBypass() ? 1.0 : 0.0;
  else if (parameter == 1)
    *out = bus->GetGain();
  else
    return Fail(InvalidOperation, "Attempted to get unknown bus parameter\n");
  return Ok;
}

// Mirrors QkAL_BusGetParameter. A value other than 0.0 turns bypass on. The gain is rounded to
// float on its way in, so 0.1 reaches the bus as about 0.100000001.
QkALResult QkAL_BusSetParameter(uint32_t handle, int32_t parameter, double value) {
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  if (parameter == 0)
    bus->SetBypass(value != 0.0);
  else if (parameter == 1)
    bus->SetGain(double(float(value)));
  else
    return Fail(InvalidOperation, "Attempted to set unknown bus parameter\n");
  return Ok;
}

QkALResult QkAL_BusGetEffect(uint32_t handle, int32_t slot, int32_t* outEffect) {
  if (!outEffect) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  // An empty slot is not an error: it reads as -1.
  std::shared_ptr<AudioEffect> effect = bus->GetEffect(slot);
  *outEffect = effect ? int32_t(effect->GetId()) : -1;
  return Ok;
}

QkALResult QkAL_BusSetEffect(uint32_t handle, int32_t slot, int32_t effectHandle) {
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  // Both handles are resolved before the slot is touched, so an unknown effect leaves the one
  // already there in place. The reference is then moved into the bus.
  std::shared_ptr<AudioEffect> effect = FindEffect(effectHandle, &failure);
  if (!effect) return failure;
  bus->SetEffect(slot, std::move(effect));
  return Ok;
}

QkALResult QkAL_BusClearEffect(uint32_t handle, int32_t slot) {
  // The highest slot number is 7; a larger one is refused before the bus is looked up.
  if (slot > 7) return Fail(InvalidValue, "Attempted to clear a non-existent effect slot\n");
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  // Read before the slot is emptied, since afterwards there would be no telling whether it held
  // anything. This reference also keeps the old effect alive until SetEffect has returned.
  std::shared_ptr<AudioEffect> old = bus->GetEffect(slot);
  bus->SetEffect(slot, nullptr);
  if (!old) return Fail(InvalidOperation, "Attempted to clear an empty bus slot\n");
  return Ok;
}

QkALResult QkAL_BusGetNumEmitters(uint32_t handle, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  *out = int32_t(bus->GetEmitters().size());
  return Ok;
}

// The ids are positions in the library's emitter list, written in ascending order. Inactive
// emitters are left out. The caller's array needs room for every active emitter on the bus, as no
// count is returned.
QkALResult QkAL_BusGetEmitterIds(uint32_t handle, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  const std::vector<AudioEmitter*>& emitters = Audio_Library().emitters;
  for (size_t i = 0; i < emitters.size(); ++i)
    if (emitters[i]->active && emitters[i]->GetBus() == bus) *out++ = int32_t(i);
  return Ok;
}

QkALResult QkAL_BusClearEmitters(uint32_t handle) {
  QkALResult failure = Ok;
  AudioBus* bus = FindBus(handle, &failure);
  if (!bus) return failure;
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  // Clearing gives the emitters back through AddEmitter, which names no bus, and that is refused
  // for the main bus. The registry needs no null test, since FindBus has just used it.
  if (bus == registry->GetMainBus()) return Fail(InvalidOperation, "Cannot clear emitters on the main audio bus\n");
  // Walks the library's list and not the bus's own, which may change as emitters are given back
  // during the loop.
  for (AudioEmitter* e : Audio_Library().emitters)
    if (e->GetBus() == bus) registry->AddEmitter(e);
  return Ok;
}

// The values array must hold what the effect kind reads from it, since no length is passed. A
// negative id from the registry means an unknown kind, and outHandle is then left unwritten.
QkALResult QkAL_EffectCreate(uint32_t kind, const double* values, int32_t* outHandle) {
  if (!outHandle || !values) return Fail(NullArgument, qkal::kNullArgument);
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  if (!registry) return Fail(NotInitialised, qkal::kNoMixer);
  int32_t id = registry->AddEffect(kind, values);
  if (id < 0) return Fail(InvalidValue, "Value does not map to an audio effect type\n");
  *outHandle = id;
  return Ok;
}

// Succeeds without a mixer as well, so effects can be dropped after shutdown.
QkALResult QkAL_EffectDestroy(int32_t handle) {
  if (AudioBusRegistry* registry = AudioBusRegistry_Get()) registry->RemoveEffect(handle);
  return Ok;
}

// Only the handle is checked here. The parameter number goes to the effect as given, and the
// result is Ok whatever the effect makes of it.
QkALResult QkAL_EffectSetParameter(int32_t handle, int32_t parameter, double value) {
  QkALResult failure = Ok;
  std::shared_ptr<AudioEffect> effect = FindEffect(handle, &failure);
  if (!effect) return failure;
  effect->SetParameter(parameter, value);
  return Ok;
}

// Only an EQ has bands, eight of them: another effect or another slot is refused.
QkALResult QkAL_EffectSetSubEffect(int32_t eqHandle, int32_t index, int32_t subEffect) {
  QkALResult failure = Ok;
  std::shared_ptr<AudioEffect> effect = FindEffect(eqHandle, &failure);
  if (!effect) return failure;
  // FindEffect returns effects of any kind, and the cast picks out the EQ: it gives null for
  // another type, which is reported as an unknown effect.
  auto* eq = dynamic_cast<EQEffect*>(effect.get());
  if (!eq) return Fail(NotFound, kNoEffect);
  if (index < 0 || index >= EQEffect::kBands) return Fail(InvalidValue, "Attempted to set a non-existent EQ band\n");
  AudioBusRegistry* registry = AudioBusRegistry_Get();
  // Looked up before the lock is taken, so the lock covers just the change of band. The registry
  // exists, because the EQ was found through it. The lookup reports no failure: an unknown
  // subEffect reaches SetBand as null.
  std::shared_ptr<AudioEffect> band = registry->FindEffect(subEffect);
  QkALLock hold(registry->GetLock());  // a bus may be running the EQ
  eq->SetBand(index, band);
  return Ok;
}

// ---- other -------------------------------------------------------------------------------

QkALResult QkAL_PopEndOfPlaybackEvent(QkAL_EndOfPlaybackEvent* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue();
  // The zeros are placeholders that PopOutput overwrites; they are not read unless it succeeds.
  EndOfPlaybackRecord record(0, 0);
  if (!records || !records->PopOutput(&record)) return NothingPending;
  *out = {record.GetVoiceId(), record.GetSoundId(), uint8_t(record.WasStopped())};
  return Ok;
}

// Treats the value as an amplitude ratio, hence the factor 20: 0.5 gives about -6.02 and 1.0 gives
// 0. Zero gives minus infinity and a negative value gives NaN, both returned with Ok.
QkALResult QkAL_LinToDb(double* out, double linear) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = 20.0 * std::log10(linear);
  return Ok;
}

// Inverse of QkAL_LinToDb: -20 gives 0.1, 0 gives 1.0 and minus infinity gives 0.
QkALResult QkAL_DbToLin(double* out, double decibels) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = std::pow(10.0, decibels / 20.0);
  return Ok;
}
