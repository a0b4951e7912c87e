/*
 * Drives JobManager through both of its queues: jobs for the main thread, which run only inside
 * ProcessMainThreadJobs, and jobs for worker threads, which start on demand and end when idle.
 * Jobs receive a raw pointer to a test's local data, so that data has to live until the job has
 * run or been dropped. Tests watch the outcome through an ordered log, an atomic counter, or a
 * gate that pins a worker at a known point. Task tokens are counted references: a job can hold one
 * while it is queued or running, and other jobs can wait until it is gone.
 */
#include "runtime/platform/job_manager.h"
#include "runtime/script/code_error.h"

#include <gtest/gtest.h>

#include "script/script_test_support.h"
#include "support/capture_console.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits up to a few seconds for a condition that other threads make true.
template <class Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit = 5000ms) {
  // The steady clock does not jump when the wall clock is set, so the limit stays true. The
  // condition is tested before the deadline, and a timeout comes back as false for the caller to
  // assert on.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records the order in which jobs run or are cancelled.
struct Log {
  // Guards the appends, which may come from a worker and the main thread. Tests read entries
  // without the lock, so they do so only when no worker can be adding: after main-thread jobs or
  // once StopAll has returned.
  std::mutex mutex;
  std::vector<std::string> entries;
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(entry);
  }
};

// Payload of a logged job. The manager gets only its address, so the object must neither move nor
// die while the job is queued.
struct Tagged {
  Log* log;
  std::string name;
};

void RunTagged(void* data) {
  auto* t = static_cast<Tagged*>(data);
  t->log->Add("run " + t->name);
}

// Passed as AddJob's second argument. Its entry in the log shows that a job was dropped and when,
// relative to the jobs that ran.
void CancelTagged(void* data) {
  auto* t = static_cast<Tagged*>(data);
  t->log->Add("cancel " + t->name);
}

// The add is atomic because several workers may run this on one counter at the same moment.
void Increment(void* data) {
  static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// A job that holds its worker until released.
struct Gate {
  // Set by the job, while open is set by the test; together they form a two-way handshake.
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
  std::thread::id ranOn;
};

// Opens a gate when the test leaves its scope, so that a failed check never leaves
// a worker stuck (declare it after the manager).
struct GateOpener {
  // Locals are destroyed in reverse order, so an opener declared after the manager acts before the
  // manager's destructor, while the gate, declared ahead of both, still exists.
  Gate& gate;
  ~GateOpener() { gate.open = true; }
};

void WaitAtGate(void* data) {
  auto* gate = static_cast<Gate*>(data);
  // Stored before entered is set, so a test that has seen entered true can read this plain field
  // without a race.
  gate->ranOn = std::this_thread::get_id();
  gate->entered = true;
  while (!gate->open) std::this_thread::sleep_for(100us);
}

TEST(JobManager, WorkerCountFromHardwareThreads) {
  // The expected count is the hardware threads minus two, but at least one: 8 gives 6, while 3, 2
  // and 1 all give 1. Zero is included because the standard library may report it when the count
  // is unknown, and an unsigned 0 - 2 would wrap.
  const struct {
    unsigned hardware;
    int workers;
  } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 6}, {16, 14}};
  for (const auto& c : cases) EXPECT_EQ(JobManager::WorkerCountFor(c.hardware), c.workers) << c.hardware;
}

