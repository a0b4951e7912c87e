// The job manager: short tasks run on worker threads, or on the main thread inside
// the frame's waiting time, with reference-counted task tokens through which a job
// waits for other work. Workers start when their queue first gets a job and end
// after ten seconds without work.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/platform/mutex.h"

class Thread;
class JobManager;

using JobFunction = void (*)(void* user_data);

struct Job {
  int64_t id = -1;
  JobFunction run = nullptr;
  JobFunction cancel = nullptr;  // called instead of run when the job is dropped
  void* userData = nullptr;
  int32_t taskToken = -1;        // held while the job is queued or running
  int32_t* dependencies = nullptr;  // the job waits until none of them is active
  int32_t dependencyCount = 0;
};

// Worker states.
enum JobWorkerState : int32_t {
  kJobWorkerNoThread = 0,
  kJobWorkerRunning = 1,
  kJobWorkerIdle = 2,
  kJobWorkerExiting = 3,
  kJobWorkerExited = 4,
};

// One queue, with the thread that drains it (the main-thread queue has none).
class JobWorker {
 public:
  JobWorker() = default;
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  void Init(JobManager* manager, int index, bool threads_allowed);
  // The job id, or -1 for a null run function.
  int64_t AddJob(JobFunction run, JobFunction cancel, void* user_data, int32_t task_token,
                 const int32_t* dependencies, int32_t dependency_count);
  // Runs the first queued job whose dependencies are done; false when every queued
  // job is blocked.
  bool RunNextJob();
  // One pass of the worker loop.
  void Process();
  void StartThread();
  // Joins and frees a thread that has ended.
  void ReapExitedThread();
  // Ends the thread and drops every queued job (cancel function, else run function).
  void Stop();
  bool CancelJob(int64_t job_id);
  bool IsJobComplete(int64_t job_id);

  Thread* thread = nullptr;
  Job** ring = nullptr;
  int32_t head = 0;
  int32_t tail = 0;
  std::atomic<int32_t> pending{0};
  int32_t capacity = 0;
  int32_t peak = 0;
  int32_t index = -1;
  std::atomic<int32_t> state{kJobWorkerNoThread};
  bool threadsAllowed = false;
  std::atomic<int64_t> runningJob{-1};
  int64_t idleSince = -1;

 private:
  static void ThreadFunc(void* thread);
  void ReapLocked();
  void DropJob(Job* job);

  JobManager* m_manager = nullptr;
  Mutex m_queueMutex{"JobWorker"};
  // Keeps the thread object alive while an adder uses its wake lock: the object is
  // replaced and freed only under this lock, which the worker thread never takes.
  Mutex m_threadHolder{"JobWorkerThread"};
};

class JobManager {
 public:
  JobManager();
  ~JobManager();
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Creates hardware threads - 2 workers (at least 1) and the main-thread queue.
  void Init();
  // The same with a given worker count.
  void InitWithWorkers(int worker_count);
  static int WorkerCountFor(unsigned hardware_threads);

  // Queues a job on the main-thread queue (main_thread set, or no workers) or on a
  // worker. The job id, or -1.
  int64_t AddJob(JobFunction run, JobFunction cancel, void* user_data, int32_t task_token,
                 const int32_t* dependencies, int32_t dependency_count, bool main_thread);
  // Runs main-thread jobs for about budget microseconds; returns what is left (>= 0).
  int64_t ProcessMainThreadJobs(int64_t budget_microseconds);

  int32_t CreateTaskToken();
  // False (and reported) for an unknown token.
  bool AcquireTaskToken(int32_t token);
  void ReleaseTaskToken(int32_t token);
  bool IsTaskTokenActive(int32_t token);
  bool AnyTaskTokenActive(const int32_t* tokens, int32_t count);

  bool CancelJob(int64_t job_id);
  bool IsJobComplete(int64_t job_id);
  int32_t GetNumPendingJobs() const;
  void StopAll();

  int WorkerCount() const { return m_workerCount; }
  JobWorker* Worker(int i) { return m_workers[i]; }
  JobWorker* MainThreadQueue() { return m_mainQueue; }

  // How long a worker may stay idle before its thread ends (10 s). Shorter only
  // in tests.
  void SetIdleLimit(int64_t microseconds) { m_idleLimit = microseconds; }
  int64_t IdleLimit() const { return m_idleLimit; }

 private:
  struct TokenEntry {
    int32_t count;
    int32_t token;
    uint32_t hash;  // 0 marks an empty slot
  };
  // Token table operations; callers hold m_tokenMutex.
  TokenEntry* FindToken(int32_t token);
  bool InsertToken(int32_t token, int32_t count);
  void RemoveTokenAt(TokenEntry* entry);
  bool GrowTokens();
  void FreeWorkers();

  JobWorker** m_workers = nullptr;
  int m_workerCount = 0;
  JobWorker* m_mainQueue = nullptr;
  std::atomic<int32_t> m_tokenCounter{0};
  TokenEntry* m_tokens = nullptr;
  int32_t m_tokenCapacity = 0;
  int32_t m_tokenCount = 0;
  Mutex m_tokenMutex{"JobManager"};
  int64_t m_idleLimit = 10'000'000;
};

// The process-wide job manager, made by the start-up.
extern JobManager* g_pJobManager;

// How long the last restart of a worker thread took, in microseconds.
extern std::atomic<int64_t> g_JobWorkerRestartMicroseconds;
