#include "runtime/platform/job_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/platform_hooks.h"

JobManager* g_pJobManager = nullptr;
std::atomic<int64_t> g_JobWorkerRestartMicroseconds{0};

namespace {

std::atomic<int64_t> s_nextJobId{0};

// The frames so far: the calls of ProcessMainThreadJobs, which each frame makes
// once; each frame reaps the exited thread of the next worker in turn.
int64_t s_framesSeen = 0;

// A worker whose queued jobs are all blocked backs off this long.
constexpr int64_t kBlockedBackoffMicroseconds = 250;

void FreeJob(Job* job) {
  MemoryManager::Free(job->dependencies);
  delete job;
}

// The engine's integer hash, kept to 31 bits; 0 stays free to mark empty slots.
uint32_t TokenHash(int32_t token) {
  const uint32_t h = (static_cast<uint32_t>(token) * 0x9E3779B1u + 1u) & 0x7FFFFFFFu;
  return h == 0 ? 1 : h;
}

}  // namespace

// ---- JobWorker -------------------------------------------------------------------

JobWorker::~JobWorker() {
  MemoryManager::Free(ring);
}

void JobWorker::Init(JobManager* manager, int worker_index, bool threads_allowed) {
  m_manager = manager;
  index = worker_index;
  threadsAllowed = threads_allowed;
  capacity = 8;
  ring = static_cast<Job**>(MemoryManager::Alloc(sizeof(Job*) * capacity, __FILE__, __LINE__, true));
  if (ring == nullptr) capacity = 0;
  head = tail = 0;
  pending = 0;
  peak = 0;
  state = kJobWorkerNoThread;
  runningJob = -1;
  idleSince = -1;
}

int64_t JobWorker::AddJob(JobFunction run, JobFunction cancel, void* user_data, int32_t task_token,
                          const int32_t* dependencies, int32_t dependency_count) {
  if (run == nullptr) return -1;

  // Until the queue owns it, the job (with the token it holds) is given back on
  // every way out: the token's report and the allocations below may raise.
  struct JobHold {
    JobManager* manager;
    Job* job;
    ~JobHold() {
      if (job == nullptr) return;
      if (job->taskToken != -1) manager->ReleaseTaskToken(job->taskToken);
      FreeJob(job);
    }
  } hold{m_manager, new Job};
  Job* job = hold.job;
  job->id = s_nextJobId.fetch_add(1);
  job->run = run;
  job->cancel = cancel;
  job->userData = user_data;
  // An unknown token is reported once here and not released again later.
  if (task_token != -1 && m_manager->AcquireTaskToken(task_token)) job->taskToken = task_token;
  if (dependencies != nullptr && dependency_count > 0) {
    job->dependencies = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * dependency_count, __FILE__, __LINE__, false));
    if (job->dependencies != nullptr) {
      std::memcpy(job->dependencies, dependencies, sizeof(int32_t) * dependency_count);
      job->dependencyCount = dependency_count;
    }
  }
  const int64_t id = job->id;

  MutexGuard holder(m_threadHolder);
  // The wake lock is taken before the queue lock, so that a worker deciding to
  // sleep either sees this job or is already waiting for the wake below. A worker
  // that has decided to end is let go first; it decides that only while holding
  // its wake lock, so the state is checked again once the lock is held.
  struct WakeHold {
    Thread* thread = nullptr;
    void Release() {
      if (thread != nullptr) thread->UnlockWake();
      thread = nullptr;
    }
    ~WakeHold() { Release(); }
  } wake;
  if (thread != nullptr) {
    for (;;) {
      while (state.load() == kJobWorkerExiting) std::this_thread::yield();
      thread->LockWake();
      if (state.load() != kJobWorkerExiting) break;
      thread->UnlockWake();
    }
    wake.thread = thread;
  }

  // Released before the wake lock, as it was taken after it.
  MutexGuard queue(m_queueMutex);
  if (pending.load() >= capacity - 1) {
    const int32_t old_capacity = capacity;
    const int32_t new_capacity = old_capacity == 0 ? 2 : old_capacity * 2;
    Job** grown = static_cast<Job**>(
        MemoryManager::ReAlloc(ring, sizeof(Job*) * new_capacity, __FILE__, __LINE__, true));
    if (grown == nullptr) return -1;
    ring = grown;
    capacity = new_capacity;
    if (tail < head) {
      // Unwrap: the entries before head follow the old end.
      std::memmove(ring + old_capacity, ring, sizeof(Job*) * tail);
      tail += old_capacity;
    }
  }
  ring[tail] = job;
  hold.job = nullptr;  // the queue owns it now
  tail = (tail + 1) % capacity;
  const int32_t now_pending = pending.fetch_add(1) + 1;
  peak = std::max(peak, now_pending);

  if (state.load() == kJobWorkerExited) {
    wake.Release();
    ReapLocked();
  }
  if (state.load() == kJobWorkerNoThread) {
    StartThread();
  } else if (state.load() == kJobWorkerIdle && thread != nullptr) {
    thread->Wake();
  }
  return id;
}

