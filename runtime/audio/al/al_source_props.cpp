// Source properties: setters and getters by parameter number.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"

namespace {

// Ranges include their ends and refuse NaN.
bool InRange(float v, float low, float high) { return v >= low && v <= high; }
// NaN fails the comparison and is refused, but positive infinity passes, so callers that turn the
// value into a frame must still cap it.
bool AtLeastZero(float v) { return v >= 0.0f; }

// Takes frames or seconds and stores a frame of the current buffer, capped at its length; without
// a buffer the call has no effect. At 48000 Hz, 0.5 seconds becomes frame 24000, or 10000 if the
// buffer holds only 10000 frames. The callers have already refused negative values, so there is no
// lower cap here.
void SetOffset(ALsource* s, int32_t parameter, float value) {
  ALbuffer* b = s->currentBuffer;
  if (!b) return;
  const float frames = parameter == al::kSampleOffset ? value : float(b->frequency) * value;
  s->sampleOffset = std::min(al::TruncatedToInt(frames), b->frameCount);
}

// The source a setter names; null when there is nothing to do (no context or an
// unknown source, which setters ignore).
ALsource* SetterTarget(const ALContextCall& call, int32_t id) { return call.get() ? call.get()->FindSource(id) : nullptr; }

// The source a getter names; null after recording why (null out, unknown source).
ALsource* GetterTarget(const ALContextCall& call, int32_t id, const void* out) {
  // Without a context nothing is recorded. The null check comes before the lookup, so a null out
  // with an unknown source reports an invalid value, not an invalid name.
  ALCcontext_struct* c = call.get();
  if (!c) return nullptr;
  if (!out) {
    qkalSetError(c, al::kInvalidValue);
    return nullptr;
  }
  ALsource* s = c->FindSource(id);
  if (!s) qkalSetError(c, al::kInvalidName);
  return s;
}

// Paused and waiting sources pass too, so the offset in seconds still reads while a stream waits
// for data, whereas OffsetFrames gives 0 then.
bool Audible(const ALsource* s) {
  return s->state != al::kInitial && s->state != al::kStopped && s->state != al::kStopping;
}

// For a source that is not static, the segments map a frame of the block to a frame of the stream,
// so the result is the time in the stream, not in the block. With a segment at block frame 1000
// and stream frame 96000, offset 25000 at 48000 Hz is (96000 + 24000) / 48000 = 2.5 seconds.
float OffsetSeconds(const ALsource* s) {
  const ALbuffer* b = s->currentBuffer;
  if (!b || !Audible(s) || b->frequency == 0) return 0.0f;
  if (s->sourceType != al::kStatic && b->segments && !b->segments->empty()) {
    const AudioSegment* found = nullptr;
    // The last match wins, which is the segment holding the offset only if the list is ordered by
    // frameInBlock. On a boundary the later segment is taken.
    for (const AudioSegment& seg : *b->segments)
      if (seg.frameInBlock <= s->sampleOffset) found = &seg;
    if (found) return float(double(found->streamFrame + s->sampleOffset - found->frameInBlock) / b->frequency);
  }
  // Reached for static sources, blocks without segments and offsets before the first segment: the
  // time is then counted from the start of the buffer.
  return float(double(s->sampleOffset) / b->frequency);
}

// A position within the current buffer, not the stream; waiting and fading sources read 0.
int32_t OffsetFrames(const ALsource* s) {
  return s->state == al::kPlaying || s->state == al::kPaused ? s->sampleOffset : 0;
}

// Values that both getters read; false for parameters that are not among them.
bool ReadShared(const ALsource* s, int32_t parameter, float* out) {
  switch (parameter) {
    case al::kConeInnerAngle: *out = s->coneInnerAngle; return true;
    case al::kConeOuterAngle: *out = s->coneOuterAngle; return true;
    case al::kReferenceDistance: *out = s->referenceDistance; return true;
    case al::kRolloffFactor: *out = s->rolloffFactor; return true;
    case al::kMaxDistance: *out = s->maxDistance; return true;
    case al::kSecOffset: *out = OffsetSeconds(s); return true;
    case al::kSampleOffset: *out = float(OffsetFrames(s)); return true;
    case al::kByteOffset: *out = 0.0f; return true;
    case al::kDopplerFactor: *out = s->dopplerFactor; return true;
    default: return false;
  }
}

}  // namespace

