// The source state machine: play, pause, stop, flush, waiting for data, buffer
// queues and the sync links that start grouped sources together.
#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/library/audio_library.h"
#include "runtime/audio/host/al_error_check.h"
#include "runtime/audio/stream/buffer_queue.h"

namespace {

constexpr const char* kSourceFile = "QkAL/src/VeDevuRI/ALsource";

// A missing queue counts as ended, so a source without one stops when its buffers run out instead
// of waiting for data that nothing will bring.
bool QueueShowsEnd(const BufferQueue* q) { return !q || (q->GetFlags() & (1 | 2)) != 0; }

// Also runs when a paused source resumes, which therefore gets a new start time and the context's
// present listener mask.
void StartSettings(ALsource* s, ALCcontext_struct* c) {
  s->listenerMask = c->listenerMaskForNewPlays;
  s->startTime = Audio_GetLastTickTime();
  s->firstMix = true;
  s->framesThisPass = 0;
}

// Runs step on every listed source that exists, under one lock.
template <class Step>
void ForEachListed(int32_t count, const int32_t* ids, Step step) {
  ALContextCall call;
  ALCcontext_struct* c = call.get();
  if (!c) return;
  // Unknown ids are skipped without an error but still counted in i, so results written by index
  // line up with the caller's list.
  for (int32_t i = 0; i < count; ++i)
    if (ALsource* s = c->FindSource(ids[i])) step(c, s, i);
}

}  // namespace

// A fresh or stopped source does not enter the playing set here, even with a buffer attached. It
// waits with playing as its pending state until BufferNewData finds data and resolves it. Only a
// paused source goes back into the set at once.
void ALsource::Play(ALCcontext_struct* c) {
  switch (state) {
    case al::kInitial:
    case al::kStopped:
      state = al::kWaiting;
      pendingState = al::kPlaying;
      StartSettings(this, c);
      break;
    case al::kPaused:
      state = al::kPlaying;
      StartSettings(this, c);
      c->playing.Insert(this);
      break;
    case al::kWaiting: pendingState = al::kPlaying; break;
    // Playing again changes nothing, and during a fade-out it does not call off the stop.
    default: break;
  }
}

void ALsource::Pause(ALCcontext_struct* c) {
  c->playing.Erase(this);
  // A waiting source only has its pending state changed, so when data arrives it becomes paused
  // and stays out of the playing set.
  if (state == al::kPlaying)
    state = al::kPaused;
  else if (state == al::kWaiting)
    pendingState = al::kPaused;
}

bool ALsource::Stop(ALCcontext_struct* c, bool stopped) {
  // Cutting an audible source would click, so it fades first and the answer is false. At gain 0
  // there is nothing to fade and it stops below.
  if (state == al::kPlaying && currentGain != 0.0f) {  // NaN fades out too
    state = al::kStopping;
    targetGain = 0.0f;
    return false;
  }
  if (state == al::kPlaying || state == al::kPaused || state == al::kWaiting) {
    c->StopSource(this);
    return true;
  }
  // For a source that is fading or already at rest the caller's earlier answer is passed back, so
  // a false from the first call stays false when the stop is repeated during the fade.
  return stopped;
}

void ALCcontext_struct::StopSource(ALsource* s) {
  if (s->sourceType == al::kStreaming) {
    // Counting all queued buffers as processed makes RemoveProcessed empty the queue. This must
    // come before ReleaseBufferQueue, which drops the pointer the buffers are returned through.
    s->buffersProcessed = s->buffersQueued;
    s->RemoveProcessed(this);
    s->ReleaseBufferQueue();
  } else {
    // The buffer has to be attached again before the source can play once more.
    s->currentBuffer = nullptr;
  }
  s->state = al::kStopped;
  s->pendingState = 0;
  s->sampleOffset = 0;
  s->positionFraction = 0;
  s->sourceType = al::kUndetermined;
  s->bus = nullptr;
  // Both directions of the sync links are cut, so no group keeps a pointer to a stopped source;
  // former members keep their own state.
  if (s->syncMaster) {
    s->syncMaster->syncMembers.erase(s);
    s->syncMaster = nullptr;
  }
  for (ALsource* member : s->syncMembers) member->syncMaster = nullptr;
  s->syncMembers.clear();
  playing.Erase(s);
  stoppedSourceIds.push_back(s->id);
}

