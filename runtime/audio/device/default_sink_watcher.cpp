/*
 * Turns PulseAudio's asynchronous server query into a blocking one: Ask sends it and sleeps until
 * OnServerInfo has run on the main loop's thread. The constructor stores the first sink name, and
 * Poll compares later answers with it.
 */
#include "runtime/audio/device/default_sink_watcher.h"

#include <pulse/pulseaudio.h>

#include "runtime/audio/al/device_handover.h"
#include "runtime/audio/host/qkal_log.h"

namespace {

struct Request {
  DefaultSinkWatcher* watcher;
  std::string* name;
  bool* available;
  bool poll;
  bool done = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* user) {
  auto* r = static_cast<Request*>(user);
  const char* sink = info && info->default_sink_name ? info->default_sink_name : "";
  if (!r->poll) {
    *r->name = sink;
    *r->available = true;
  } else if (info && *r->name != sink) {
    *r->name = sink;
    // The new name is already stored, so one move of the default signals once.
    Audio_SignalDeviceChange();
  }
  r->done = true;
  pa_threaded_mainloop_signal(PulseAudio_GetMainLoop(), 0);
}

void Ask(Request& request) {
  pa_threaded_mainloop* loop = PulseAudio_GetMainLoop();
  // Held from the request to the wait, so the reply cannot arrive in between and be missed;
  // pa_threaded_mainloop_wait releases it while sleeping.
  pa_threaded_mainloop_lock(loop);
  pa_operation* op = pa_context_get_server_info(PulseAudio_GetContext(), OnServerInfo, &request);
  if (op) {
    while (!request.done && pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(op);
  }
  pa_threaded_mainloop_unlock(loop);
}

}  // namespace

DefaultSinkWatcher::DefaultSinkWatcher() {
  if (!PulseAudio_IsReady()) {
    QkAL_Log(3, "Warning: Automatic audio device switching is unavailable\n");
    return;
  }
  Request request{this, &m_sinkName, &m_available, false};
  Ask(request);
}

void DefaultSinkWatcher::Poll() {
  if (!m_available || !PulseAudio_IsReady()) return;
  Request request{this, &m_sinkName, &m_available, true};
  Ask(request);
}