TEST(JobManager, MainThreadJobsRunInOrderOnlyWhenProcessed) {
  JobManager manager;
  manager.InitWithWorkers(2);
  Log log;
  Tagged jobs[] = {{&log, "a"}, {&log, "b"}, {&log, "c"}};
  // The final true selects the main-thread queue. The -1 means the job holds no token, and the
  // null list with count 0 means it waits for none. A result of 0 or more is the job's id; -1 is a
  // refusal.
  for (Tagged& job : jobs) EXPECT_GE(manager.AddJob(RunTagged, nullptr, &job, -1, nullptr, 0, true), 0);
  EXPECT_EQ(manager.GetNumPendingJobs(), 3);
  // Gives both workers time to take a job, should they be able to reach this queue.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(log.entries.empty());  // no worker touches the main-thread queue

  // A spent budget still runs one job per call.
  EXPECT_EQ(manager.ProcessMainThreadJobs(0), 0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run a"}));
  // The budget is in microseconds, here one second, and the result is the part left over once the
  // queue is empty. A spent budget gives 0, as in the call above.
  const int64_t left = manager.ProcessMainThreadJobs(1'000'000);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 1'000'000);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run a", "run b", "run c"}));
  EXPECT_EQ(manager.GetNumPendingJobs(), 0);
}

void SleepTwoMilliseconds(void*) {
  std::this_thread::sleep_for(2ms);
}

TEST(JobManager, MainThreadBudgetStopsTheDrain) {
  JobManager manager;
  manager.InitWithWorkers(1);
  for (int i = 0; i < 20; ++i) manager.AddJob(SleepTwoMilliseconds, nullptr, nullptr, -1, nullptr, 0, true);
  EXPECT_EQ(manager.ProcessMainThreadJobs(5000), 0);
  // A sleep never ends early, so jobs can start at about 0, 2 and 4 ms of the 5 ms budget, which
  // leaves 17. A slow machine runs fewer but still at least one, hence the upper bound of 19.
  const int left = manager.GetNumPendingJobs();
  EXPECT_GE(left, 10);  // about three jobs fit in 5 ms
  EXPECT_LE(left, 19);
}

TEST(JobManager, NullRunFunctionIsRefused) {
  JobManager manager;
  manager.InitWithWorkers(1);
  EXPECT_EQ(manager.AddJob(nullptr, nullptr, nullptr, -1, nullptr, 0, true), -1);
  EXPECT_EQ(manager.AddJob(nullptr, nullptr, nullptr, -1, nullptr, 0, false), -1);
  // Without an init call there is no worker to take the job, so even a valid function is refused
  // with -1.
  JobManager uninitialised;
  std::atomic<int> count{0};
  EXPECT_EQ(uninitialised.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false), -1);
}

TEST(JobManager, BlockedJobWaitsAndTheNextOneRunsFirst) {
  JobManager manager;
  manager.InitWithWorkers(1);
  Log log;
  // The creator holds the first reference, so the token is active until the release below.
  const int32_t token = manager.CreateTaskToken();
  Tagged blocked{&log, "blocked"};
  Tagged free_job{&log, "free"};
  // Here the token is in the list of tokens to wait for. Given as the fourth argument instead, it
  // would be held by the job.
  manager.AddJob(RunTagged, nullptr, &blocked, -1, &token, 1, true);
  manager.AddJob(RunTagged, nullptr, &free_job, -1, nullptr, 0, true);
  // The call has to return with budget left although a job is still queued, because what remains
  // cannot run yet.
  manager.ProcessMainThreadJobs(2000);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run free"}));
  EXPECT_EQ(manager.GetNumPendingJobs(), 1);
  manager.ReleaseTaskToken(token);
  manager.ProcessMainThreadJobs(2000);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run free", "run blocked"}));
}

TEST(JobManager, TaskTokenOfAJobHoldsBackItsDependants) {
  JobManager manager;
  manager.InitWithWorkers(1);
  Log log;
  const int32_t token = manager.CreateTaskToken();
  Tagged dependant{&log, "dependant"};
  Tagged producer{&log, "producer"};
  manager.AddJob(RunTagged, nullptr, &dependant, -1, &token, 1, true);
  manager.AddJob(RunTagged, nullptr, &producer, token, nullptr, 0, true);  // acquires the token
  manager.ReleaseTaskToken(token);  // the creator's reference: the job still holds one
  EXPECT_TRUE(manager.IsTaskTokenActive(token));
  // A zero budget allows one job per call, which makes the state between the two jobs visible. The
  // producer runs although it was added second, and finishing it drops the last reference.
  manager.ProcessMainThreadJobs(0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run producer"}));
  EXPECT_FALSE(manager.IsTaskTokenActive(token));  // released after the job ran
  manager.ProcessMainThreadJobs(0);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"run producer", "run dependant"}));
}

