// The match server: transport, session and their 60-steps-per-second clock on one
// thread. Used by the command and, in-process, by benchmarks.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "tools/match-server/options.h"
#include "tools/match-server/server_log.h"
#include "tools/match-server/session.h"
#include "tools/match-server/transport.h"

namespace matchserver {

class MatchServer {
 public:
  explicit MatchServer(ServerOptions options);

  // Opens the log, the record and the sockets.
  bool Start(std::string* error);
  // Runs until `stop` becomes true, then tells the clients and flushes.
  void Run(const std::atomic<bool>& stop);

  uint16_t port() const { return m_transport.port(); }
  uint16_t datagram_port() const { return m_transport.datagram_port(); }
  const TransportCounters& transport_counters() const { return m_transport.counters(); }
  const Session& session() const { return *m_session; }

 private:
  ServerOptions m_options;
  ServerLog m_log;
  MessageRecord m_record;
  Transport m_transport;
  std::unique_ptr<Session> m_session;
};

}  // namespace matchserver
