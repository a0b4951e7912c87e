// The context of the software audio layer: the listener, the sources and buffers
// with their id counters, the playing set the mixer walks, and the error word.
// Every AL operation on sources, buffers and the listener holds its lock.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "runtime/audio/host/qkal_sync.h"

struct ALsource;
struct ALbuffer;
class ALCdevice_struct;

// The sources the mixer mixes: constant-time insert, erase and lookup through the
// index each source keeps, contiguous to walk, no allocation once grown.
class PlayingSet {
 public:
  void Insert(ALsource* source);
  void Erase(ALsource* source);
  bool Contains(const ALsource* source) const;
  const std::vector<ALsource*>& Items() const { return m_items; }
  size_t Size() const { return m_items.size(); }

 private:
  std::vector<ALsource*> m_items;
};

struct ALCcontext_struct {
  explicit ALCcontext_struct(ALCdevice_struct* outputDevice) : device(outputDevice) {}
  ~ALCcontext_struct();

  int32_t lastError = 0;
  int32_t distanceModel = 0;
  float listenerPosition[3] = {0, 0, 0};
  float listenerVelocity[3] = {0, 0, 0};
  float listenerUp[3] = {0, 1, 0};
  float listenerAt[3] = {0, 0, -1};
  float listenerGain = 1.0f;
  float dopplerFactor = 1.0f;
  float dopplerVelocity = 1.0f;
  float speedOfSound = 343.3f;
  int32_t listenerMaskForNewPlays = 1;
  QkALMutex lock;
  std::vector<ALsource*> sources;  // creation order
  int32_t nextSourceId = 1;
  ALsource* retiredSources = nullptr;  // stack, reused first
  PlayingSet playing;
  std::vector<int32_t> stoppedSourceIds;
  std::unordered_map<int32_t, std::deque<int32_t>> processedNotices;
  ALbuffer* buffersHead = nullptr;
  ALbuffer* buffersTail = nullptr;
  int32_t nextBufferId = 1;
  ALCdevice_struct* device;

  ALsource* FindSource(int32_t id) const;
  ALbuffer* FindBuffer(int32_t id) const;
  // Stops a source at once (releases its data, clears its links, reports its id).
  void StopSource(ALsource* source);
};

// The current context locked for one AL call; null when there is none.
class ALContextCall {
 public:
  ALContextCall();
  ~ALContextCall();
  ALContextCall(const ALContextCall&) = delete;
  ALContextCall& operator=(const ALContextCall&) = delete;
  ALCcontext_struct* get() const { return m_context; }

 private:
  ALCcontext_struct* m_context;
};

ALCcontext_struct* qkalcCreateContext(ALCdevice_struct* device);
bool qkalcMakeContextCurrent(ALCcontext_struct* context);
ALCcontext_struct* qkalcGetCurrentContext();
void qkalcDestroyContext(ALCcontext_struct* context);
ALCdevice_struct* qkalcGetContextsDevice(ALCcontext_struct* context);
void qkalcSetContextsDevice(ALCcontext_struct* context, ALCdevice_struct* device);
void qkalcDevicePause();
void qkalcDeviceResume();
void qkalSetListenerMask(int32_t mask);
void qkalDistanceModel(int32_t model);

void qkalListenerf(int32_t parameter, float value);
void qkalListener3f(int32_t parameter, float x, float y, float z);
void qkalListenerfv(int32_t parameter, const float* values);

void qkalGenSources(int32_t count, int32_t* ids);
void qkalDeleteSources(int32_t count, const int32_t* ids);
bool qkalIsSource(int32_t id);
