// A connection to a game's debugger link: the login the link's server asks
// for and the log-in with the game's per-run token (read from the file the
// game left for this user), requests sent, answers read back whole (each names
// its size).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvdbg {

class Session {
 public:
  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Connects to host:port and logs in; false with the reason in Error().
  bool Connect(const std::string& host, int port, int timeoutMs);
  void Close();
  bool Send(const std::vector<uint8_t>& packet);
  // The next answer, whole; empty when none came within the time-out.
  std::vector<uint8_t> Answer(int timeoutMs);
  const std::string& Error() const { return m_error; }

 private:
  bool ReceiveExactly(uint8_t* out, size_t count, int timeoutMs);
  int m_fd = -1;
  std::string m_error;
};

}  // namespace orvdbg