bool JobWorker::RunNextJob() {
  if (pending.load() == 0) return true;

  m_queueMutex.Lock();
  Job* job = nullptr;
  for (int32_t i = head; i != tail; i = (i + 1) % capacity) {
    Job* candidate = ring[i];
    if (candidate->dependencyCount == 0 ||
        !m_manager->AnyTaskTokenActive(candidate->dependencies, candidate->dependencyCount)) {
      job = candidate;
      if (i != head) ring[i] = ring[head];
      ring[head] = nullptr;
      head = (head + 1) % capacity;
      pending.fetch_sub(1);
      break;
    }
  }
  // Marked running before the queue lock drops: the job is never seen as neither
  // queued nor running before it has run.
  if (job != nullptr) runningJob = job->id;
  m_queueMutex.Unlock();
  if (job == nullptr) return false;

  job->run(job->userData);
  if (job->taskToken != -1) m_manager->ReleaseTaskToken(job->taskToken);
  runningJob = -1;
  FreeJob(job);
  return true;
}

void JobWorker::Process() {
  Thread* own = thread;
  if (pending.load() > 0) {
    state = kJobWorkerRunning;
    if (!RunNextJob() && own != nullptr) Timing_Sleep(kBlockedBackoffMicroseconds, false);
    return;
  }

  const int64_t idle_limit = m_manager->IdleLimit();
  if (own != nullptr) own->LockWake();
  m_queueMutex.Lock();
  if (pending.load() == 0) {
    const int64_t now = Timing_GetMicroseconds();
    if (state.load() != kJobWorkerIdle) {
      idleSince = now;
      state = kJobWorkerIdle;
    } else if (now - idleSince > idle_limit - 1 && own != nullptr) {
      state = kJobWorkerExiting;
      own->Wake();
      own->RequestTerminate();
      m_queueMutex.Unlock();
      own->UnlockWake();
      return;
    }
  }
  m_queueMutex.Unlock();
  // Stop sets the terminate request under the wake lock, so checking it here
  // while holding that lock cannot miss its wake.
  if (own != nullptr && state.load() == kJobWorkerIdle && !own->TerminateRequested()) {
    own->WaitForWake(idle_limit);
  } else if (own != nullptr) {
    own->UnlockWake();
  }
}

void JobWorker::ThreadFunc(void* arg) {
  Thread* own = static_cast<Thread*>(arg);
  JobWorker* worker = static_cast<JobWorker*>(own->userData);
  while (!own->TerminateRequested()) worker->Process();
  worker->state = kJobWorkerExited;
}

void JobWorker::StartThread() {
  if (!threadsAllowed) return;
  const int64_t started = Timing_GetMicroseconds();
  MutexGuard holder(m_threadHolder);
  if (thread != nullptr) {
    g_Console->Output("Job worker thread %d being restarted incorrectly\n", index);
    Thread::StopAndDelete(thread);
    thread = nullptr;
  }
  Thread* fresh = new Thread;
  fresh->passSelf = true;
  fresh->terminateMutex = new Mutex("TermMutex");
  thread = fresh;
  // Running before the body can run: it may go idle at once.
  state = kJobWorkerRunning;
  if (!fresh->Start(&JobWorker::ThreadFunc, this, "Job Worker Thread")) {
    // No thread: the jobs stay queued until a later AddJob tries again.
    thread = nullptr;
    Thread::StopAndDelete(fresh);
    state = kJobWorkerNoThread;
  }
  g_JobWorkerRestartMicroseconds = Timing_GetMicroseconds() - started;
}

