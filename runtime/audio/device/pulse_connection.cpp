/*
 * Makes and owns the process's PulseAudio connection, held in three file-level variables that the
 * accessors hand to other code. The constructor connects and blocks until the attempt succeeds or
 * fails, with the state callback waking it from the main-loop thread; TearDown undoes whatever
 * part was built. PulseAudio_Acquire runs this once, and callers must hold the main loop's lock
 * around work on the context.
 */
#include "runtime/audio/device/pulse_connection.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "runtime/audio/host/qkal_log.h"

namespace {

pa_threaded_mainloop* g_MainLoop = nullptr;
pa_context* g_Context = nullptr;
std::atomic<bool> g_Ready{false};

// Runs on the main-loop thread with the loop's lock held, so the signal cannot slip in between the
// constructor's state check and its wait.
void OnContextState(pa_context* context, void*) {
  switch (pa_context_get_state(context)) {
    case PA_CONTEXT_FAILED:
      QkAL_Log(2, "Error: PulseAudio context is in a failed state\n");
      pa_threaded_mainloop_signal(g_MainLoop, 0);
      break;
    case PA_CONTEXT_READY:
    case PA_CONTEXT_TERMINATED: pa_threaded_mainloop_signal(g_MainLoop, 0); break;
    default: break;
  }
}

// Copes with a half-built connection: without a loop there is nothing to free, and without a
// context only the loop goes.
void TearDown() {
  if (g_MainLoop) {
    pa_threaded_mainloop_lock(g_MainLoop);
    if (g_Context) {
      pa_context_disconnect(g_Context);
      pa_context_unref(g_Context);
    }
    // The lock must be released first: stopping joins the loop's thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_unlock(g_MainLoop);
    pa_threaded_mainloop_stop(g_MainLoop);
    pa_threaded_mainloop_free(g_MainLoop);
  }
  g_Ready.store(false);
  g_MainLoop = nullptr;
  g_Context = nullptr;
}

std::once_flag g_OwnOnce;
PulseAudioConnection* g_Own = nullptr;
std::mutex g_OwnLock;

void ReleaseOwn() {
  std::lock_guard<std::mutex> hold(g_OwnLock);
  delete g_Own;
  g_Own = nullptr;
}

}  // namespace

PulseAudioConnection::PulseAudioConnection() {
  g_Ready.store(false);
  g_MainLoop = pa_threaded_mainloop_new();
  if (!g_MainLoop) {
    QkAL_Log(2, "Error: Failed to create a PulseAudio mainloop\n");
    return;
  }
  pa_threaded_mainloop_lock(g_MainLoop);
  g_Context = pa_context_new(pa_threaded_mainloop_get_api(g_MainLoop), "corvantis-runtime");
  if (!g_Context) {
    pa_threaded_mainloop_unlock(g_MainLoop);
    QkAL_Log(2, "Error: Failed to create a PulseAudio context\n");
    return;
  }
  pa_context_set_state_callback(g_Context, OnContextState, nullptr);
  // The call answers only -1 on failure; the cause is the context's error number.
  if (pa_context_connect(g_Context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    pa_threaded_mainloop_unlock(g_MainLoop);
    QkAL_Log(2, "Error: PulseAudio context failed to connect: %s\n", pa_strerror(pa_context_errno(g_Context)));
    return;
  }
  // Its only failure is a thread that could not be made (no error number).
  if (pa_threaded_mainloop_start(g_MainLoop) < 0) {
    pa_threaded_mainloop_unlock(g_MainLoop);
    QkAL_Log(2, "Error: PulseAudio mainloop failed to start: %s\n", "its thread could not be started");
    return;
  }
  // The state callback signals on ready, failed and terminated; other states
  // (connecting, authorising) wait on.
  for (;;) {
    pa_context_state_t state = pa_context_get_state(g_Context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) break;
    // Waiting gives up the lock while asleep; otherwise the callback could never run.
    pa_threaded_mainloop_wait(g_MainLoop);
  }
  g_Ready.store(pa_context_get_state(g_Context) == PA_CONTEXT_READY);
  pa_threaded_mainloop_unlock(g_MainLoop);
}

PulseAudioConnection::~PulseAudioConnection() { TearDown(); }

bool PulseAudio_Acquire() {
  std::call_once(g_OwnOnce, [] {
    std::lock_guard<std::mutex> hold(g_OwnLock);
    g_Own = new PulseAudioConnection;
    std::atexit(ReleaseOwn);
  });
  // A failed connection is deleted at once; on later calls g_Own is already null and the delete
  // does nothing, as at exit.
  if (!g_Ready.load()) ReleaseOwn();
  return g_Ready.load();
}

bool PulseAudio_IsReady() { return g_Ready.load(); }
pa_threaded_mainloop* PulseAudio_GetMainLoop() { return g_MainLoop; }
pa_context* PulseAudio_GetContext() { return g_Context; }
