// The process's connection to the PulseAudio server: a threaded main loop and a
// context, with a ready flag. One set exists per process; making a connection
// replaces it, destroying one tears it down.
#pragma once

struct pa_threaded_mainloop;
struct pa_context;

class PulseAudioConnection {
 public:
  PulseAudioConnection();
  ~PulseAudioConnection();
  PulseAudioConnection(const PulseAudioConnection&) = delete;
  PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;
};

// The first call makes the process's own connection (torn down at exit); a
// connection that did not become ready is torn down at once and never retried.
bool PulseAudio_Acquire();
bool PulseAudio_IsReady();
pa_threaded_mainloop* PulseAudio_GetMainLoop();
pa_context* PulseAudio_GetContext();
