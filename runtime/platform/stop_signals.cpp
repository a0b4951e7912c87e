#include "runtime/platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>

namespace {

volatile sig_atomic_t s_stopSignal = 0;
std::atomic<bool> s_taken{false};

void OnStopSignal(int signal) {
  if (s_stopSignal != 0) {
    // Asked again while the first request is being served: the default action
    // ends the process once this handler returns (the signal is blocked until then).
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  s_stopSignal = signal;
}

}  // namespace

void Platform_InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Both stop signals are blocked while either handler runs, so two arriving
  // together cannot both be taken for the first one.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // Interrupted reads and writes resume: the request is noticed by the main loop.
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int Platform_StopSignal() { return s_stopSignal; }

int Platform_TakeStopSignal() {
  const int signal = s_stopSignal;
  if (signal == 0 || s_taken.exchange(true)) return 0;
  return signal;
}