// Joins an ended thread; the caller holds m_threadHolder. Its body has returned,
// so there is nobody to wake: its wake lock is never taken here, which keeps the
// wake-then-queue lock order when this runs under the queue lock.
void JobWorker::ReapLocked() {
  if (thread == nullptr || state.load() != kJobWorkerExited) return;
  thread->Join();
  thread->FreeWakeSignal();
  delete thread->terminateMutex;
  delete thread;
  thread = nullptr;
  state = kJobWorkerNoThread;
}

void JobWorker::ReapExitedThread() {
  if (state.load() != kJobWorkerExited) return;
  MutexGuard holder(m_threadHolder);
  ReapLocked();
}

void JobWorker::DropJob(Job* job) {
  if (job->cancel != nullptr) {
    job->cancel(job->userData);
  } else {
    job->run(job->userData);
  }
  // The token was taken for the job when it was added; a dropped job gives it back
  // so that jobs depending on it are not blocked for ever.
  if (job->taskToken != -1) m_manager->ReleaseTaskToken(job->taskToken);
  FreeJob(job);
}

void JobWorker::Stop() {
  MutexGuard holder(m_threadHolder);
  m_queueMutex.Lock();
  const int32_t was = state.load();
  if (was != kJobWorkerExiting && was != kJobWorkerExited) state = kJobWorkerExiting;
  m_queueMutex.Unlock();
  if (thread != nullptr) {
    // Under the wake lock, so a worker about to sleep sees the request.
    thread->LockWake();
    thread->RequestTerminate();
    thread->Wake();
    thread->UnlockWake();
    Thread::StopAndDelete(thread);
    thread = nullptr;
  }
  state = kJobWorkerNoThread;

  // Taken out under the lock, dropped outside it: their functions may add jobs.
  m_queueMutex.Lock();
  Job** dropped = nullptr;
  int32_t count = pending.load();
  if (count > 0) {
    dropped = static_cast<Job**>(MemoryManager::Alloc(sizeof(Job*) * count, __FILE__, __LINE__, false));
    count = 0;
    for (int32_t i = head; i != tail; i = (i + 1) % capacity) {
      if (dropped != nullptr) {
        dropped[count++] = ring[i];
      } else {
        FreeJob(ring[i]);  // no room to keep them: freed without their functions
      }
      ring[i] = nullptr;
    }
  }
  pending = 0;
  head = tail = 0;
  m_queueMutex.Unlock();
  for (int32_t i = 0; i < count; ++i) DropJob(dropped[i]);
  MemoryManager::Free(dropped);
}

bool JobWorker::CancelJob(int64_t job_id) {
  m_queueMutex.Lock();
  Job* found = nullptr;
  for (int32_t i = head; i != tail; i = (i + 1) % capacity) {
    if (ring[i]->id != job_id) continue;
    found = ring[i];
    // Close the gap: every later job moves one slot towards head.
    for (int32_t j = i, next = (i + 1) % capacity; next != tail; j = next, next = (next + 1) % capacity) {
      ring[j] = ring[next];
    }
    tail = (tail - 1 + capacity) % capacity;
    ring[tail] = nullptr;
    pending.fetch_sub(1);
    break;
  }
  m_queueMutex.Unlock();
  if (found == nullptr) return false;
  if (found->cancel != nullptr) found->cancel(found->userData);
  if (found->taskToken != -1) m_manager->ReleaseTaskToken(found->taskToken);
  FreeJob(found);
  return true;
}

bool JobWorker::IsJobComplete(int64_t job_id) {
  MutexGuard lock(m_queueMutex);
  if (runningJob.load() == job_id) return false;
  for (int32_t i = head; i != tail; i = (i + 1) % capacity) {
    if (ring[i]->id == job_id) return false;
  }
  return true;
}

// ---- JobManager ------------------------------------------------------------------

JobManager::JobManager() {
  m_tokenCapacity = 8;
  m_tokens = static_cast<TokenEntry*>(
      MemoryManager::Alloc(sizeof(TokenEntry) * m_tokenCapacity, __FILE__, __LINE__, true));
  if (m_tokens == nullptr) m_tokenCapacity = 0;
}

JobManager::~JobManager() {
  StopAll();
  FreeWorkers();
  MemoryManager::Free(m_tokens);
}

void JobManager::FreeWorkers() {
  for (int i = 0; i < m_workerCount; ++i) delete m_workers[i];
  delete[] m_workers;
  delete m_mainQueue;
  m_workers = nullptr;
  m_workerCount = 0;
  m_mainQueue = nullptr;
}

