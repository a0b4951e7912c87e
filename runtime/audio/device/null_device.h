// The last-choice output: renders and discards blocks on wall-clock time, so
// positions, end-of-sound events and stream decoding go on without sound hardware.
#pragma once

#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/host/qkal_sync.h"

class ALCdevice_null : public ALCdevice_struct {
 public:
  ~ALCdevice_null() override;
  void StartPlayback() override;
  void StopPlayback() override;
  const char* KindName() const override { return "null device"; }

  // Blocks rendered so far (for tests and the overlay).
  int64_t BlocksRendered() const { return m_blocks.load(); }

 private:
  static void RenderThread(void* self);
  QkALThread m_thread;
  std::atomic<int64_t> m_blocks{0};
};
