// The second-choice output: the mixer's blocks fed into the system OpenAL library
// through one streaming source with four queued 800-frame buffers, topped up
// about once a millisecond by a render thread. Only one exists at a time.
#pragma once

#include <memory>

#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/host/qkal_sync.h"

class DefaultSinkWatcher;

class ALCdevice_openal : public ALCdevice_struct {
 public:
  static constexpr int kBlocks = 4;
  static constexpr int kBlockFrames = 800;

  ALCdevice_openal();
  ~ALCdevice_openal() override;
  void OpenDevice(const char* name) override;
  void CloseDevice() override;
  void StartPlayback() override;
  void StopPlayback() override;
  const char* KindName() const override { return "system OpenAL"; }

 private:
  static void RenderThread(void* self);
  void FillQueue();
  QkALThread m_thread;
  std::unique_ptr<DefaultSinkWatcher> m_watcher;
};
