// A connection to a game's debugger link: the login the link's server asks
// for, then the log-in by the game's per-run token (read from the file the
// game left for this user, which must be this user's own and closed to
// others): the game proves that it holds the token before the debugger does,
// and the token itself is never sent (runtime/debug/debugger_token.h). Of the
// addresses a host name gives, the first whose program proves to be the game
// is kept. Requests are sent and answers read back whole (each names its size).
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
  // The handshake and the log-in on the connected socket; false with the reason.
  bool LogIn(const std::string& token, int timeoutMs);
  int m_fd = -1;
  std::string m_error;
};

}  // namespace orvdbg
