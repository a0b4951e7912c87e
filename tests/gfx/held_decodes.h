// Test helper: image decode jobs held on a worker of their own until the test
// lets them go. While one lives, a job manager of one worker stands in for the
// shared one and every decode job counts itself in and waits at the gate.
// Undone on every way out, an early one included: the gate opens before the
// worker is stopped, so a held decode cannot keep the test from ending.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "runtime/gfx/image_decode.h"
#include "runtime/platform/job_manager.h"

namespace gfxtest {

class HeldDecodes {
 public:
  HeldDecodes() : m_shared(g_pJobManager) {
    worker.InitWithWorkers(1);
    g_pJobManager = &worker;
    s_held = this;
    Image_SetDecodeJobHook(Hold);
  }
  ~HeldDecodes() {
    Open();
    worker.StopAll();
    Image_SetDecodeJobHook(nullptr);
    s_held = nullptr;
    g_pJobManager = m_shared;
  }
  HeldDecodes(const HeldDecodes&) = delete;
  HeldDecodes& operator=(const HeldDecodes&) = delete;

  // Lets every held job, and every later one, run.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  // Until `n` jobs have reached the gate; false after a minute without.
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return entered == n; });
  }

  JobManager worker;
  // Guards `entered` and `open`; a test may guard what its jobs report with it
  // too, and wait on `changed` for it.
  std::mutex mutex;
  std::condition_variable changed;
  int entered = 0;
  bool open = false;

 private:
  static void Hold(const void*, size_t) {
    HeldDecodes& h = *s_held;
    std::unique_lock<std::mutex> lock(h.mutex);
    ++h.entered;
    h.changed.notify_all();
    h.changed.wait(lock, [&h] { return h.open; });
  }

  inline static HeldDecodes* s_held = nullptr;
  JobManager* m_shared;
};

}  // namespace gfxtest