TEST(JobManager, RingGrowsAcrossTheWrapKeepingOrder) {
  JobManager manager;
  manager.InitWithWorkers(1);
  Log log;
  std::vector<Tagged> jobs;
  jobs.reserve(40);
  // All payloads are in place before the first address is handed out, so the vector cannot move
  // them under a queued job.
  for (int i = 0; i < 40; ++i) jobs.push_back({&log, std::to_string(i)});
  std::vector<std::string> expected;
  int next = 0;
  // Add a few, run a few, so the ring has wrapped when it has to grow.
  for (int round = 0; round < 8; ++round) {
    // Five are added and two run in each round, so the queue gains three per round while its head
    // keeps moving.
    for (int i = 0; i < 5; ++i) manager.AddJob(RunTagged, nullptr, &jobs[next++], -1, nullptr, 0, true);
    manager.ProcessMainThreadJobs(0);
    manager.ProcessMainThreadJobs(0);
  }
  while (manager.GetNumPendingJobs() > 0) manager.ProcessMainThreadJobs(0);
  for (int i = 0; i < 40; ++i) expected.push_back("run " + std::to_string(i));
  EXPECT_EQ(log.entries, expected);
  // Seven rounds leave 21 jobs waiting and the eighth adds five, so up to 26 are queued at once.
  // The peak keeps that high mark even though the queue is empty by now.
  EXPECT_GE(manager.MainThreadQueue()->peak, 24);
}

TEST(JobManager, CancelRemovesOneQueuedJob) {
  JobManager manager;
  manager.InitWithWorkers(1);
  Log log;
  Tagged jobs[] = {{&log, "0"}, {&log, "1"}, {&log, "2"}, {&log, "3"}};
  int64_t ids[4];
  for (int i = 0; i < 4; ++i) ids[i] = manager.AddJob(RunTagged, CancelTagged, &jobs[i], -1, nullptr, 0, true);
  // Complete means neither queued nor running. It turns true for a cancelled job as well, so it
  // does not prove that the job ran.
  EXPECT_FALSE(manager.IsJobComplete(ids[1]));
  EXPECT_TRUE(manager.CancelJob(ids[1]));
  EXPECT_FALSE(manager.CancelJob(ids[1]));
  EXPECT_TRUE(manager.IsJobComplete(ids[1]));
  EXPECT_FALSE(manager.CancelJob(987654321));
  while (manager.GetNumPendingJobs() > 0) manager.ProcessMainThreadJobs(0);
  // The cancel function runs inside CancelJob, so its entry comes before those of the later drain.
  // The other three keep their order around the gap.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"cancel 1", "run 0", "run 2", "run 3"}));
}

TEST(JobManager, CancelledJobGivesBackItsToken) {
  JobManager manager;
  manager.InitWithWorkers(1);
  const int32_t token = manager.CreateTaskToken();
  std::atomic<int> count{0};
  // The job takes its own reference on the token, so the creator's release below leaves one. There
  // is no cancel function here, and cancelling must still remove the job and drop that reference.
  const int64_t id = manager.AddJob(Increment, nullptr, &count, token, nullptr, 0, true);
  manager.ReleaseTaskToken(token);
  EXPECT_TRUE(manager.IsTaskTokenActive(token));
  EXPECT_TRUE(manager.CancelJob(id));
  EXPECT_FALSE(manager.IsTaskTokenActive(token));
  EXPECT_EQ(count, 0);
}