// Remembers whether the source was playing or paused so that ResolvePending can restore exactly
// that. One already waiting keeps its earlier pending state.
void ALsource::MakePending(ALCcontext_struct* c) {
  if (state != al::kPlaying && state != al::kPaused) return;
  c->playing.Erase(this);
  pendingState = state;
  state = al::kWaiting;
}

void ALsource::ResolvePending(ALCcontext_struct* c) {
  if (state != al::kWaiting) return;
  state = pendingState;
  pendingState = 0;
  if (state == al::kPlaying) c->playing.Insert(this);
}

void ALsource::RemoveProcessed(ALCcontext_struct* c) {
  // Takes buffers from the head, the oldest first, and returns each to the stream's queue by id.
  while (buffersProcessed > 0 && queueHead) {
    ALbuffer* b = queueHead;
    queueHead = b->queueNext;
    if (queueHead)
      queueHead->queuePrevious = nullptr;
    else
      queueTail = nullptr;
    b->queueNext = b->queuePrevious = nullptr;
    if (currentBuffer == b) currentBuffer = nullptr;
    --buffersQueued;
    --buffersProcessed;
    if (bufferQueue) bufferQueue->ReturnBufferById(b->id);
    if (notifyProcessed) c->processedNotices[id].push_back(b->id);
  }
  // A count left over on an empty queue would remove the next buffer queued before it was played.
  if (!queueHead) buffersProcessed = 0;
}

void ALsource::ReleaseBufferQueue() {
  if (bufferQueue) bufferQueue->SetFlags(4);
  bufferQueue = nullptr;
}

// The links live in the buffer itself, so a buffer can be in one queue at a time and only once.
void ALsource::QueueBuffer(ALbuffer* b) {
  b->queueNext = nullptr;
  b->queuePrevious = queueTail;
  if (queueTail)
    queueTail->queueNext = b;
  else
    queueHead = b;
  queueTail = b;
  ++buffersQueued;
}

// Needs a current buffer. The overshoot carries into the next one: a pass that ran 30 frames past
// the end starts it at frame 30, which keeps the stream in step.
void ALsource::FinishCurrentBuffer(ALCcontext_struct* c, int32_t overshoot) {
  ALbuffer* next = currentBuffer->queueNext;
  sampleOffset = overshoot;
  ++buffersProcessed;
  if (next) {
    // Moved on before the removal, because RemoveProcessed clears currentBuffer when it removes
    // the buffer it points to.
    currentBuffer = next;
    RemoveProcessed(c);
    return;
  }
  if (QueueShowsEnd(bufferQueue)) {
    c->StopSource(this);
    return;
  }
  // The stream has more to come, so the source gives back what it played and waits.
  RemoveProcessed(c);
  MakePending(c);
}

void ALsource::BufferNewData(ALCcontext_struct* c) {
  if (bufferQueue) {
    while (AudioDataBuffer* block = bufferQueue->PopReadyBuffer()) {
      qkalBufferAudioData(block);
      Audio_CheckALError("Buffering data", kSourceFile, "ALsource::BufferNewData", 1);
      int32_t bufferId = block->GetBufferId();
      // Works on the current context, so c must be that one. It also makes the queue's head
      // current when the source had no buffer, which the checks below rely on.
      qkalSourceQueueBuffers(id, 1, &bufferId);
      Audio_CheckALError("Queueing buffer", kSourceFile, "ALsource::BufferNewData", 2);
    }
  }
  // Grouped sources are decided together before the single-source rules, so one member's data
  // cannot start it alone.
  if (syncMaster) return syncMaster->StartSyncGroup(c);
  if (!syncMembers.empty()) return StartSyncGroup(c);
  if (state != al::kWaiting) return;
  if (currentBuffer)
    ResolvePending(c);
  else if (bufferQueue && QueueShowsEnd(bufferQueue))
    c->StopSource(this);
}

void ALsource::SetSyncMaster(ALsource* master) {
  if (syncMaster) syncMaster->syncMembers.erase(this);
  syncMaster = nullptr;
  if (master == this) return;
  syncMaster = master;
  master->syncMembers.insert(this);
}

