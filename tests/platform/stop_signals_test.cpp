// The stop-signal handlers: the first SIGINT or SIGTERM is recorded (and handed
// out once), a second one ends the process by that signal. Each case runs in a
// child process, since the handlers and the record belong to the whole process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/platform/stop_signals.h"

namespace {

// Child exit codes: which check failed.
enum : int { kOk = 0, kNotRecorded = 10, kNotTakenOnce = 11, kSecondSurvived = 12 };

int ChildStatus(int first, int second) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    Platform_InstallStopSignals();
    if (Platform_StopSignal() != 0 || Platform_TakeStopSignal() != 0) ::_exit(kNotRecorded);
    ::raise(first);  // delivered before raise returns: a signal to the calling thread
    if (Platform_StopSignal() != first) ::_exit(kNotRecorded);
    if (Platform_TakeStopSignal() != first || Platform_TakeStopSignal() != 0) ::_exit(kNotTakenOnce);
    if (Platform_StopSignal() != first) ::_exit(kNotRecorded);
    if (second == 0) ::_exit(kOk);
    ::raise(second);
    ::_exit(kSecondSurvived);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(StopSignals, TheFirstIsRecordedAndASecondEndsTheProcess) {
  struct Case {
    int first, second;
  };
  const Case cases[] = {{SIGTERM, 0}, {SIGINT, 0}, {SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGINT, SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << c.first << ", second " << c.second);
    const int status = ChildStatus(c.first, c.second);
    if (c.second == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? WTERMSIG(status) : -1);
      EXPECT_EQ(WEXITSTATUS(status), kOk);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      EXPECT_EQ(WTERMSIG(status), c.second);
    }
  }
}

}  // namespace