// The lock is held by call until the function returns, so the lookup and the write are one step
// for other AL calls.
void qkalSourcef(int32_t source, int32_t parameter, float value) {
  ALContextCall call;
  ALsource* s = SetterTarget(call, source);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  // A refused value leaves the field as it was and records the error.
  auto set = [&](float& field, bool ok) {
    if (ok)
      field = value;
    else
      qkalSetError(c, al::kInvalidValue);
  };
  switch (parameter) {
    case al::kConeInnerAngle: return set(s->coneInnerAngle, InRange(value, 0, 360));
    case al::kConeOuterAngle: return set(s->coneOuterAngle, InRange(value, 0, 360));
    case al::kPitch: return set(s->pitch, AtLeastZero(value));
    case al::kGain:
      if (!AtLeastZero(value)) return (void)qkalSetError(c, al::kInvalidValue);
      // Stop fades a source out by setting its target gain to 0. A new gain during the fade would
      // raise that target again, so it is dropped without an error.
      if (s->state != al::kStopping) s->targetGain = value;
      return;
    case al::kMinGain: return set(s->minGain, InRange(value, 0, 1));
    case al::kMaxGain: return set(s->maxGain, InRange(value, 0, 1));
    case al::kReferenceDistance: return set(s->referenceDistance, AtLeastZero(value));
    case al::kRolloffFactor: return set(s->rolloffFactor, AtLeastZero(value));
    case al::kConeOuterGain: return set(s->coneOuterGain, InRange(value, 0, 1));
    case al::kMaxDistance: return set(s->maxDistance, AtLeastZero(value));
    case al::kDopplerFactor: return set(s->dopplerFactor, InRange(value, 0, 1));
    case al::kSecOffset:
    case al::kSampleOffset:
      if (!AtLeastZero(value)) return (void)qkalSetError(c, al::kInvalidValue);
      return SetOffset(s, parameter, value);
    case al::kByteOffset:
      if (!AtLeastZero(value)) qkalSetError(c, al::kInvalidValue);
      return;
    default: qkalSetError(c, al::kInvalidEnum);
  }
}

void qkalSourcei(int32_t source, int32_t parameter, int32_t value) {
  ALContextCall call;
  ALsource* s = SetterTarget(call, source);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  // Only 0 and 1 are accepted; anything else is an error and keeps the old flag.
  auto flag = [&](bool& field) {
    if (value == 0 || value == 1)
      field = value == 1;
    else
      qkalSetError(c, al::kInvalidValue);
  };
  switch (parameter) {
    case al::kSourceRelative: return flag(s->relative);
    case al::kLooping: return flag(s->looping);
    case al::kNotifyProcessed: return flag(s->notifyProcessed);
    case al::kBuffer: {
      // The buffer can be replaced only while the source is at rest, so a playing, paused, waiting
      // or fading source keeps the one it is using.
      if (s->state != al::kInitial && s->state != al::kStopped) return (void)qkalSetError(c, al::kInvalidValue);
      ALbuffer* b = c->FindBuffer(value);
      // An id that finds no buffer detaches the current one and is not an error. The offset
      // returns to 0 either way, so the next play starts at the beginning.
      s->currentBuffer = b;
      s->sampleOffset = 0;
      if (!b) s->buffersProcessed = 0;
      return;
    }
    case al::kSourceType:
      if (value == al::kStatic || value == al::kStreaming || value == al::kUndetermined)
        s->sourceType = value;
      else
        qkalSetError(c, al::kInvalidValue);
      return;
    // An unknown master is an error and keeps the present link. Naming the source itself is how it
    // leaves its group, as SetSyncMaster then only unlinks.
    case al::kSyncMaster: {
      ALsource* master = c->FindSource(value);
      if (!master) return (void)qkalSetError(c, al::kInvalidValue);
      return s->SetSyncMaster(master);
    }
    // Taken unchecked: DistanceGain answers 1 for a model it does not know, so distance then has
    // no effect on loudness.
    case al::kDistanceModel: s->distanceModel = value; return;
    case al::kNonSpatial: s->nonSpatial = value != 0; return;
    default: qkalSetError(c, al::kInvalidEnum);
  }
}

