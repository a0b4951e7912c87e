// The library's start-up, shutdown, per-frame tick, suspension, voice count,
// falloff model and debug entry points.
#include <algorithm>
#include <list>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/al/device_handover.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/engine/audio_engine.h"
#include "runtime/audio/engine/audio_group_manager.h"
#include "runtime/audio/engine/audio_input_registry.h"
#include "runtime/audio/engine/audio_listener.h"
#include "runtime/audio/engine/audio_noise.h"
#include "runtime/audio/engine/end_of_playback.h"
#include "runtime/audio/engine/sync_group.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/library_voices.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/mixer/audio_emitter.h"
#include "runtime/audio/mixer/bus_registry.h"

using qkal::Check;
using qkal::Fail;

namespace {

// AudioEngine_GetInstance gives the address of the instance pointer, so the result is null while
// no engine exists. The entry points below test for that and answer NotInitialised.
AudioEngine* Engine() { return *AudioEngine_GetInstance(); }

// Each voice is taken off its emitter and its gain fade is cancelled before the delete, so that
// neither is left referring to freed memory. Callers stop the voices first; nothing here touches a
// source.
void FreeVoices() {
  AudioLibrary& lib = Audio_Library();
  for (AudioNoise* v : lib.voices) {
    v->DetachFromEmitter();
    v->CancelGainFade();
    delete v;
  }
  lib.voices.clear();
  // Play queues must not keep pointing at the voices just freed.
  for (auto& queue : Audio_GetSoundTables().queues)
    if (queue) queue->queueVoice = nullptr;
}

// Tasks that failed stop their voices at once, after their message was logged.
void HandleFailedDecodingTask(AudioEngine* engine) {
  // The pool hands its finished tasks over into this local list. Without a pool the list stays
  // empty and the loop does nothing.
  std::list<DecodeTask> tasks;
  if (DecodeWorkerPool* pool = engine->GetDecodePool()) pool->TakeFinishedTasks(tasks);
  for (DecodeTask& task : tasks) {
    // Tasks in another state need nothing more here and go away with the list.
    if (task.GetState() != DecodeTask::kFailed) continue;
    QkAL_Log(2, "Error: %s", task.GetError().c_str());
    AudioNoise* voice = Audio_FindVoice(task.GetVoiceId());
    // The voice may have gone by the time its task reports; the log line is then the only trace of
    // the failure.
    if (!voice) continue;
    // The queue is told by source slot, so this must come while the voice still has its slot.
    // Releasing the voice is the last step for the same reason.
    if (EndOfPlaybackQueue* records = Audio_GetEndOfPlaybackQueue()) records->OnSourceStopped(voice->sourceSlot);
    Audio_StopSourceNow(voice->SourceId());
    Check("Stopping source", "HandleFailedDecodingTask");
    Audio_ReleaseNoise(voice);
  }
}

}  // namespace

// Builds in order of dependence: engine and bus registry, device, context, engine start, then the
// sources, distance model and listener, which work through the current context. Moving a step up
// would run it before what it needs exists.
QkALResult QkAL_Init() {
  AudioLibrary& lib = Audio_Library();
  // The device's callback renders through the bus registry and asks the engine
  // for its debug copy, on its own thread, from the moment the device opens:
  // both exist before it does. The engine starts once the context is current
  // (its stream queues make AL buffers).
  AudioEngine_Create();
  AudioBusRegistry_Create();
  ALCdevice_struct* device = ALCdevice_OpenOutput();
  ALCcontext_struct* context = qkalcCreateContext(device);
  qkalcMakeContextCurrent(context);
  Engine()->Init();
  // A listener left from an earlier start is kept rather than leaked; QkAL_Quit deletes it and
  // nulls the pointer so that the next start makes a new one.
  if (!lib.listener) lib.listener = new AudioListener;
  Audio_CreateSources(int32_t(Engine()->GetNumVoices()));
  qkalDistanceModel(al::kInverseDistance);
  Check("Setting distance model", "QkAL_Init");
  lib.listener->SetPosition(0, 0, 0);
  // Read in AL's order, the first three numbers are the facing direction, +z, and the last three
  // the up direction, +y.
  lib.listener->SetOrientation(0, 0, 1, 0, 1, 0);
  // Group 0 gets no separate load call: the sounds it already holds are prepared now and its state
  // is set to loaded by hand. SoundRecord::Prepare skips sounds that have no encoded data yet or
  // are streamed.
  if (AudioGroup* group0 = AudioGroupManager::Get().Find(0)) {
    for (SoundRecord* s : group0->GetAssets()) s->Prepare();
    group0->SetState(AudioGroup::kLoaded);
  }
  if (!lib.endOfPlayback) lib.endOfPlayback = new EndOfPlaybackQueue;
  return Ok;
}

