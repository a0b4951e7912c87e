// The one connection the game keeps to its match server: the state behind the four
// functions the game calls. Everything runs on the game's thread inside those calls
// and never waits; only the connect attempt runs on a helper thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "extensions/quelnet/client/connector.h"
#include "extensions/quelnet/protocol/frame.h"

namespace quelnet {

// Poll results, as the game reads them.
enum class EventType : int { None = 0, Opened = 1, Closed = 2, Reliable = 3, Unreliable = 4 };

struct Settings {
  int connect_timeout_ms = 10000;   // from the connect call to the server's welcome
  int silence_timeout_ms = 15000;   // nothing heard from the server for this long: closed
  bool use_datagrams = true;        // associate the datagram path when the server offers one
  int hello_retry_ms = 500;         // datagram hello until answered
  int hello_keep_ms = 5000;         // then as a keep-alive for address mappings
  size_t max_events = 4096;         // events waiting for the game; reading stops above it
  size_t max_send_queue = 1 << 20;  // unsent stream bytes; above it the connection is lost
};

struct Stats {
  uint64_t malformed = 0;            // received messages that broke the message tables
  uint64_t oversize = 0;             // game frames longer than a message can be
  uint64_t dropped_unreliable = 0;   // unreliable messages dropped for lack of room
  uint64_t received_reliable = 0;
  uint64_t received_unreliable = 0;
  uint64_t sent_reliable = 0;
  uint64_t sent_unreliable = 0;
  uint64_t datagram_sent = 0;        // unreliable messages that went as datagrams
};

class Client {
 public:
  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // False (and no attempt) for a missing or empty host or a port outside 1..65535.
  bool Connect(const char* host, double port);
  void Send(const uint8_t* data, double length, double reliable);
  void Send(const Bytes& message, bool reliable) { Send(message.data(), double(message.size()), reliable ? 1 : 0); }
  // Writes the next event into the 256-byte buffer and returns its type.
  EventType Poll(uint8_t* buffer);
  void Reset();

  Settings& settings() { return m_settings; }
  const Stats& stats() const { return m_stats; }
  bool datagrams_ready() const { return m_udp_ready; }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase { Idle, Connecting, AwaitWelcome, Open, Closed };

  size_t m_round_events = 0;  // events taken in this round of polls (until one finds none)

  struct Event {
    EventType type;
    uint16_t size;
    uint8_t data[kMaxMessage];
  };

  void Pump();
  void CheckConnect(Clock::time_point now);
  void ReadStream();
  bool HandleFrame(const Frame& frame);
  void OpenDatagrams(uint16_t port);
  void ReadDatagrams();
  void SendHello(Clock::time_point now);
  void Flush();
  void QueueMessage(EventType type, const uint8_t* data, size_t size);
  void Fail(uint32_t reason, const char* why);
  void CloseSockets();

  Settings m_settings;
  Stats m_stats;
  Phase m_phase = Phase::Idle;
  std::shared_ptr<ConnectAttempt> m_attempt;
  std::string m_target;  // "host:port", for the log
  Clock::time_point m_deadline{};
  Clock::time_point m_last_heard{};
  int m_tcp = -1;
  int m_udp = -1;
  bool m_udp_ready = false;
  Clock::time_point m_next_hello{};
  uint64_t m_token = 0;
  FrameReader m_reader;
  Bytes m_out;
  size_t m_out_sent = 0;
  std::deque<Event> m_events;
};

}  // namespace quelnet
