#include "runtime/audio/device/capture_device.h"

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/openal_library.h"

// Each capture device keeps the system handle it opened (null when it could not
// be opened: nothing is captured). One handle for the whole process would let a
// second input take the first one's device, and closing either would close the
// handle the other still reads.
ALCdevice_capture_openal* ALCdevice_capture_openal::Create(const char* deviceName) {
  const OpenALLibrary* al = OpenAL_Get();
  auto* device = new ALCdevice_capture_openal;
  device->m_handle = al ? al->alcCaptureOpenDevice(deviceName, 16000, al::kMono16, 65536) : nullptr;
  device->CaptureOpenDevice(16000, 32000);
  return device;
}

// The system capture device is closed with its object, not left open for the rest
// of the process.
ALCdevice_capture_openal::~ALCdevice_capture_openal() {
  if (m_opened) CaptureCloseDevice();
  const OpenALLibrary* al = OpenAL_Get();
  if (al && m_handle) al->alcCaptureCloseDevice(m_handle);
  m_handle = nullptr;
}

void ALCdevice_capture_openal::CaptureOpenDevice(int32_t, int32_t frames) {
  m_opened = true;
  m_ring = std::make_unique<CaptureRingBuffer>(uint32_t(frames) * 2);
  m_thread.Start(CaptureThread, this);
}

void ALCdevice_capture_openal::CaptureCloseDevice() {
  CaptureStop();
  m_thread.Join();
  m_ring.reset();
  m_opened = false;
}

void ALCdevice_capture_openal::CaptureStart() {
  const OpenALLibrary* al = OpenAL_Get();
  if (al && m_handle) al->alcCaptureStart(m_handle);
  m_capturing.store(true);
}

void ALCdevice_capture_openal::CaptureStop() {
  const OpenALLibrary* al = OpenAL_Get();
  if (al && m_handle) al->alcCaptureStop(m_handle);
  m_capturing.store(false);
}

int32_t ALCdevice_capture_openal::CaptureSamples(void* destination, int32_t frames) {
  return m_ring && frames > 0 ? int32_t(m_ring->Read(destination, uint32_t(frames) * 2)) : 0;
}

int32_t ALCdevice_capture_openal::GetAvailableCaptureSamples() {
  return m_ring ? int32_t(m_ring->GetReadable() / 2) : 0;
}

void ALCdevice_capture_openal::CaptureThread(void* self) {
  auto* d = static_cast<ALCdevice_capture_openal*>(self);
  int16_t block[1024];
  while (!d->m_thread.ShouldStop()) {
    QkALThread::Sleep(10);
    if (!d->m_capturing.load()) continue;
    const OpenALLibrary* al = OpenAL_Get();
    if (!al || !d->m_handle) continue;
    int count = 0;
    al->alcGetIntegerv(d->m_handle, al::kCaptureSamples, 4, &count);
    if (count < 1024) continue;
    al->alcCaptureSamples(d->m_handle, block, 1024);
    d->m_ring->Write(block, sizeof block);
  }
}
