/*
 * Plays the mixer's output through the system OpenAL library. OpenDevice must come before
 * StartPlayback, which does nothing without a context, and StopPlayback before CloseDevice,
 * because the render thread uses what CloseDevice destroys. OpenDevice returns nothing, so it
 * reports failure as an error on the current context. The many alGetError calls clear the system
 * library's error state, so that a later check sees only its own call's result.
 */
#include "runtime/audio/device/openal_device.h"

#include <cstring>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/default_sink_watcher.h"
#include "runtime/audio/device/openal_library.h"
#include "runtime/audio/host/qkal_log.h"

namespace {
// The system output is process-wide: one device, context, source and four buffers.
void* g_Device = nullptr;
void* g_Context = nullptr;
unsigned g_Buffers[ALCdevice_openal::kBlocks];
unsigned g_Source = 0;
// Two 16-bit samples per frame: a block is 800 x 2 x 2 = 3200 bytes, the size handed to
// alBufferData.
int16_t g_Memory[ALCdevice_openal::kBlocks][ALCdevice_openal::kBlockFrames * 2];
int g_NextBlock = 0;

void Fail() { qkalSetError(qkalcGetCurrentContext(), al::kInvalidOperation); }
}  // namespace

ALCdevice_openal::ALCdevice_openal() : m_watcher(new DefaultSinkWatcher) {
  format = al::kStereo16;
  frequency = 48000;
}

ALCdevice_openal::~ALCdevice_openal() { m_thread.Join(); }

void ALCdevice_openal::OpenDevice(const char*) {
  const OpenALLibrary* al = OpenAL_Get();
  if (!al) return Fail();
  g_Device = al->alcOpenDevice(nullptr);
  if (!g_Device) {
    QkAL_Log(2, "Error: AL::OpenDevice returned nullptr!\n");
    return Fail();
  }
  g_Context = al->alcCreateContext(g_Device, nullptr);
  if (!g_Context) {
    QkAL_Log(2, "Error: AL::CreateContext returned nullptr!\n");
    al->alcCloseDevice(g_Device);
    g_Device = nullptr;
    return Fail();
  }
  bool current = al->alcMakeContextCurrent(g_Context) != 0;
  if (al->alGetError() != 0 || !current) {
    al->alcDestroyContext(g_Context);
    al->alGetError();
    g_Context = nullptr;
    al->alcCloseDevice(g_Device);
    al->alGetError();
    g_Device = nullptr;
    return Fail();
  }
}

void ALCdevice_openal::CloseDevice() {
  const OpenALLibrary* al = OpenAL_Get();
  if (!al) return;
  al->alcMakeContextCurrent(nullptr);
  al->alGetError();
  if (g_Context) {
    al->alcDestroyContext(g_Context);
    al->alGetError();
    g_Context = nullptr;
  }
  if (g_Device) {
    al->alcCloseDevice(g_Device);
    al->alGetError();
    g_Device = nullptr;
  }
}

void ALCdevice_openal::StartPlayback() {
  const OpenALLibrary* al = OpenAL_Get();
  if (!al || !g_Context) return;
  al->alGenBuffers(kBlocks, g_Buffers);
  if (al->alGetError() != 0) return;
  al->alGenSources(1, &g_Source);
  if (al->alGetError() != 0) return;
  std::memset(g_Memory, 0, sizeof g_Memory);
  g_NextBlock = 0;
  m_thread.Start(RenderThread, this);
}

void ALCdevice_openal::StopPlayback() {
  const OpenALLibrary* al = OpenAL_Get();
  if (!al || !m_thread.IsRunning()) return;
  al->alSourceStop(g_Source);
  al->alGetError();
  // The render thread still uses the source and buffers, so it ends before they are deleted.
  m_thread.Join();
  al->alDeleteSources(1, &g_Source);
  al->alGetError();
  al->alDeleteBuffers(kBlocks, g_Buffers);
  al->alGetError();
}

// Tops the queue up to kBlocks. If one of four buffers has played, it is unqueued, three remain
// queued, and one block of 800 frames is rendered.
void ALCdevice_openal::FillQueue() {
  const OpenALLibrary* al = OpenAL_Get();
  int processed = 0;
  al->alGetSourcei(g_Source, 0x1016, &processed);
  al->alGetError();
  for (int i = 0; i < processed; ++i) {
    unsigned id = 0;
    al->alSourceUnqueueBuffers(g_Source, 1, &id);
    al->alGetError();
  }
  int queued = 0;
  al->alGetSourcei(g_Source, 0x1015, &queued);
  al->alGetError();
  int missing = kBlocks - queued;
  if (missing <= 0) return;
  // Acts only on a replacement device's first refill; the new source's queue is then empty, so the
  // wait covers 4 x 800 = 3200 frames.
  CatchUp(missing * kBlockFrames);
  for (int i = 0; i < missing; ++i) {
    int a = g_NextBlock;
    RenderSamples(g_Memory[a], kBlockFrames);
    al->alBufferData(g_Buffers[a], al::kStereo16, g_Memory[a], int(sizeof g_Memory[a]), 48000);
    if (al->alGetError() != 0) {
      QkAL_Log(2, "Error: AL::BufferData failed\n");
      QkALThread::Sleep(1);
      // AdvanceSources and the index step are skipped, so the sources have not moved and the same
      // buffer is tried again.
      continue;
    }
    al->alSourceQueueBuffers(g_Source, 1, &g_Buffers[a]);
    if (al->alGetError() != 0) {
      QkAL_Log(2, "Error: AL::SourceQueueBuffers failed\n");
      QkALThread::Sleep(1);
      continue;
    }
    int state = 0;
    al->alGetSourcei(g_Source, 0x1010, &state);
    al->alGetError();
    if (state != 0x1012) {
      al->alSourcePlay(g_Source);
      al->alGetError();
    }
    AdvanceSources(kBlockFrames);
    // Buffers finish in queue order, so the slot after the newest is the oldest, already unqueued.
    g_NextBlock = (a + 1) % kBlocks;
  }
  // Skipped by the early return when the queue was full, so the server is asked only after a
  // refill.
  if (m_watcher->IsAvailable()) m_watcher->Poll();
}

void ALCdevice_openal::RenderThread(void* self) {
  auto* d = static_cast<ALCdevice_openal*>(self);
  while (!d->m_thread.ShouldStop()) {
    d->FillQueue();
    QkALThread::Sleep(1);
  }
}