// Takes things down so that users go before what they use: voices stop first, then the output
// device closes, because its callback renders through the bus registry on another thread. The
// registry itself goes near the end.
QkALResult QkAL_Quit() {
  AudioLibrary& lib = Audio_Library();
  for (AudioNoise* v : lib.voices) Audio_StopSoundNoise(v, true);
  for (auto& [handle, input] : AudioInputRegistry::Get().GetEntries()) {
    if (!input->active) continue;
    // The capture devices must be closed while the entries that hold them still exist; Clear drops
    // the entries afterwards.
    if (input->capture) ALCdevice_CloseCapture(input->capture);
    input->active = false;
  }
  AudioInputRegistry::Get().Clear();
  ALCcontext_struct* context = qkalcGetCurrentContext();
  if (ALCdevice_struct* device = qkalcGetContextsDevice(context)) {
    ALCdevice_CloseOutput(device);
    // The context outlives its device by a few steps, so the pointer is cleared to keep later
    // calls from reaching the closed device through it.
    qkalcSetContextsDevice(context, nullptr);
  }
  // Sources belong to the context, so they are deleted while it is still current.
  Audio_DeleteSources();
  if (AudioEngine* engine = Engine()) {
    engine->Shutdown();
    AudioEngine_Destroy();
  }
  if (context) {
    // A context should not be destroyed while current, so it is released first.
    qkalcMakeContextCurrent(nullptr);
    qkalcDestroyContext(context);
  }
  delete lib.listener;
  lib.listener = nullptr;
  // Groups hold plain pointers to the sound records, so they are emptied before the tables below
  // free those records.
  AudioGroupManager::Get().Clear();
  for (AudioEmitter* e : lib.emitters) delete e;
  lib.emitters.clear();
  SoundTables& tables = Audio_GetSoundTables();
  // FreeALBuffer also cancels a fade running on the record's gain, so it has to run on each record
  // before clear() destroys them.
  for (auto* table : {&tables.assets, &tables.bufferSounds, &tables.queues, &tables.streams}) {
    for (auto& record : *table)
      if (record) record->FreeALBuffer();
    table->clear();
  }
  lib.queueEvents.clear();
  // Names and name index are tied to the asset table by position. They are emptied together with
  // it, or a later QkAL_AudioCreate would find names for slots that hold nothing.
  lib.assetNames.clear();
  lib.assetIndex.clear();
  FreeVoices();
  AudioBusRegistry_Destroy();
  delete lib.endOfPlayback;
  lib.endOfPlayback = nullptr;
  return Ok;
}

// Once per frame. While the engine is suspended the call succeeds without doing anything, so
// voices, fades and queues stay as they were.
QkALResult QkAL_Tick() {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (engine->IsSuspended()) return Ok;
  AudioLibrary& lib = Audio_Library();
  // A device change is dealt with first, so that the rest of the tick works on the reopened
  // device.
  if (Audio_ConsumeDeviceChange()) Audio_ReopenOutputDevice();
  if (lib.endOfPlayback) lib.endOfPlayback->Collect();
  for (AudioNoise* v : lib.voices) {
    if (!v->active) continue;
    // Stopped voices are released for reuse but stay in lib.voices: the loop depends on
    // Audio_ReleaseNoise not adding or removing elements there.
    if (Audio_GetVoiceState(v, "QkAL_Tick") == al::kStopped) Audio_ReleaseNoise(v);
  }
  engine->TickSyncGroups();
  const int64_t now = Audio_SteadyNow();
  // Zero stands for "no tick yet", so the first time is kept from then on. Suspended ticks return
  // earlier and do not move lastTickTime.
  if (lib.firstTickTime == 0) lib.firstTickTime = now;
  lib.lastTickTime.store(now);
  AudioGroupManager::Get().Tick();
  if (lib.listener) lib.listener->Update();
  HandleFailedDecodingTask(engine);
  // Fades advance before the loop below computes gains, so the sources get this tick's values and
  // not the last one's.
  AudioGain_UpdateFades();
  for (AudioNoise* v : lib.voices) {
    // A voice that is fading out is left alone, because writing its computed gain here would undo
    // the fade on its source.
    if (!v->active || v->fadingOut) continue;
    qkalSourcef(v->SourceId(), al::kGain, v->ComputeGain());
    Check("Setting source gain", "QkAL_Tick");
  }
  for (AudioEmitter* e : lib.emitters) {
    if (!e || !e->active) continue;
    // Voices follow their emitter: position and velocity are copied to each voice's source every
    // tick. The emitter's voice list may contain empty entries.
    for (AudioNoise* v : e->GetVoices()) {
      if (!v) continue;
      qkalSource3f(v->SourceId(), al::kPosition, e->position[0], e->position[1], e->position[2]);
      Check("Setting source position", "QkAL_Tick");
      qkalSource3f(v->SourceId(), al::kVelocity, e->velocity[0], e->velocity[1], e->velocity[2]);
      Check("Setting source velocity", "QkAL_Tick");
    }
  }
  const auto& queues = Audio_GetSoundTables().queues;
  for (size_t i = 0; i < queues.size(); ++i) {
    if (!queues[i]) continue;
    // Queue ids start at 200000 and follow the table position, so the queue in slot 3 is looked
    // for as sound 200003.
    const int32_t id = int32_t(200000 + i);
    AudioNoise* voice = nullptr;
    for (AudioNoise* v : lib.voices) {
      // An earlier voice of the same queue may still be fading out. It is passed over, so that the
      // queue is matched with the voice that is really playing it.
      if (v->soundId != id || v->fadingOut) continue;
      voice = v;
      break;
    }
    // Called for each existing queue, with a null voice when none is playing it.
    Audio_UpdateQueue(voice, id, false);
  }
  return Ok;
}

