// Base of every output and capture device of the software audio layer. A device
// takes blocks from the mixer (RenderSamples, then AdvanceSources with the same
// frame count) and hands them to the platform; the panning set-up gives it the
// stereo speaker layout that the spatialisation reads.
#pragma once

#include <cstdint>

class ALCdevice_struct {
 public:
  static constexpr int kPanSteps = 512;
  static constexpr int kSpeakerKinds = 9;
  enum Speaker { FrontLeft = 0, FrontRight = 1, FrontCenter = 2, LowFrequency = 3 };

  ALCdevice_struct();
  virtual ~ALCdevice_struct() = default;
  ALCdevice_struct(const ALCdevice_struct&) = delete;
  ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

  virtual void UpdateFormat() {}
  virtual void OpenDevice(const char*) {}
  virtual void CloseDevice() {}
  virtual void ResetPlayback() {}
  virtual void StartPlayback() {}
  virtual void StopPlayback() {}
  virtual void PausePlayback() {}
  virtual void ResumePlayback() {}
  virtual void CaptureOpenDevice(int32_t, int32_t) {}
  virtual void CaptureCloseDevice() {}
  virtual void CaptureStart() {}
  virtual void CaptureStop() {}
  virtual int32_t CaptureSamples(void*, int32_t) { return 0; }
  virtual int32_t GetAvailableCaptureSamples() { return 0; }
  // The name reported in the fallback messages and by the choice line.
  virtual const char* KindName() const { return "base"; }

  void SetupPanning();
  // A replacement device's first block waits for wall-clock time to reach it and
  // moves the sources over the frames that passed meanwhile.
  void CatchUp(int32_t frames);

  // Mixer (render pass and source advance), on the device's thread.
  void RenderSamples(void* output, int32_t frames);
  void AdvanceSources(int32_t frames);

  int32_t format = 0x1103;
  uint32_t frequency = 48000;
  int32_t updateSize = 1600;
  int32_t listenerMask = 1;
  int32_t outputChannelCount = 2;
  int32_t outputChannelMap[9] = {};
  float panningTable[kPanSteps][kSpeakerKinds] = {};
  bool catchUpPending;
};