// One source without data holds back the whole group: if a master and one member have buffers and
// a second member has none, all three wait, even those already playing. Once all have data, each
// waiting one takes its own pending state, so a paused one stays paused.
void ALsource::StartSyncGroup(ALCcontext_struct* c) {
  bool allHaveData = currentBuffer != nullptr;
  for (ALsource* m : syncMembers) allHaveData = allHaveData && m->currentBuffer;
  auto apply = [&](ALsource* s) {
    if (allHaveData)
      s->ResolvePending(c);
    else
      s->MakePending(c);
  };
  apply(this);
  for (ALsource* m : syncMembers) apply(m);
}

void qkalSourceQueueBuffers(int32_t source, int32_t count, const int32_t* ids) {
  ALContextCall call;
  ALCcontext_struct* c = call.get();
  if (!c) return;
  ALsource* s = c->FindSource(source);
  if (!s) return;
  for (int32_t i = 0; i < count; ++i)
    if (ALbuffer* b = c->FindBuffer(ids[i])) s->QueueBuffer(b);
  if (!s->currentBuffer) s->currentBuffer = s->queueHead;
}

void qkalSourceUnqueueBuffers(int32_t source, int32_t count, int32_t* ids) {
  ALContextCall call;
  ALCcontext_struct* c = call.get();
  if (!c) return;
  ALsource* s = c->FindSource(source);
  if (!s) return (void)qkalSetError(c, al::kInvalidName);
  // Asking for more than has been processed fails as a whole and removes nothing.
  if (count > s->buffersProcessed) return (void)qkalSetError(c, al::kInvalidValue);
  for (int32_t i = 0; i < count && s->queueHead; ++i) {
    ALbuffer* b = s->queueHead;
    s->queueHead = b->queueNext;
    if (s->queueHead)
      s->queueHead->queuePrevious = nullptr;
    else
      s->queueTail = nullptr;
    b->queueNext = b->queuePrevious = nullptr;
    if (s->currentBuffer == b) s->currentBuffer = nullptr;
    --s->buffersQueued;
    --s->buffersProcessed;
    ids[i] = b->id;
  }
}

void qkalSourcePlay(int32_t source) { qkalSourcePlayv(1, &source); }
void qkalSourcePause(int32_t source) { qkalSourcePausev(1, &source); }
void qkalSourceStop(int32_t source, bool* stopped) { qkalSourceStopv(1, &source, stopped); }
void qkalSourceStopNow(int32_t source) { qkalSourceStopNowv(1, &source); }

void qkalSourcePlayv(int32_t count, const int32_t* sources) {
  ForEachListed(count, sources, [](ALCcontext_struct* c, ALsource* s, int32_t) { s->Play(c); });
}
void qkalSourcePausev(int32_t count, const int32_t* sources) {
  ForEachListed(count, sources, [](ALCcontext_struct* c, ALsource* s, int32_t) { s->Pause(c); });
}
void qkalSourceStopv(int32_t count, const int32_t* sources, bool* stopped) {
  ForEachListed(count, sources, [stopped](ALCcontext_struct* c, ALsource* s, int32_t i) {
    bool dummy = false;
    bool& out = stopped ? stopped[i] : dummy;
    // The old value is read before it is overwritten, so the caller must initialise the array; a
    // null array is allowed.
    out = s->Stop(c, out);
  });
}
// Skips the fade and also ends one under way.
void qkalSourceStopNowv(int32_t count, const int32_t* sources) {
  ForEachListed(count, sources, [](ALCcontext_struct* c, ALsource* s, int32_t) {
    c->playing.Erase(s);
    if (s->state == al::kPlaying || s->state == al::kPaused || s->state == al::kWaiting || s->state == al::kStopping)
      c->StopSource(s);
  });
}

// Drops all data, both ready and queued, but keeps the stream's queue attached, so the source goes
// on with new data as it was before.
void qkalSourceFlush(int32_t source) {
  ALContextCall call;
  ALCcontext_struct* c = call.get();
  if (!c) return;
  ALsource* s = c->FindSource(source);
  if (!s) return (void)qkalSetError(c, al::kInvalidName);
  if (s->bufferQueue) s->bufferQueue->RecycleReadyBuffers();
  s->buffersProcessed = s->buffersQueued;
  s->RemoveProcessed(c);
  s->sampleOffset = 0;
  s->positionFraction = 0;
  // A source already waiting must keep its pending state; saving its state again would leave it
  // pending on waiting itself.
  if (s->state != al::kWaiting) {
    c->playing.Erase(s);
    s->pendingState = s->state;
    s->state = al::kWaiting;
  }
}
