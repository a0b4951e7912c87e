// The four decode workers: each runs its tasks in one pass every 16 ms on its own
// thread. New tasks go to the least loaded worker and stay there until they finish;
// messages are routed by voice id; the engine collects finished tasks each tick.
// Lock order: a worker's lock is never held while taking the pool's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "runtime/audio/engine/decode_task.h"
#include "runtime/audio/host/qkal_sync.h"

class DecodeWorkerPool;

struct DecodeMessage {
  int32_t voiceId;
  int32_t kind;
  double value;
};

class DecodeWorker {
 public:
  enum Routing { kNotHere = 0, kQueued = 1, kFinished = 2 };

  explicit DecodeWorker(DecodeWorkerPool* pool);
  ~DecodeWorker();
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;

  void StartThread();
  // Asks the thread to stop and waits for it.
  void StopThread();
  size_t CountLoad();
  void AddTask(DecodeTask&& task);
  Routing PostMessage(const DecodeMessage& message);
  void TakeFinished(std::list<DecodeTask>& out);
  // One pass: hand over the incoming tasks and the messages, then step every task.
  void ProcessTasks();
  bool ShouldStop() const;

 private:
  static void Run(void* self);
  void DispatchMessages();

  QkALThread m_thread;
  QkALMutex m_lock;
  std::list<DecodeTask> m_active;
  std::list<DecodeTask> m_incoming;
  std::list<DecodeTask> m_finished;
  std::deque<DecodeMessage> m_messages;
  DecodeWorkerPool* m_pool;
};

class DecodeWorkerPool {
 public:
  static constexpr int kWorkers = 4;
  static constexpr int64_t kPassNanoseconds = 16000000;
  // Mode 1: every worker on its own thread (the only mode).
  explicit DecodeWorkerPool(int mode = 1);
  ~DecodeWorkerPool();
  DecodeWorkerPool(const DecodeWorkerPool&) = delete;
  DecodeWorkerPool& operator=(const DecodeWorkerPool&) = delete;

  void StartWorkers();
  // Joins every worker and destroys its tasks (their queues are not flagged).
  void StopWorkers();
  void AddTask(DecodeTask&& task);
  void PostMessage(int32_t voiceId, int32_t kind, double value);
  void TakeFinishedTasks(std::list<DecodeTask>& out);
  // Returns once every worker has stopped between two tasks.
  void Pause();
  void Resume();
  // Sub-tick hook: nothing to do while the workers have threads of their own.
  void RunOnCaller() {}

  size_t GetWorkerCount() const { return m_workers.size(); }
  DecodeWorker* GetWorker(size_t i) { return m_workers[i].get(); }
  bool IsPaused() const { return m_pause.load(); }
  int GetMode() const { return m_mode; }

 private:
  friend class DecodeWorker;
  // The host's mutex, usable by a condition variable.
  struct Lockable {
    QkALMutex* mutex;
    void lock() { mutex->Lock(); }
    void unlock() { mutex->Unlock(); }
  };
  void CheckPause();
  // Waits until the deadline (steady nanoseconds), a pause or a stop.
  void WaitForNextPass(const DecodeWorker* worker, int64_t deadline);

  std::vector<std::unique_ptr<DecodeWorker>> m_workers;
  QkALMutex m_lock;
  std::atomic<int64_t> m_paused{0};
  std::atomic<bool> m_pause{false};
  // Bumped by each resume (under the lock), so a paused worker leaves even when
  // the next pause is asked for before it wakes.
  int64_t m_resumes = 0;
  std::atomic<bool> m_stopping{false};
  std::condition_variable_any m_wake;
  int m_mode;
};