TEST(JobManager, WorkerRunsJobsOffTheMainThread) {
  Gate gate;
  JobManager manager;
  GateOpener opener{gate};
  manager.InitWithWorkers(2);
  const int64_t id = manager.AddJob(WaitAtGate, nullptr, &gate, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
  EXPECT_NE(gate.ranOn, std::this_thread::get_id());
  EXPECT_FALSE(manager.IsJobComplete(id));  // running
  gate.open = true;
  ASSERT_TRUE(WaitFor([&] { return manager.IsJobComplete(id); }));
}

TEST(JobManager, StopAllDropsQueuedJobsThroughTheirCancelFunction) {
  Gate gate;
  JobManager manager;
  GateOpener guard{gate};
  // With a single worker held at the gate, the two worker jobs added next are certain to be still
  // queued when StopAll begins.
  manager.InitWithWorkers(1);
  manager.AddJob(WaitAtGate, nullptr, &gate, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return gate.entered.load(); }));
  Log log;
  Tagged queued[] = {{&log, "w1"}, {&log, "w2"}, {&log, "m1"}, {&log, "m2"}};
  manager.AddJob(RunTagged, CancelTagged, &queued[0], -1, nullptr, 0, false);
  manager.AddJob(RunTagged, nullptr, &queued[1], -1, nullptr, 0, false);  // no cancel: runs
  manager.AddJob(RunTagged, CancelTagged, &queued[2], -1, nullptr, 0, true);
  manager.AddJob(RunTagged, CancelTagged, &queued[3], -1, nullptr, 0, true);
  // StopAll waits for the running job, and that job waits for the gate, so another thread has to
  // open it while the main thread is inside the call.
  std::thread opener([&] {
    std::this_thread::sleep_for(20ms);
    gate.open = true;
  });
  manager.StopAll();
  opener.join();
  // The worker's queue is emptied before the main thread's, each in the order of adding.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"cancel w1", "run w2", "cancel m1", "cancel m2"}));
  EXPECT_EQ(manager.GetNumPendingJobs(), 0);
  EXPECT_EQ(manager.Worker(0)->thread, nullptr);
  EXPECT_EQ(manager.Worker(0)->state.load(), kJobWorkerNoThread);
}

TEST(JobManager, IdleWorkerEndsAndTheNextJobStartsANewThread) {
  JobManager manager;
  // A short limit lets the thread end within the time WaitFor allows.
  manager.SetIdleLimit(30'000);
  manager.InitWithWorkers(1);
  JobWorker* worker = manager.Worker(0);
  EXPECT_EQ(worker->state.load(), kJobWorkerNoThread);  // no thread before the first job
  std::atomic<int> count{0};
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return count.load() == 1; }));
  // Exited means the thread's function is over but its thread object is still held. Reaping frees
  // that object and returns the state to no thread.
  ASSERT_TRUE(WaitFor([&] { return worker->state.load() == kJobWorkerExited; }));

  // Reaped by the main thread's pass...
  manager.ProcessMainThreadJobs(0);
  EXPECT_EQ(worker->state.load(), kJobWorkerNoThread);
  EXPECT_EQ(worker->thread, nullptr);
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return count.load() == 2; }));

  // ...or by the next job given to the ended worker.
  ASSERT_TRUE(WaitFor([&] { return worker->state.load() == kJobWorkerExited; }));
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return count.load() == 3; }));
}

