#include "runtime/audio/host/audio_host_log.h"

#include <deque>
#include <mutex>
#include <string>

#include "runtime/platform/console.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"

namespace {

struct QueuedLine {
  int level;
  std::string text;
};

// A library stuck in a loop of failures while the main thread waits must not
// grow without bound: lines past the limit are dropped until the next flush.
constexpr size_t kMaxQueued = 256;

std::mutex g_QueueLock;
std::deque<QueuedLine>* g_Queue = nullptr;  // made on first use, kept for the process

void Deliver(int level, const char* text) {
  if (level == 2 || level == 3)
    Code_Warning("%s", text);
  else
    g_Console->Output("%s", text);
}

}  // namespace

void AudioHost_Log(int level, const char* text) {
  if (text == nullptr) return;
  if (Thread_IsMainThread()) {
    Deliver(level, text);
    return;
  }
  std::lock_guard<std::mutex> hold(g_QueueLock);
  if (g_Queue == nullptr) g_Queue = new std::deque<QueuedLine>;
  if (g_Queue->size() < kMaxQueued) g_Queue->push_back({level, text});
}

void AudioHost_FlushLog() {
  std::deque<QueuedLine> lines;
  {
    std::lock_guard<std::mutex> hold(g_QueueLock);
    if (g_Queue == nullptr || g_Queue->empty()) return;
    lines.swap(*g_Queue);
  }
  for (const QueuedLine& line : lines) Deliver(line.level, line.text.c_str());
}
