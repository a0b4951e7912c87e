#include "tools/match-server/server.h"

#include <algorithm>

#include "tools/match-server/step_clock.h"

namespace matchserver {

MatchServer::MatchServer(ServerOptions options) : m_options(std::move(options)) {}

bool MatchServer::Start(std::string* error) {
  if (!m_log.Open(m_options.log_path, m_options.quiet)) return *error = "cannot open the log " + m_options.log_path, false;
  if (!m_options.record_path.empty() && !m_record.Open(m_options.record_path))
    return *error = "cannot open the record " + m_options.record_path, false;
  TransportConfig t;
  t.host = m_options.host;
  t.port = m_options.port;
  t.datagrams = m_options.datagrams;
  t.rate_per_s = m_options.rate_per_s;
  t.rate_burst = m_options.rate_burst;
  t.max_queue_bytes = m_options.max_queue_bytes;
  t.idle_timeout_ms = int(m_options.idle_timeout_s * 1000);
  t.frame_timeout_ms = int(m_options.frame_timeout_s * 1000);
  t.max_per_address = size_t(m_options.max_per_address);
  // Pings keep a quiet but healthy client heard: several within every silence limit.
  t.ping_interval_ms = int(std::min(m_options.ping_interval_s, m_options.idle_timeout_s / 4) * 1000);
  m_session = std::make_unique<Session>(m_options, m_transport, m_log, m_record);
  if (!m_transport.Open(t, m_session.get(), error)) return false;
  m_log.Line("listening on %s port %u (datagrams %s)", m_options.host.c_str(), unsigned(port()),
             datagram_port() != 0 ? "on" : "off");
  m_session->Start();
  return true;
}

void MatchServer::Run(const std::atomic<bool>& stop) {
  // Up to a step of slack: while players stream their states every step, each step
  // rides the wake of their arrival, one wake and one write per connection a step.
  // Relays never wait: every wake writes what it queued.
  StepClock clock(StepClock::Clock::now(), StepClock::kStep);
  while (!stop.load(std::memory_order_relaxed)) {
    m_transport.Receive(clock.WaitMs(StepClock::Clock::now()));
    for (int n = clock.Due(StepClock::Clock::now()); n > 0; --n) {
      m_session->Step();
      m_transport.Tick();
    }
    m_transport.Flush();
  }
  m_session->Shutdown();
  m_transport.Flush();
  const TransportCounters& c = m_transport.counters();
  const SessionCounters& s = m_session->counters();
  m_log.Line("stopped: %llu connections, %llu messages in, %llu out; dropped: %llu malformed, %llu oversize, "
             "%llu over the rate, %llu forged, %llu broken rings beyond a player's; %llu stalled, %llu silent and %llu with a frame unfinished closed; "
             "%llu refused as too many from one address",
             (unsigned long long)c.accepted, (unsigned long long)c.messages_in, (unsigned long long)c.messages_out,
             (unsigned long long)c.malformed, (unsigned long long)c.oversize, (unsigned long long)c.rate_dropped,
             (unsigned long long)s.forged, (unsigned long long)s.beyond_honest, (unsigned long long)c.stalled, (unsigned long long)c.silent,
             (unsigned long long)c.unfinished_frames, (unsigned long long)c.refused_per_address);
}

}  // namespace matchserver
