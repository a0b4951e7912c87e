/*
 * Spreads decode tasks over worker threads, which step them in timed passes. A task enters a
 * worker's incoming list, moves to its active list at the next pass, and ends in its finished list
 * until TakeFinishedTasks collects it. Messages wait beside the tasks and are handed over at the
 * start of a pass. Each worker's lock guards its lists and messages, while the pool's lock and
 * single condition variable serve pausing, stopping and the wait between passes.
 */
#include "runtime/audio/engine/decode_worker_pool.h"

#include <chrono>

#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/host/qkal_log.h"

// ---- a worker ------------------------------------------------------------------

DecodeWorker::DecodeWorker(DecodeWorkerPool* pool) : m_pool(pool) {}

DecodeWorker::~DecodeWorker() { StopThread(); }

void DecodeWorker::StartThread() { m_thread.Start(Run, this); }

void DecodeWorker::StopThread() { m_thread.Join(); }

bool DecodeWorker::ShouldStop() const { return m_thread.ShouldStop() || m_pool->m_stopping.load(); }

void DecodeWorker::Run(void* argument) {
  auto* self = static_cast<DecodeWorker*>(argument);
  while (!self->ShouldStop()) {
    self->m_pool->CheckPause();
    // The deadline is set before the work, so a pass that takes 5 ms waits 11 ms, and one that
    // takes over 16 ms goes straight on to the next.
    const int64_t deadline = Audio_SteadyNow() + DecodeWorkerPool::kPassNanoseconds;
    self->ProcessTasks();
    self->m_pool->WaitForNextPass(self, deadline);
  }
}

size_t DecodeWorker::CountLoad() {
  QkALLock hold(m_lock);
  // Incoming tasks count too, so several tasks added between two passes still spread over the
  // workers.
  return m_active.size() + m_incoming.size();
}

void DecodeWorker::AddTask(DecodeTask&& task) {
  QkALLock hold(m_lock);
  m_incoming.push_back(std::move(task));
}

DecodeWorker::Routing DecodeWorker::PostMessage(const DecodeMessage& message) {
  QkALLock hold(m_lock);
  auto holds = [&](const std::list<DecodeTask>& tasks) {
    for (const DecodeTask& t : tasks)
      if (t.GetVoiceId() == message.voiceId) return true;
    return false;
  };
  // A task still in the incoming list can take messages: the dispatch merges that list into the
  // active one before it delivers them.
  if (holds(m_active) || holds(m_incoming)) {
    m_messages.push_back(message);
    return kQueued;
  }
  return holds(m_finished) ? kFinished : kNotHere;
}

void DecodeWorker::TakeFinished(std::list<DecodeTask>& out) {
  QkALLock hold(m_lock);
  out.splice(out.end(), m_finished);
}

void DecodeWorker::DispatchMessages() {
  QkALLock hold(m_lock);
  m_active.splice(m_active.end(), m_incoming);
  for (const DecodeMessage& m : m_messages) {
    for (DecodeTask& t : m_active) {
      if (t.GetVoiceId() != m.voiceId) continue;
      t.PostMessage(m.kind, m.value);
      break;
    }
  }
  // A message whose task finished after it was queued matched nothing above and is dropped here.
  m_messages.clear();
}

// The active list is walked without the lock: only this thread changes it, and
// the others read it under the lock.
void DecodeWorker::ProcessTasks() {
  DispatchMessages();
  for (auto it = m_active.begin(); it != m_active.end();) {
    m_pool->CheckPause();
    DecodeTask& task = *it;
    // These are separate tests, not a chain, so one pass can carry a task through several states.
    if (task.GetState() == DecodeTask::kNew) task.Start();
    if (task.GetState() == DecodeTask::kOpening) task.CheckOpen();
    if (task.GetState() == DecodeTask::kDecoding) task.Update();
    if (!task.IsFinished()) {
      ++it;
      continue;
    }
    QkALLock hold(m_lock);
    // The iterator steps on before the splice relinks its node; otherwise the walk would continue
    // in the finished list.
    m_finished.splice(m_finished.end(), m_active, it++);
  }
}

