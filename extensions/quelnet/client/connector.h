// Opening the stream connection off the game's thread: name resolution and the TCP
// handshake may block, so a helper thread does both and the game's thread only
// looks at the outcome. An abandoned attempt finishes on its own and closes what it
// opened.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace quelnet {

class ConnectAttempt {
 public:
  // Starts resolving and connecting; null when no thread could be started.
  static std::shared_ptr<ConnectAttempt> Start(const std::string& host, uint16_t port, int timeout_ms);

  // True once the attempt has ended; the socket (non-blocking, or -1 on failure)
  // then belongs to the caller, and `error` says why it failed.
  bool Take(int* fd, std::string* error);
  // The caller no longer wants the outcome.
  void Abandon();

 private:
  void Run(std::string host, uint16_t port, int timeout_ms);
  void Finish(int fd, std::string error);

  std::mutex m_mutex;
  bool m_done = false;
  bool m_abandoned = false;
  int m_fd = -1;
  std::string m_error;
};

}  // namespace quelnet
