// Sources of the software audio layer: one playing slot with a current buffer or
// a queue of buffers fed by a stream, the properties the spatialisation reads, and
// a playback state. All of it is changed under the context's lock.
#pragma once

#include <cfloat>
#include <cstdint>
#include <unordered_set>

#include "runtime/audio/al/al_numbers.h"

struct ALbuffer;
struct ALCcontext_struct;
class ALCdevice_struct;
class AudioBus;
class BufferQueue;

struct ALsource {
  ALbuffer* queueHead = nullptr;
  ALbuffer* queueTail = nullptr;
  BufferQueue* bufferQueue = nullptr;  // not owned
  int32_t buffersQueued = 0;
  int32_t buffersProcessed = 0;
  bool notifyProcessed = false;
  int32_t listenerMask = 1;
  int32_t id = 0;
  int32_t state = al::kInitial;
  int32_t pendingState = 0;
  bool firstMix = false;
  bool nonSpatial = false;
  float channelGains[9] = {};
  float lastPitchFactor = 0.0f;  // follows the channel gains: the tenth entry of the gain vector
  int64_t startTime = 0;
  int32_t framesThisPass = 0;
  float pitch = 1.0f;
  float currentGain = 1.0f;
  float targetGain = 1.0f;
  float coneOuterGain = 0.0f;
  float minGain = 0.0f;
  float maxGain = 1.0f;
  float coneInnerAngle = 360.0f;
  float coneOuterAngle = 360.0f;
  float referenceDistance = 1.0f;
  float maxDistance = FLT_MAX;
  float rolloffFactor = 1.0f;
  float position[3] = {};
  float velocity[3] = {};
  float direction[3] = {};
  bool relative = false;
  bool looping = false;
  int32_t distanceModel = al::kInverseDistanceClamped;
  int32_t sampleOffset = 0;
  int32_t positionFraction = 0;  // 1/16384 frame
  float dopplerFactor = 1.0f;
  ALbuffer* currentBuffer = nullptr;
  int32_t sourceType = al::kUndetermined;
  AudioBus* bus = nullptr;
  ALsource* syncMaster = nullptr;
  std::unordered_set<ALsource*> syncMembers;

  // Bookkeeping of the context: place in the playing set, link when retired.
  int32_t playingIndex = -1;
  ALsource* retiredNext = nullptr;

  // State changes; the caller holds the context's lock.
  void Play(ALCcontext_struct* c);
  void Pause(ALCcontext_struct* c);
  // True when the source stopped at once (false while it fades out first).
  bool Stop(ALCcontext_struct* c, bool stopped);
  void MakePending(ALCcontext_struct* c);
  void ResolvePending(ALCcontext_struct* c);
  void RemoveProcessed(ALCcontext_struct* c);
  void ReleaseBufferQueue();
  void BufferNewData(ALCcontext_struct* c);
  void SetSyncMaster(ALsource* master);
  void StartSyncGroup(ALCcontext_struct* c);
  void QueueBuffer(ALbuffer* buffer);
  // Moves to the next queued buffer after the current one ran out (advance step of
  // the mixer); stops or waits when there is none.
  void FinishCurrentBuffer(ALCcontext_struct* c, int32_t overshoot);

  // Per-channel gains (entries 0..8) and the pitch factor (entry 9) for a pass.
  void ComputeGains(const ALCcontext_struct* c, const ALCdevice_struct* device, float* gainsOut, bool pan,
                    float gain) const;
};

void qkalSourcef(int32_t source, int32_t parameter, float value);
void qkalSourcei(int32_t source, int32_t parameter, int32_t value);
void qkalSource3f(int32_t source, int32_t parameter, float x, float y, float z);
void qkalSourced(int32_t source, int32_t parameter, double seconds);
void qkalSourcePointer(int32_t source, int32_t parameter, void* object);
void qkalGetSourcei(int32_t source, int32_t parameter, int32_t* out);
void qkalGetSourcef(int32_t source, int32_t parameter, float* out);
void qkalSourceSetListenerMask(int32_t source, int32_t mask);
void qkalSourceQueueBuffers(int32_t source, int32_t count, const int32_t* ids);
void qkalSourceUnqueueBuffers(int32_t source, int32_t count, int32_t* ids);

void qkalSourcePlay(int32_t source);
void qkalSourcePause(int32_t source);
void qkalSourceStop(int32_t source, bool* stopped);
void qkalSourceStopNow(int32_t source);
void qkalSourcePlayv(int32_t count, const int32_t* sources);
void qkalSourcePausev(int32_t count, const int32_t* sources);
void qkalSourceStopv(int32_t count, const int32_t* sources, bool* stopped);
void qkalSourceStopNowv(int32_t count, const int32_t* sources);
void qkalSourceFlush(int32_t source);