TEST(JobManager, WorkerChoiceTakesAnIdleWorkerElseTheLeastLoaded) {
  Gate busy;
  JobManager manager;
  GateOpener opener{busy};
  // Three workers give one that is held, one that goes idle and one that should never need a
  // thread.
  manager.InitWithWorkers(3);
  manager.AddJob(WaitAtGate, nullptr, &busy, -1, nullptr, 0, false);  // worker 0
  ASSERT_TRUE(WaitFor([&] { return busy.entered.load(); }));
  // A running job is not pending: all three have 0 pending, the first is taken.
  std::atomic<int> count{0};
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  // The tie went to the lowest index, so this job is stuck behind the gate until the end of the
  // test.
  EXPECT_EQ(manager.Worker(0)->pending.load(), 1);
  // Now worker 1 has the fewest; it starts its thread, runs the job and goes idle.
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  // The counter rises before the worker turns idle, so waiting for the count alone could let the
  // next job be placed while worker 1 still looks busy.
  ASSERT_TRUE(WaitFor([&] { return count.load() == 1 && manager.Worker(1)->state.load() == kJobWorkerIdle; }));
  // An idle worker is taken at once.
  manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false);
  ASSERT_TRUE(WaitFor([&] { return count.load() == 2; }));
  EXPECT_EQ(manager.Worker(2)->state.load(), kJobWorkerNoThread);
  EXPECT_EQ(manager.Worker(0)->pending.load(), 1);
  busy.open = true;
  ASSERT_TRUE(WaitFor([&] { return count.load() == 3; }));
}

