// The first-choice output: a PulseAudio playback stream whose write callback
// renders the mixer's blocks on PulseAudio's own main-loop thread.
#pragma once

#include <cstddef>

#include "runtime/audio/device/alc_device.h"

struct pa_stream;

class ALCdevice_pulseaudio : public ALCdevice_struct {
 public:
  ALCdevice_pulseaudio();
  ~ALCdevice_pulseaudio() override;
  void StartPlayback() override;
  void StopPlayback() override;
  void PausePlayback() override { StopPlayback(); }
  void ResumePlayback() override { StartPlayback(); }
  const char* KindName() const override { return "PulseAudio"; }

  bool HasStream() const { return m_stream != nullptr; }

 private:
  static void OnStreamState(pa_stream* stream, void* user);
  static void OnWrite(pa_stream* stream, size_t bytes, void* user);
  static void OnMoved(pa_stream* stream, void* user);
  pa_stream* m_stream = nullptr;
};
