#include "runtime/audio/device/null_device.h"

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/audio_gain.h"

ALCdevice_null::~ALCdevice_null() { m_thread.Join(); }

void ALCdevice_null::StartPlayback() {
  if (!m_thread.IsRunning()) m_thread.Start(RenderThread, this);
}

void ALCdevice_null::StopPlayback() { m_thread.Join(); }

// Whole block durations are added to the time base, so the blocks keep to the
// clock however coarse the sleeps are.
void ALCdevice_null::RenderThread(void* self) {
  auto* d = static_cast<ALCdevice_null*>(self);
  const uint32_t f = d->frequency;
  const int32_t u = d->updateSize;
  const size_t bytes = size_t(u) * size_t(qkalFormatChannels(d->format)) * size_t(qkalFormatBytesPerSample(d->format));
  void* memory = QkAL_Alloc(bytes);
  int64_t t = Audio_SteadyNow();
  const int64_t blockMicros = int64_t(double(u) / double(f) * 1000000.0);
  while (!d->m_thread.ShouldStop()) {
    int64_t due = int64_t(double(f) * double(Audio_SteadyNow() - t) / 1e9);
    if (due < u) {
      QkALThread::Sleep(1);
      continue;
    }
    while (due >= u) {
      // Without a block to render into the sources still keep time.
      if (memory != nullptr) d->RenderSamples(memory, u);
      d->AdvanceSources(u);
      d->m_blocks.fetch_add(1);
      due -= u;
      t += blockMicros * 1000;
    }
  }
  QkAL_Free(memory);
}