int JobManager::WorkerCountFor(unsigned hardware_threads) {
  return std::max(1, static_cast<int>(hardware_threads) - 2);
}

void JobManager::Init() {
  InitWithWorkers(WorkerCountFor(Thread::HardwareConcurrency()));
}

void JobManager::InitWithWorkers(int worker_count) {
  StopAll();
  FreeWorkers();
  m_workerCount = std::max(0, worker_count);
  m_workers = new JobWorker*[m_workerCount > 0 ? m_workerCount : 1];
  for (int i = 0; i < m_workerCount; ++i) {
    m_workers[i] = new JobWorker;
    m_workers[i]->Init(this, i, true);
  }
  m_mainQueue = new JobWorker;
  m_mainQueue->Init(this, -1, false);

  MutexGuard lock(m_tokenMutex);
  m_tokenCounter = 0;
  MemoryManager::Free(m_tokens);
  m_tokenCapacity = 8;
  m_tokenCount = 0;
  m_tokens = static_cast<TokenEntry*>(
      MemoryManager::Alloc(sizeof(TokenEntry) * m_tokenCapacity, __FILE__, __LINE__, true));
  if (m_tokens == nullptr) m_tokenCapacity = 0;
}

int64_t JobManager::AddJob(JobFunction run, JobFunction cancel, void* user_data, int32_t task_token,
                           const int32_t* dependencies, int32_t dependency_count, bool main_thread) {
  JobWorker* chosen = nullptr;
  if (main_thread || m_workerCount == 0) {
    chosen = m_mainQueue;
  } else {
    const int looks = std::min(m_workerCount, 8);
    for (int n = 0; n < looks; ++n) {
      JobWorker* worker = m_workers[m_workerCount <= 8 ? n : std::rand() % m_workerCount];
      if (worker->pending.load() == 0 && worker->state.load() == kJobWorkerIdle) {
        chosen = worker;
        break;
      }
      if (chosen == nullptr || worker->pending.load() < chosen->pending.load()) chosen = worker;
    }
  }
  if (chosen == nullptr) return -1;
  return chosen->AddJob(run, cancel, user_data, task_token, dependencies, dependency_count);
}

int64_t JobManager::ProcessMainThreadJobs(int64_t budget_microseconds) {
  const int64_t started = Timing_GetMicroseconds();
  int64_t elapsed = 0;
  while (m_mainQueue != nullptr && m_mainQueue->pending.load() > 0) {
    m_mainQueue->Process();
    elapsed = Timing_GetMicroseconds() - started;
    if (elapsed >= budget_microseconds) break;
  }
  if (m_workerCount > 0) m_workers[s_framesSeen % m_workerCount]->ReapExitedThread();
  ++s_framesSeen;
  elapsed = Timing_GetMicroseconds() - started;
  return std::max<int64_t>(0, budget_microseconds - elapsed);
}

bool JobManager::CancelJob(int64_t job_id) {
  for (int i = 0; i < m_workerCount; ++i) {
    if (m_workers[i]->CancelJob(job_id)) return true;
  }
  return m_mainQueue != nullptr && m_mainQueue->CancelJob(job_id);
}

bool JobManager::IsJobComplete(int64_t job_id) {
  for (int i = 0; i < m_workerCount; ++i) {
    if (!m_workers[i]->IsJobComplete(job_id)) return false;
  }
  return m_mainQueue == nullptr || m_mainQueue->IsJobComplete(job_id);
}

int32_t JobManager::GetNumPendingJobs() const {
  int32_t total = m_mainQueue != nullptr ? m_mainQueue->pending.load() : 0;
  for (int i = 0; i < m_workerCount; ++i) total += m_workers[i]->pending.load();
  return total;
}

void JobManager::StopAll() {
  for (int i = 0; i < m_workerCount; ++i) m_workers[i]->Stop();
  if (m_mainQueue != nullptr) m_mainQueue->Stop();
}

// ---- task tokens -------------------------------------------------------------------

JobManager::TokenEntry* JobManager::FindToken(int32_t token) {
  if (m_tokenCapacity == 0) return nullptr;
  const uint32_t hash = TokenHash(token);
  const uint32_t mask = static_cast<uint32_t>(m_tokenCapacity) - 1;
  uint32_t i = hash & mask;
  for (uint32_t distance = 0; distance <= mask; ++distance, i = (i + 1) & mask) {
    TokenEntry& entry = m_tokens[i];
    if (entry.hash == 0) return nullptr;
    // Robin Hood order: past an entry nearer its home than we are, we are absent.
    if (((i - (entry.hash & mask)) & mask) < distance) return nullptr;
    if (entry.hash == hash && entry.token == token) return &entry;
  }
  return nullptr;
}

