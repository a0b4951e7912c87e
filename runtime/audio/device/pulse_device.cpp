/*
 * Plays the mixer's output through one PulseAudio stream of 48 kHz stereo floats. StartPlayback
 * creates the stream and waits for it to settle; PulseAudio then asks for data through OnWrite,
 * which renders straight into the buffer it is granted, and StopPlayback disconnects and drops the
 * stream. The control calls take the main loop's lock, while the callbacks already run under it on
 * the loop's thread and so must not wait on the loop.
 */
#include "runtime/audio/device/pulse_device.h"

#include <pulse/pulseaudio.h>

#include <cstring>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/pulse_connection.h"
#include "runtime/audio/host/qkal_log.h"

ALCdevice_pulseaudio::ALCdevice_pulseaudio() {
  // A constructor cannot return a failure, so a missing server shows as an error on the current
  // context; StartPlayback then refuses and m_stream stays null.
  if (PulseAudio_Acquire()) {
    format = al::kStereoFloat;
    frequency = 48000;
    listenerMask = 1;
  } else {
    qkalSetError(qkalcGetCurrentContext(), al::kInvalidOperation);
  }
}

ALCdevice_pulseaudio::~ALCdevice_pulseaudio() {
  // A virtual call from a destructor reaches this class's own version, so the stream has to be
  // closed here and not in the base.
  if (m_stream) StopPlayback();
}

void ALCdevice_pulseaudio::StartPlayback() {
  if (!PulseAudio_IsReady()) {
    QkAL_Log(2, "Error: Failed to open audio output stream: PulseAudio has not been initialised\n");
    return;
  }
  if (m_stream) {
    QkAL_Log(3, "Warning: Rejected attempt to open audio output stream: Stream is already open\n");
    return;
  }
  pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  // Only the target length is chosen, the rest being left to the server: 6400 bytes at 8 bytes a
  // frame are 800 frames, about 16.7 ms at 48 kHz.
  pa_buffer_attr attributes{uint32_t(-1), 6400, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
  pa_threaded_mainloop* loop = PulseAudio_GetMainLoop();
  pa_threaded_mainloop_lock(loop);
  m_stream = pa_stream_new(PulseAudio_GetContext(), "corvantis-runtime-output", &spec, &map);
  if (!m_stream) {
    pa_threaded_mainloop_unlock(loop);
    QkAL_Log(2, "Error: Failed to create audio output stream: %s\n", pa_strerror(pa_context_errno(PulseAudio_GetContext())));
    return;
  }
  pa_stream_set_moved_callback(m_stream, OnMoved, this);
  pa_stream_set_state_callback(m_stream, OnStreamState, nullptr);
  pa_stream_set_write_callback(m_stream, OnWrite, this);
  int rc = pa_stream_connect_playback(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
  if (rc < 0) {
    pa_stream_unref(m_stream);
    pa_threaded_mainloop_unlock(loop);
    m_stream = nullptr;
    QkAL_Log(2, "Error: Failed to connect audio output stream to sink: %s\n", pa_strerror(rc));
    return;
  }
  // The wait releases the lock while it sleeps, which lets OnStreamState run and signal; a failed
  // stream ends the loop as well as a ready one.
  for (;;) {
    pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state)) break;
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_unlock(loop);
}

void ALCdevice_pulseaudio::StopPlayback() {
  if (!PulseAudio_IsReady()) {
    QkAL_Log(2, "Error: Failed to close audio ouput stream: PulseAudio has not been initialised\n");
    return;
  }
  if (!m_stream) {
    QkAL_Log(3, "Warning: Rejected attempt to close audio output stream: Stream has not been opened\n");
    return;
  }
  pa_threaded_mainloop* loop = PulseAudio_GetMainLoop();
  pa_threaded_mainloop_lock(loop);
  // Disconnecting is asynchronous, so the loop below waits until OnStreamState signals that the
  // stream has ended; one never connected would send no such signal.
  if (pa_stream_get_state(m_stream) != PA_STREAM_UNCONNECTED) {
    int rc = pa_stream_disconnect(m_stream);
    if (rc < 0) {
      pa_threaded_mainloop_unlock(loop);
      QkAL_Log(2, "Error: Failed to disconnect audio output stream: %s\n", pa_strerror(rc));
      return;
    }
    while (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_threaded_mainloop_wait(loop);
  }
  // The write and move callbacks carry this object's address, so they are removed before the
  // device can go away.
  pa_stream_set_write_callback(m_stream, nullptr, nullptr);
  pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
  pa_stream_unref(m_stream);
  pa_threaded_mainloop_unlock(loop);
  m_stream = nullptr;
}

void ALCdevice_pulseaudio::OnStreamState(pa_stream* stream, void*) {
  switch (pa_stream_get_state(stream)) {
    case PA_STREAM_FAILED:
      QkAL_Log(2, "Error: Audio output stream entered a failed state: %s\n",
               pa_strerror(pa_context_errno(PulseAudio_GetContext())));
      pa_threaded_mainloop_signal(PulseAudio_GetMainLoop(), 0);
      break;
    case PA_STREAM_READY:
    case PA_STREAM_TERMINATED: pa_threaded_mainloop_signal(PulseAudio_GetMainLoop(), 0); break;
    default: break;
  }
}

void ALCdevice_pulseaudio::OnWrite(pa_stream* stream, size_t requested, void* user) {
  auto* device = static_cast<ALCdevice_pulseaudio*>(user);
  void* data = nullptr;
  // The size is passed in and out: the buffer granted may differ from the request, so everything
  // below uses bytes.
  size_t bytes = requested;
  int rc = pa_stream_begin_write(stream, &data, &bytes);
  if (rc < 0) {
    QkAL_Log(2, "Error: Failed to begin writing to audio output stream: %s\n", pa_strerror(rc));
    if (data) {
      if (pa_stream_cancel_write(stream) >= 0)
        QkAL_Log(5, "Note: Cancelled write operation\n");
      else
        QkAL_Log(2, "Error: Failed to cancel write to audio output stream: %s\n",
                 pa_strerror(pa_context_errno(PulseAudio_GetContext())));
    }
    return;
  }
  if (!data) {
    QkAL_Log(3, "Warning: Failed to obtain writeable buffer from audio output stream\n");
    return;
  }
  int32_t frames = int32_t(bytes / 8);
  std::memset(data, 0, bytes);  // silence when there is nothing to mix (no context yet)
  // All three steps take the same frame count, and the sources move on only once the block has
  // been rendered.
  device->CatchUp(frames);
  device->RenderSamples(data, frames);
  device->AdvanceSources(frames);
  rc = pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE);
  if (rc < 0) QkAL_Log(2, "Error: Failed to finish writing to audio output stream: %s\n", pa_strerror(rc));
}

void ALCdevice_pulseaudio::OnMoved(pa_stream*, void* user) { static_cast<ALCdevice_pulseaudio*>(user)->catchUpPending = true; }
