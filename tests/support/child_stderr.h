// Test helper: what child processes started while an instance is alive write to
// standard error. The process's own standard error goes to a pipe meanwhile;
// Text() puts it back and reads until every child holding the pipe has ended.
#pragma once

#include <unistd.h>

#include <string>

class ChildStderr {
 public:
  ChildStderr() {
    if (::pipe(m_pipe) != 0) return;
    m_saved = ::dup(2);
    ::dup2(m_pipe[1], 2);
  }
  ~ChildStderr() {
    Restore();
    if (m_pipe[0] >= 0) ::close(m_pipe[0]);
  }
  ChildStderr(const ChildStderr&) = delete;
  ChildStderr& operator=(const ChildStderr&) = delete;

  // Everything written until the last writer closed its end.
  std::string Text() {
    Restore();
    std::string text;
    char buffer[512];
    for (ssize_t n; m_pipe[0] >= 0 && (n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, size_t(n));
    }
    return text;
  }

 private:
  void Restore() {
    if (m_saved >= 0) {
      ::dup2(m_saved, 2);
      ::close(m_saved);
      m_saved = -1;
    }
    if (m_pipe[1] >= 0) {
      ::close(m_pipe[1]);
      m_pipe[1] = -1;
    }
  }

  int m_pipe[2] = {-1, -1};
  int m_saved = -1;
};