bool JobManager::GrowTokens() {
  const int32_t old_capacity = m_tokenCapacity;
  TokenEntry* old = m_tokens;
  const int32_t new_capacity = old_capacity == 0 ? 8 : old_capacity * 2;
  TokenEntry* grown = static_cast<TokenEntry*>(
      MemoryManager::Alloc(sizeof(TokenEntry) * new_capacity, __FILE__, __LINE__, true));
  if (grown == nullptr) return false;
  m_tokens = grown;
  m_tokenCapacity = new_capacity;
  m_tokenCount = 0;
  for (int32_t i = 0; i < old_capacity; ++i) {
    if (old[i].hash != 0) InsertToken(old[i].token, old[i].count);
  }
  MemoryManager::Free(old);
  return true;
}

bool JobManager::InsertToken(int32_t token, int32_t count) {
  // Grows when the insert would take the table past 60 %.
  if ((m_tokenCount + 1) * 10 > m_tokenCapacity * 6 && !GrowTokens()) return false;
  const uint32_t mask = static_cast<uint32_t>(m_tokenCapacity) - 1;
  TokenEntry carried{count, token, TokenHash(token)};
  uint32_t i = carried.hash & mask;
  for (uint32_t distance = 0;; ++distance, i = (i + 1) & mask) {
    TokenEntry& entry = m_tokens[i];
    if (entry.hash == 0) {
      entry = carried;
      ++m_tokenCount;
      return true;
    }
    const uint32_t resident = (i - (entry.hash & mask)) & mask;
    if (resident < distance) {
      std::swap(entry, carried);
      distance = resident;
    }
  }
}

void JobManager::RemoveTokenAt(TokenEntry* entry) {
  const uint32_t mask = static_cast<uint32_t>(m_tokenCapacity) - 1;
  uint32_t i = static_cast<uint32_t>(entry - m_tokens);
  // Backward shift: later entries of the run move one slot nearer their home.
  for (;;) {
    const uint32_t next = (i + 1) & mask;
    TokenEntry& follower = m_tokens[next];
    if (follower.hash == 0 || (follower.hash & mask) == next) break;
    m_tokens[i] = follower;
    i = next;
  }
  m_tokens[i] = TokenEntry{0, 0, 0};
  --m_tokenCount;
}

int32_t JobManager::CreateTaskToken() {
  MutexGuard lock(m_tokenMutex);
  int32_t token = m_tokenCounter.fetch_add(1);
  if (token < 0) {
    m_tokenCounter = 1;
    token = 0;
  }
  InsertToken(token, 1);
  return token;
}

bool JobManager::AcquireTaskToken(int32_t token) {
  m_tokenMutex.Lock();
  TokenEntry* entry = FindToken(token);
  if (entry != nullptr) ++entry->count;
  m_tokenMutex.Unlock();
  // Reported outside the lock: the report may not return.
  if (entry == nullptr) Platform_ReportError("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
  return entry != nullptr;
}

void JobManager::ReleaseTaskToken(int32_t token) {
  m_tokenMutex.Lock();
  TokenEntry* entry = FindToken(token);
  int32_t count = 0;
  if (entry != nullptr) {
    count = entry->count;
    if (count == 1) {
      RemoveTokenAt(entry);
    } else if (count > 1) {
      --entry->count;
    }
  }
  m_tokenMutex.Unlock();
  if (entry == nullptr) {
    Platform_ReportError("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
  } else if (count < 1) {
    Platform_ReportError("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
               token, count - 1);
  }
}

bool JobManager::IsTaskTokenActive(int32_t token) {
  MutexGuard lock(m_tokenMutex);
  const TokenEntry* entry = FindToken(token);
  return entry != nullptr && entry->count != 0;
}

bool JobManager::AnyTaskTokenActive(const int32_t* tokens, int32_t count) {
  if (tokens == nullptr || count <= 0) return false;
  MutexGuard lock(m_tokenMutex);
  for (int32_t i = 0; i < count; ++i) {
    const TokenEntry* entry = FindToken(tokens[i]);
    if (entry != nullptr && entry->count != 0) return true;
  }
  return false;
}