// Lets the decode pool do work on the calling thread between ticks. A suspended engine or a
// missing pool makes this a successful call with no effect.
QkALResult QkAL_SubTick() {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (!engine->IsSuspended())
    if (DecodeWorkerPool* pool = engine->GetDecodePool()) pool->RunOnCaller();
  return Ok;
}

// After this QkAL_Tick and QkAL_SubTick return Ok at once, until QkAL_Unsuspend.
QkALResult QkAL_Suspend() {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  engine->Suspend();
  return Ok;
}

QkALResult QkAL_Unsuspend() {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  engine->Resume();
  return Ok;
}

// Goes straight to the ALC layer and asks for no engine, unlike QkAL_Suspend, which sets the state
// that the tick tests.
QkALResult QkAL_DevicePause() {
  qkalcDevicePause();
  return Ok;
}

QkALResult QkAL_DeviceResume() {
  qkalcDeviceResume();
  return Ok;
}

// A new count discards all voices and sources and makes fresh ones, so whatever is playing stops.
// Negative counts become 0 and counts above kMaxVoices are cut to it, both with an Ok result.
QkALResult QkAL_EngineSetNumVoices(int32_t count) {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (count < 0) count = 0;
  // Every voice holds a source and half a buffer queue: a count far past what
  // any mix plays at once would only take the memory of the whole machine.
  if (count > kMaxVoices) {
    QkAL_Log(2, "Audio channel count %d is more than the %d voices the library plays; it plays %d\n", count,
             kMaxVoices, kMaxVoices);
    count = kMaxVoices;
  }
  // Compared after the limits are applied: asking for more than kMaxVoices when kMaxVoices are
  // already in place interrupts nothing.
  if (uint64_t(count) == engine->GetNumVoices()) return Ok;
  QkAL_Log(4, "Setting audio channel count to %d\n", count);
  AudioLibrary& lib = Audio_Library();
  // Sync groups hold voices and sources that are about to go.
  for (SyncGroup* group : engine->GetSyncGroups())
    if (group && group->GetState() != SyncGroup::kStopped) group->ForceStop();
  const size_t n = lib.voices.size();
  for (size_t i = 0; i < n; ++i) Audio_StopSoundNoise(lib.voices[i], true);
  // The old count must be read before SetNumVoices replaces it. The smaller number keeps the
  // delete call inside the id list: with 128 voices set but 100 ids held, 100 are deleted.
  const int32_t oldCount = int32_t(std::min<uint64_t>(engine->GetNumVoices(), lib.sourceIds.size()));
  engine->SetNumVoices(uint64_t(count));
  if (lib.sourcesMade) {
    qkalDeleteSources(oldCount, lib.sourceIds.data());
    Check("Deleting sources", "QkAL_EngineSetNumVoices");
    lib.sourceIds.clear();
    lib.sourcesMade = false;
  }
  // The stopped voices still name sources deleted just above, so they go before
  // Audio_CreateSources makes the new set.
  FreeVoices();
  // Records are made by source slot, and the slots are about to be renewed, so what is pending is
  // flushed first.
  if (lib.endOfPlayback) lib.endOfPlayback->FlushAll();
  Audio_CreateSources(count);
  return Ok;
}