// ---- the pool --------------------------------------------------------------------

DecodeWorkerPool::DecodeWorkerPool(int mode) : m_mode(mode) {
  m_workers.reserve(kWorkers);
  StartWorkers();
}

DecodeWorkerPool::~DecodeWorkerPool() { StopWorkers(); }

void DecodeWorkerPool::StartWorkers() {
  m_stopping.store(false);
  while (m_workers.size() < size_t(kWorkers)) {
    m_workers.push_back(std::make_unique<DecodeWorker>(this));
    m_workers.back()->StartThread();
  }
}

// A paused worker waits for the pause to end: the pause is lifted first, so the
// joins return.
void DecodeWorkerPool::StopWorkers() {
  {
    Lockable l{&m_lock};
    std::lock_guard<Lockable> hold(l);
    // The flag changes under the lock, so a worker cannot test its wait condition, miss the
    // notification and then sleep on.
    m_stopping.store(true);
    m_pause.store(false);
    m_paused.store(0);
  }
  m_wake.notify_all();
  for (auto& worker : m_workers) worker->StopThread();
  m_workers.clear();
}

void DecodeWorkerPool::AddTask(DecodeTask&& task) {
  if (m_workers.empty()) return;
  DecodeWorker* best = m_workers[0].get();
  for (size_t i = 1; i < m_workers.size(); ++i) {
    size_t load = m_workers[i]->CountLoad();
    // Ties keep the earlier worker: loads of 2, 1, 1 and 3 choose the second.
    if (load < best->CountLoad()) best = m_workers[i].get();
  }
  best->AddTask(std::move(task));
}

void DecodeWorkerPool::PostMessage(int32_t voiceId, int32_t kind, double value) {
  for (auto& worker : m_workers) {
    switch (worker->PostMessage({voiceId, kind, value})) {
      case DecodeWorker::kQueued: return;
      case DecodeWorker::kFinished:
        QkAL_Log(3, "Warning: Message for sound with id %d was rejected as it has finished and is waiting to deinitialise\n",
                 voiceId);
        return;
      case DecodeWorker::kNotHere: break;
    }
  }
  QkAL_Log(2, "Error: Could not find decoding task for sound with id %d\n", voiceId);
}

void DecodeWorkerPool::TakeFinishedTasks(std::list<DecodeTask>& out) {
  for (auto& worker : m_workers) worker->TakeFinished(out);
}

void DecodeWorkerPool::Pause() {
  Lockable l{&m_lock};
  std::unique_lock<Lockable> hold(l);
  m_pause.store(true);
  // This wakes workers that are waiting for their next pass, so they reach CheckPause without
  // sitting out their deadline.
  m_wake.notify_all();
  m_wake.wait(hold, [this] { return m_paused.load() >= int64_t(m_workers.size()) || m_stopping.load(); });
}

void DecodeWorkerPool::Resume() {
  {
    Lockable l{&m_lock};
    std::lock_guard<Lockable> hold(l);
    // The count restarts at zero, so the next pause waits for every worker to check in again.
    m_paused.store(0);
    m_pause.store(false);
    ++m_resumes;
  }
  m_wake.notify_all();
}

void DecodeWorkerPool::CheckPause() {
  Lockable l{&m_lock};
  std::unique_lock<Lockable> hold(l);
  if (!m_pause.load()) return;
  if (++m_paused >= int64_t(m_workers.size())) m_wake.notify_all();
  const int64_t resumes = m_resumes;
  // A worker that noted 5 resumes leaves once the count is 6, even if a new pause has begun; it
  // then counts itself in at its next check.
  m_wake.wait(hold, [&] { return m_resumes != resumes || m_stopping.load(); });
}

void DecodeWorkerPool::WaitForNextPass(const DecodeWorker* worker, int64_t deadline) {
  Lockable l{&m_lock};
  std::unique_lock<Lockable> hold(l);
  const auto until = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline));
  m_wake.wait_until(hold, until, [&] { return m_pause.load() || worker->ShouldStop(); });
}
