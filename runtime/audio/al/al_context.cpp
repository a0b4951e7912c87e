/*
 * Holds the current context in one atomic pointer and runs the listener and source calls against
 * it. Those that change listener or source state fetch the pointer, return at once when it is
 * null, and otherwise work under the context's lock. A source is either in the live list or in the
 * retired list; deleting moves it to the second and generating takes it back from there first.
 * Playing sources are also tracked in a set that knows each one's position.
 */
#include "runtime/audio/al/al_context.h"

#include <atomic>
#include <cmath>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/host/qkal_host.h"

namespace {
std::atomic<ALCcontext_struct*> g_CurrentContext{nullptr};
}

// The source carries its own position in m_items, with -1 for absent, so membership needs no
// search and a second insert does nothing.
void PlayingSet::Insert(ALsource* source) {
  if (source->playingIndex >= 0) return;
  source->playingIndex = int32_t(m_items.size());
  m_items.push_back(source);
}

// Fills the gap with the last item instead of shifting the rest, so the order is not kept: erasing
// A from A, B, C leaves C, B with C at index 0.
void PlayingSet::Erase(ALsource* source) {
  int32_t i = source->playingIndex;
  if (i < 0) return;
  ALsource* last = m_items.back();
  m_items[size_t(i)] = last;
  last->playingIndex = i;
  m_items.pop_back();
  // Has to come last: when the source is itself the last item, the line that updates
  // last->playingIndex has just written i into it.
  source->playingIndex = -1;
}

bool PlayingSet::Contains(const ALsource* source) const { return source->playingIndex >= 0; }

ALCcontext_struct::~ALCcontext_struct() {
  // Live and retired sources never overlap, so the two loops together delete each source once.
  for (ALsource* s : sources) delete s;
  while (retiredSources) {
    ALsource* next = retiredSources->retiredNext;
    delete retiredSources;
    retiredSources = next;
  }
  for (ALbuffer* b = buffersHead; b;) {
    // Read before the delete, since the link lives inside the buffer being freed.
    ALbuffer* next = b->next;
    if (b->ownsData) QkAL_Free(const_cast<uint8_t*>(b->data));
    delete b;
    b = next;
  }
}

ALsource* ALCcontext_struct::FindSource(int32_t id) const {
  for (ALsource* s : sources)
    if (s->id == id) return s;
  return nullptr;
}

ALbuffer* ALCcontext_struct::FindBuffer(int32_t id) const {
  // Zero means no buffer. A default ALbuffer also has id 0, so the value is refused before the
  // search.
  if (id == 0) return nullptr;
  for (ALbuffer* b = buffersHead; b; b = b->next)
    if (b->id == id) return b;
  return nullptr;
}

// The context is remembered, so the destructor unlocks the one locked here even if another becomes
// current in between. With no current context nothing is locked.
ALContextCall::ALContextCall() : m_context(qkalcGetCurrentContext()) {
  if (m_context) m_context->lock.Lock();
}
ALContextCall::~ALContextCall() {
  if (m_context) m_context->lock.Unlock();
}

ALCcontext_struct* qkalcCreateContext(ALCdevice_struct* device) { return new ALCcontext_struct(device); }

bool qkalcMakeContextCurrent(ALCcontext_struct* context) {
  g_CurrentContext.store(context);
  return true;
}

ALCcontext_struct* qkalcGetCurrentContext() { return g_CurrentContext.load(); }

void qkalcDestroyContext(ALCcontext_struct* context) {
  if (!context) return;
  // Cleared before the delete so that later calls find no context instead of a dangling pointer. A
  // different current context stays current.
  if (g_CurrentContext.load() == context) g_CurrentContext.store(nullptr);
  delete context;
}

ALCdevice_struct* qkalcGetContextsDevice(ALCcontext_struct* context) { return context ? context->device : nullptr; }
void qkalcSetContextsDevice(ALCcontext_struct* context, ALCdevice_struct* device) {
  if (context) context->device = device;
}