QkALResult QkAL_EngineSetFalloffModel(int32_t model) {
  const int32_t alModel = Audio_FalloffToDistanceModel(model);
  // A negative mapping means an unknown model; neither AL nor the stored model has changed at that
  // point.
  if (alModel < 0) return Fail(InvalidValue, "Value does not map to an audio falloff model\n");
  qkalDistanceModel(alModel);
  Check("Setting distance model", "QkAL_EngineSetFalloffModel");
  // The caller's number is stored, not the AL constant it maps to.
  Audio_Library().falloffModel = model;
  return Ok;
}

QkALResult QkAL_EngineSetDebugMode(int32_t on) {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  engine->SetDebugMode(on != 0);
  return Ok;
}

// Needs debug mode to be on. When no block is ready the call still returns Ok with null samples
// and zero counts, so callers must test samples. The pointer leads into the engine's own block,
// which QkAL_EngineReleaseDebugSignal gives back.
QkALResult QkAL_EngineAcquireDebugSignal(QkAL_DebugSignal* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (!engine->GetDebugMode()) return Fail(InvalidOperation, "Debug mode is not enabled\n");
  AudioBuffer* block = engine->AcquireDebugSignal();
  out->samples = block ? block->GetData() : nullptr;
  out->frames = block ? block->GetFrames() : 0;
  out->channels = block ? block->GetChannels() : 0;
  return Ok;
}

QkALResult QkAL_EngineReleaseDebugSignal() {
  AudioEngine* engine = Engine();
  if (!engine) return Fail(NotInitialised, qkal::kNoEngine);
  if (!engine->GetDebugMode()) return Fail(InvalidOperation, "Debug mode is not enabled\n");
  engine->ReleaseDebugSignal();
  return Ok;
}

// Counts the sources of the current context, which is also the number of entries
// QkAL_EngineGetDebugInfo writes.
QkALResult QkAL_EngineGetNumSources(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  ALContextCall call;
  if (!call.get()) return Fail(NotInitialised, "Audio context has not been initialised\n");
  *out = int32_t(call.get()->sources.size());
  return Ok;
}

// Writes one entry per source in the context's order, moving out along, so the caller's array
// needs room for as many entries as QkAL_EngineGetNumSources reports.
QkALResult QkAL_EngineGetDebugInfo(QkAL_DebugSourceInfo* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  ALContextCall call;
  if (!call.get()) return Fail(NotInitialised, "The audio context has not been initialised\n");
  for (const ALsource* s : call.get()->sources) {
    QkAL_DebugSourceInfo& info = *out++;
    const ALbuffer* b = s->currentBuffer;
    info.sourceId = s->id;
    info.bufferId = b ? b->id : -1;
    // Points into the buffer's own string, so it holds only as long as the buffer and its name do.
    // A source without a buffer and a buffer without a name both read "none".
    info.bufferName = b && !b->name.empty() ? b->name.c_str() : "none";
    info.syncParent = s->syncMaster ? s->syncMaster->id : -1;
    info.queuedBuffers = s->buffersQueued;
    // In 1/65535 steps; a script may make a sound louder than the field holds,
    // which then reads as its largest value.
    info.gain = al::TruncatedToInt(double(s->currentGain) * 65535.0);
    info.sampleOffset = uint32_t(s->sampleOffset);
    // Share of the current buffer already played: offset 22050 of 44100 frames gives 0.5. The
    // frame count test keeps an empty buffer from causing a division by zero.
    info.progress = b && b->frameCount > 0 ? float(s->sampleOffset) / float(b->frameCount) : 0.0f;
    switch (s->state) {
      case al::kInitial: info.state = 0; break;
      case al::kWaiting: info.state = 1; break;
      case al::kPlaying: info.state = 2; break;
      case al::kPaused: info.state = 3; break;
      case al::kStopping: info.state = 4; break;
      case al::kStopped: info.state = 5; break;
      default: break;
    }
  }
  return Ok;
}

// Answers 1 without asking for an engine, so it can be called before QkAL_Init.
QkALResult QkAL_EngineIsAvailable(uint8_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = 1;
  return Ok;
}

// The string belongs to the ALC layer, and the caller must not free it.
QkALResult QkAL_EngineGetDeviceName(const char** out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = qkalcGetString(qkalcGetContextsDevice(qkalcGetCurrentContext()), al::kDeviceSpecifier);
  return Ok;
}

// Read from the device open now, so the rate may differ after the device has been reopened.
QkALResult QkAL_EngineGetSampleRate(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  ALCdevice_struct* device = qkalcGetContextsDevice(qkalcGetCurrentContext());
  if (!device) return Fail(NotInitialised, "Audio output device has not been initialised\n");
  *out = int32_t(device->frequency);
  return Ok;
}
