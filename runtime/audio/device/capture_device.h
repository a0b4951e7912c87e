// The only capture device: 16 kHz mono 16-bit samples recorded through the system
// OpenAL capture interface into a two-second ring buffer by a thread that wakes
// every 10 ms.
#pragma once

#include <atomic>
#include <memory>

#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/capture_ring_buffer.h"
#include "runtime/audio/host/qkal_sync.h"

class ALCdevice_capture_openal : public ALCdevice_struct {
 public:
  static ALCdevice_capture_openal* Create(const char* deviceName);
  ~ALCdevice_capture_openal() override;

  void CaptureOpenDevice(int32_t sampleRate, int32_t frames) override;
  void CaptureCloseDevice() override;
  void CaptureStart() override;
  void CaptureStop() override;
  int32_t CaptureSamples(void* destination, int32_t frames) override;
  int32_t GetAvailableCaptureSamples() override;
  const char* KindName() const override { return "system OpenAL capture"; }

 private:
  static void CaptureThread(void* self);
  QkALThread m_thread;
  void* m_handle = nullptr;  // the system capture device this object opened
  std::unique_ptr<CaptureRingBuffer> m_ring;
  std::atomic<bool> m_capturing{false};
  bool m_opened = false;
};