void qkalcDevicePause() {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (c && c->device) c->device->PausePlayback();
}
void qkalcDeviceResume() {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (c && c->device) c->device->ResumePlayback();
}

void qkalSetListenerMask(int32_t mask) {
  if (ALCcontext_struct* c = qkalcGetCurrentContext()) c->listenerMaskForNewPlays = mask;
}

void qkalDistanceModel(int32_t model) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  // Zero is accepted beside the unbroken range of models; any other value records an error and
  // keeps the model in use.
  if (model == 0 || (model >= al::kInverseDistance && model <= al::kExponentDistanceFaded))
    c->distanceModel = model;
  else
    qkalSetError(c, al::kInvalidValue);
}

void qkalListenerf(int32_t parameter, float value) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  if (parameter != al::kGain) {
    qkalSetError(c, al::kInvalidEnum);
  } else if (!(value >= 0.0f)) {
    qkalSetError(c, al::kInvalidValue);
  } else {
    c->listenerGain = value;
  }
}

void qkalListener3f(int32_t parameter, float x, float y, float z) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  float* target = parameter == al::kPosition ? c->listenerPosition : parameter == al::kVelocity ? c->listenerVelocity : nullptr;
  if (!target) {
    qkalSetError(c, al::kInvalidEnum);
    return;
  }
  target[0] = x;
  target[1] = y;
  target[2] = z;
}

void qkalListenerfv(int32_t parameter, const float* values) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  // Gain, position and velocity are handed on before the lock is taken here, because the functions
  // they go to take it themselves.
  if (parameter == al::kGain) return qkalListenerf(parameter, values[0]);
  if (parameter == al::kPosition || parameter == al::kVelocity)
    return qkalListener3f(parameter, values[0], values[1], values[2]);
  QkALLock hold(c->lock);
  if (parameter != al::kOrientation) {
    qkalSetError(c, al::kInvalidEnum);
    return;
  }
  // Orientation needs six floats: the first three are the "at" vector and the next three the "up"
  // vector.
  for (int i = 0; i < 3; ++i) {
    c->listenerAt[i] = values[i];
    c->listenerUp[i] = values[3 + i];
  }
}

void qkalGenSources(int32_t count, int32_t* ids) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  for (int32_t i = 0; i < count; ++i) {
    // A retired source is reused with its old id, the latest retired first: after deleting 3 and
    // then 5 in separate calls, the next two generated are 5 and 3. Ids can therefore come back,
    // and a new one is drawn only when no retired source is left.
    ALsource* s = c->retiredSources;
    if (s) {
      c->retiredSources = s->retiredNext;
      s->retiredNext = nullptr;
    } else {
      s = new ALsource;
      s->id = c->nextSourceId++;
    }
    c->sources.push_back(s);
    ids[i] = s->id;
  }
}

// Walks the live sources and looks each one up in the given ids, so unknown or repeated ids have
// no effect and record no error.
void qkalDeleteSources(int32_t count, const int32_t* ids) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return;
  QkALLock hold(c->lock);
  int32_t deleted = 0;
  for (size_t i = 0; i < c->sources.size() && deleted < count;) {
    ALsource* s = c->sources[i];
    bool listed = false;
    for (int32_t k = 0; k < count; ++k) listed = listed || ids[k] == s->id;
    if (!listed) {
      ++i;
      continue;
    }
    // The next source slides into slot i, so i is not advanced on this path; advancing would skip
    // it.
    c->sources.erase(c->sources.begin() + long(i));
    // A retired source must not stay in the playing set, which holds plain pointers. Erase does
    // nothing for one that was not playing.
    c->playing.Erase(s);
    s->retiredNext = c->retiredSources;
    c->retiredSources = s;
    ++deleted;
  }
}

bool qkalIsSource(int32_t id) {
  ALCcontext_struct* c = qkalcGetCurrentContext();
  if (!c) return false;
  QkALLock hold(c->lock);
  return c->FindSource(id) != nullptr;
}