TEST(JobManager, ManyThreadsAddingWhileWorkersComeAndGo) {
  JobManager manager;
  manager.SetIdleLimit(2'000);  // workers end and restart all the time
  manager.InitWithWorkers(3);
  std::atomic<int> count{0};
  constexpr int kAdders = 4;
  constexpr int kPerAdder = 600;
  std::vector<std::thread> adders;
  for (int a = 0; a < kAdders; ++a) {
    adders.emplace_back([&manager, &count, a] {
      for (int i = 0; i < kPerAdder; ++i) {
        EXPECT_GE(manager.AddJob(Increment, nullptr, &count, -1, nullptr, 0, false), 0);
        // Adding a shifts the pauses so that the adders do not all stop together. The gaps let
        // workers run dry while other threads are still adding.
        if ((i + a) % 50 == 0) std::this_thread::sleep_for(3ms);
      }
    });
  }
  bool done = false;
  const auto end = std::chrono::steady_clock::now() + 20s;
  // The deadline turns a lost job into a failed check below instead of an endless loop. The target
  // is 4 x 600 = 2400 runs.
  while (!done && std::chrono::steady_clock::now() < end) {
    manager.ProcessMainThreadJobs(1000);  // reaps ended workers as the frame does
    done = count.load() == kAdders * kPerAdder;
    std::this_thread::sleep_for(200us);
  }
  for (std::thread& t : adders) t.join();
  ASSERT_TRUE(WaitFor([&] { return count.load() == kAdders * kPerAdder; }));
  EXPECT_EQ(manager.GetNumPendingJobs(), 0);
}

TEST(JobManager, JobIdsGrowAcrossManagers) {
  // Declared first so that it outlives the workers that increment it.
  std::atomic<int> count{0};
  JobManager a;
  a.InitWithWorkers(1);
  JobManager b;
  b.InitWithWorkers(1);
  const int64_t first = a.AddJob(Increment, nullptr, &count, -1, nullptr, 0, true);
  const int64_t second = b.AddJob(Increment, nullptr, &count, -1, nullptr, 0, true);
  // These are the first jobs of two separate managers, so ids counted per manager would be equal
  // here.
  EXPECT_GT(second, first);
}

// ---- task tokens ---------------------------------------------------------------

TEST(TaskTokens, CountsAndReports) {
  JobManager manager;
  manager.InitWithWorkers(1);
  const int32_t token = manager.CreateTaskToken();
  EXPECT_TRUE(manager.IsTaskTokenActive(token));
  EXPECT_TRUE(manager.AcquireTaskToken(token));
  manager.ReleaseTaskToken(token);
  EXPECT_TRUE(manager.IsTaskTokenActive(token));
  manager.ReleaseTaskToken(token);
  EXPECT_FALSE(manager.IsTaskTokenActive(token));

  // Outside a running game errors are shown on the console (each once: the abort
  // flag is cleared between them) rather than raised.
  Code_SetVariableTablesReady(false);
  std::string errors;
  {
    // An error leaves this flag set, so it is cleared before each call to let that call's message
    // be printed.
    g_CodeErrorAbort = false;
    CaptureConsole console;
    manager.ReleaseTaskToken(token);
    errors += console.text;
  }
  {
    g_CodeErrorAbort = false;
    CaptureConsole console;
    EXPECT_FALSE(manager.AcquireTaskToken(token));
    errors += console.text;
  }
  g_CodeErrorAbort = false;
  EXPECT_NE(errors.find("JobManager::ReleaseTaskToken() - token " + std::to_string(token) + " doesn't exist\n"),
            std::string::npos);
  EXPECT_NE(errors.find("JobManager::AcquireTaskToken() - token " + std::to_string(token) + " doesn't exist\n"),
            std::string::npos);
  // The failed acquire must not have brought the token back to life.
  EXPECT_FALSE(manager.IsTaskTokenActive(token));
}

// An unknown token whose report raises (a running game's errors do): the job
// made for it is given back, not left behind, and nothing is queued.
TEST(TaskTokens, AJobIsGivenBackWhenItsTokenReportRaises) {
  JobManager manager;
  manager.InitWithWorkers(1);
  script_test::EnableRaising();
  const std::string error = script_test::ErrorOf([&] {
    // Goes straight to the worker, so the raised error passes through the code that has already
    // made the job.
    manager.Worker(0)->AddJob([](void*) {}, nullptr, nullptr, 987654, nullptr, 0);
  });
  Code_SetVariableTablesReady(false);
  EXPECT_EQ(error, "JobManager::AcquireTaskToken() - token 987654 doesn't exist\n");
  EXPECT_EQ(manager.GetNumPendingJobs(), 0);
  manager.StopAll();
}

TEST(TaskTokens, AnyActive) {
  JobManager manager;
  manager.InitWithWorkers(1);
  const int32_t a = manager.CreateTaskToken();
  const int32_t b = manager.CreateTaskToken();
  EXPECT_NE(a, b);
  // An empty list has nothing active in it, and its null pointer must not be read.
  EXPECT_FALSE(manager.AnyTaskTokenActive(nullptr, 0));
  const int32_t both[] = {a, b};
  EXPECT_TRUE(manager.AnyTaskTokenActive(both, 2));
  manager.ReleaseTaskToken(a);
  EXPECT_TRUE(manager.AnyTaskTokenActive(both, 2));
  // With a count of 1 only the first entry is looked at, so the token still active in second place
  // does not matter.
  EXPECT_FALSE(manager.AnyTaskTokenActive(both, 1));
  manager.ReleaseTaskToken(b);
  EXPECT_FALSE(manager.AnyTaskTokenActive(both, 2));
  const int32_t unknown[] = {123456};
  EXPECT_FALSE(manager.AnyTaskTokenActive(unknown, 1));
}

TEST(TaskTokens, TableKeepsTokensThroughGrowthAndRemoval) {
  JobManager manager;
  manager.InitWithWorkers(1);
  std::vector<int32_t> tokens;
  // Enough tokens to make the table grow several times over. Releasing indices 0, 3, 6 and so on
  // then removes 100 of them, and the other 200 must still be found past the gaps.
  for (int i = 0; i < 300; ++i) tokens.push_back(manager.CreateTaskToken());
  // Drop every third token, then check every token's state.
  for (size_t i = 0; i < tokens.size(); i += 3) manager.ReleaseTaskToken(tokens[i]);
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(manager.IsTaskTokenActive(tokens[i]), i % 3 != 0) << tokens[i];
  }
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i % 3 != 0) manager.ReleaseTaskToken(tokens[i]);
  }
  for (int32_t token : tokens) EXPECT_FALSE(manager.IsTaskTokenActive(token));
  // Fresh tokens after the table emptied.
  const int32_t again = manager.CreateTaskToken();
  EXPECT_TRUE(manager.IsTaskTokenActive(again));
}

}  // namespace
