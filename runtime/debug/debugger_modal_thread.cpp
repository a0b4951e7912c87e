/*
 * Keeps the debugger server polled from a second thread while a script dialog holds the main
 * thread. The dialog hooks start and stop that thread, and the pointer s_modal doubles as the sign
 * that it exists. Starting and stopping use s_modal without a lock, so both belong to a single
 * thread; the mutex covers only the stop flag.
 */
#include "runtime/debug/debugger_modal_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/profiler.h"
#include "runtime/input/modal_dialog_hooks.h"
#include "runtime/debug/dbg_server.h"

namespace {

struct ModalThread {
  std::thread thread;
  std::mutex termMutex;
  std::condition_variable wake;
  bool stop = false;
};

ModalThread* s_modal = nullptr;
// Whether the running thread was started by a dialog hook (so only its own
// end stops it).
bool s_startedByDialog = false;

void Run(ModalThread* self) {
  pthread_setname_np(pthread_self(), "Debugger Thread");
  for (;;) {
    if (DbgServer* server = DebugLink_Server()) server->Poll();
    std::unique_lock<std::mutex> lock(self->termMutex);
    // The predicate is tested before sleeping too, so a stop set during Poll ends the thread
    // without another 16 ms wait.
    if (self->wake.wait_for(lock, std::chrono::milliseconds(16), [self] { return self->stop; })) return;
  }
}

void DialogBegins() {
  if (!Debug_IsConnected() || s_modal != nullptr) return;
  Debugger_StartModalThread();
  s_startedByDialog = true;
}

void DialogEnds() {
  if (!s_startedByDialog) return;
  s_startedByDialog = false;
  Debugger_StopModalThread();
}

}  // namespace

void Debugger_StartModalThread() {
  g_Profiler.SetPaused(true);
  if (s_modal != nullptr) return;
  s_modal = new ModalThread;
  s_modal->thread = std::thread(Run, s_modal);
}

void Debugger_StopModalThread() {
  g_Profiler.SetPaused(false);
  if (s_modal == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(s_modal->termMutex);
    s_modal->stop = true;
  }
  s_modal->wake.notify_all();
  // Run uses the mutex and the condition variable until it returns, so the join has to precede the
  // delete.
  s_modal->thread.join();
  delete s_modal;
  s_modal = nullptr;
}

bool Debugger_ModalThreadRunning() { return s_modal != nullptr; }

void Debugger_InstallModalHooks() {
  g_ModalDialogHooks.begin = DialogBegins;
  g_ModalDialogHooks.end = DialogEnds;
}