// The three values are stored as given, infinities and NaN included; ComputeGains copes with those
// when it pans.
void qkalSource3f(int32_t source, int32_t parameter, float x, float y, float z) {
  ALContextCall call;
  ALsource* s = SetterTarget(call, source);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  float* target = parameter == al::kPosition ? s->position
                  : parameter == al::kDirection ? s->direction
                  : parameter == al::kVelocity ? s->velocity
                                               : nullptr;
  if (!target) return (void)qkalSetError(c, al::kInvalidEnum);
  target[0] = x;
  target[1] = y;
  target[2] = z;
}

// The loop points are stored on the buffer, not the source, so they must be set after the buffer
// is attached; before that the call is dropped without an error. The parameter is checked first,
// so a wrong one is reported even without a buffer.
void qkalSourced(int32_t source, int32_t parameter, double seconds) {
  ALContextCall call;
  ALsource* s = SetterTarget(call, source);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  if (parameter != al::kLoopStart && parameter != al::kLoopEnd) return (void)qkalSetError(c, al::kInvalidEnum);
  if (!s->currentBuffer) return;
  if (parameter == al::kLoopStart)
    s->currentBuffer->SetLoopStart(seconds);
  else
    s->currentBuffer->SetLoopEnd(seconds);
}

// Unlike the numeric setters, this one reports an unknown source. The object must really be of the
// type the parameter implies, since the cast cannot check it, and it must stay alive while the
// source points to it. Null detaches it.
void qkalSourcePointer(int32_t source, int32_t parameter, void* object) {
  ALContextCall call;
  ALCcontext_struct* c = call.get();
  if (!c) return;
  ALsource* s = c->FindSource(source);
  if (!s) return (void)qkalSetError(c, al::kInvalidName);
  if (parameter == al::kBus)
    s->bus = static_cast<AudioBus*>(object);
  else if (parameter == al::kBufferQueue)
    s->bufferQueue = static_cast<BufferQueue*>(object);
  else
    qkalSetError(c, al::kInvalidEnum);
}

void qkalGetSourcei(int32_t source, int32_t parameter, int32_t* out) {
  ALContextCall call;
  ALsource* s = GetterTarget(call, source, out);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  float shared = 0;
  // Handled before ReadShared because a float cannot hold every frame number: frame 16777217 would
  // come back as 16777216.
  if (parameter == al::kSampleOffset) {
    *out = OffsetFrames(s);
    return;
  }
  // The fraction is cut off, so a rolloff of 0.9 reads as 0.
  if (ReadShared(s, parameter, &shared)) {
    *out = al::TruncatedToInt(shared);
    return;
  }
  switch (parameter) {
    case al::kSourceRelative: *out = s->relative; return;
    case al::kLooping: *out = s->looping; return;
    // Tells whether a buffer is attached, as 1 or 0, and not its id.
    case al::kBuffer: *out = s->currentBuffer ? 1 : 0; return;
    case al::kSourceState: *out = s->state; return;
    case al::kBuffersQueued: *out = s->buffersQueued; return;
    case al::kBuffersProcessed: *out = s->buffersProcessed; return;
    case al::kPendingState: *out = s->pendingState; return;
    case al::kSourceType: *out = s->sourceType; return;
    // Source ids count up from 1, so -1 cannot be mistaken for a master.
    case al::kSyncMaster: *out = s->syncMaster ? s->syncMaster->id : -1; return;
    case al::kNotifyProcessed: *out = s->notifyProcessed; return;
    case al::kDistanceModel: *out = s->distanceModel; return;
    default: qkalSetError(c, al::kInvalidEnum);
  }
}

void qkalGetSourcef(int32_t source, int32_t parameter, float* out) {
  ALContextCall call;
  ALsource* s = GetterTarget(call, source, out);
  if (!s) return;
  ALCcontext_struct* c = call.get();
  if (ReadShared(s, parameter, out)) return;
  switch (parameter) {
    case al::kPitch: *out = s->pitch; return;
    // Reads the current gain while the setter writes the target, so a value just set need not read
    // back at once.
    case al::kGain: *out = s->currentGain; return;
    case al::kMinGain: *out = s->minGain; return;
    case al::kMaxGain: *out = s->maxGain; return;
    case al::kConeOuterGain: *out = s->coneOuterGain; return;
    default: qkalSetError(c, al::kInvalidEnum);
  }
}

// Play replaces this mask with the context's mask for new plays when it starts or resumes a
// source, so a mask meant for one source has to be set after that.
void qkalSourceSetListenerMask(int32_t source, int32_t mask) {
  ALContextCall call;
  if (ALsource* s = SetterTarget(call, source)) s->listenerMask = mask;
}
