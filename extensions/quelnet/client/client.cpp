/*
 * Keeps one connection to a server for a game that polls once a frame. Reliable messages travel
 * over a TCP stream, unreliable ones over UDP once the server has acknowledged that path, and over
 * the stream until then. The sockets are worked only from inside Poll and Send: Poll pumps them
 * when its event queue is empty, and Send queues stream frames in m_out and flushes. The phase
 * runs from Idle through Connecting and AwaitWelcome to Open, and Fail ends it in Closed. Incoming
 * data passes through HandleFrame or ReadDatagrams into m_events, which Poll hands out one by one.
 */
#include "extensions/quelnet/client/client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "extensions/quelnet/client/log.h"
#include "extensions/quelnet/protocol/codec.h"

namespace quelnet {
namespace {

constexpr size_t kReadChunk = 16384;
constexpr size_t kReadBudget = 256 * 1024;      // per pump, so one poll never reads without end
constexpr size_t kRoundEvents = 1024;           // events a round of polls takes at most
constexpr size_t kUnreliableBacklog = 64 * 1024;  // stream bytes above which unreliable sends are dropped
constexpr int kMaxDatagramsPerPump = 256;

// Close reasons 0 and 1 are the game's own codes, and the game has no message for a
// reason past the known ones; a server that sends such a reason is read as a lost
// connection so the game never shows a picture it did not mean.
uint32_t ReasonFromServer(uint32_t reason) {
  const bool known = reason >= close_reason::kCouldNotConnect && reason <= close_reason::kLastKnown;
  return known ? reason : close_reason::kConnectionLost;
}

}  // namespace

Client::~Client() { Reset(); }

// The arguments are checked before Reset, so a bad host or port leaves a running connection alone.
// If the attempt cannot be started, the old connection is already gone and the phase is Idle. The
// port is cut to a whole number: 7000.9 means 7000, and 0.9 becomes 0 and is refused.
bool Client::Connect(const char* host, double port) {
  if (host == nullptr || host[0] == 0 || std::strlen(host) > 1023) return false;
  if (!std::isfinite(port)) return false;
  double p = std::trunc(port);
  if (p < 1 || p > 65535) return false;
  Reset();  // a connect while connected starts afresh
  m_stats = Stats{};
  m_target = std::string(host) + ":" + std::to_string(int(p));
  m_attempt = ConnectAttempt::Start(host, uint16_t(p), m_settings.connect_timeout_ms);
  if (m_attempt == nullptr) return false;
  m_phase = Phase::Connecting;
  // One deadline covers both the TCP connect and the wait for the welcome. With a time-out of 5000
  // ms and a connect that takes 4000, the server has 1000 ms left to send its welcome.
  m_deadline = Clock::now() + std::chrono::milliseconds(m_settings.connect_timeout_ms);
  Log("connecting to %s", m_target.c_str());
  return true;
}

// Drops everything without a Closed event, unlike Fail; events not yet polled are lost too.
void Client::Reset() {
  if (m_attempt != nullptr) m_attempt->Abandon();
  m_attempt.reset();
  CloseSockets();
  m_events.clear();
  m_round_events = 0;
  m_out.clear();
  m_out_sent = 0;
  // A new reader, so that half a frame from the old stream cannot be joined to the start of the
  // next one.
  m_reader = FrameReader{};
  m_token = 0;
  m_phase = Phase::Idle;
}

void Client::CloseSockets() {
  if (m_tcp >= 0) close(m_tcp);
  if (m_udp >= 0) close(m_udp);
  // The -1 marks the descriptors as closed, so a second call does not close a number that may
  // since belong to something else.
  m_tcp = m_udp = -1;
  m_udp_ready = false;
}

// The Closed event goes behind the events already queued, so the game still receives the messages
// that came before the end. This can run from inside m_reader.Feed, by way of HandleFrame, and
// leaves the reader alone; Reset replaces it.
void Client::Fail(uint32_t reason, const char* why) {
  if (m_attempt != nullptr) m_attempt->Abandon();
  m_attempt.reset();
  CloseSockets();
  m_out.clear();
  m_out_sent = 0;
  m_phase = Phase::Closed;
  Event e{EventType::Closed, 4, {}};
  PutU32(e.data, reason);
  m_events.push_back(e);
  Log("connection to %s closed (%u): %s", m_target.c_str(), reason, why);
}

// Bad arguments and calls outside the Open phase are ignored without an event. The length check
// also bounds the copy into the datagram buffer below, which needs kMaxDatagram to be at least
// kDatagramHeader + kMaxMessage.
void Client::Send(const uint8_t* data, double length, double reliable) {
  if (m_phase != Phase::Open || data == nullptr || !std::isfinite(length)) return;
  double n = std::trunc(length);
  if (n < double(kMinMessage) || n > double(kMaxMessage)) return;
  size_t size = size_t(n);
  if (reliable > 0.5) {
    AppendFrame(m_out, FrameType::Reliable, data, size);
    ++m_stats.sent_reliable;
  } else if (m_udp_ready) {
    uint8_t d[kMaxDatagram];
    PutU64(d, m_token);
    d[8] = uint8_t(DatagramType::Message);
    std::memcpy(d + kDatagramHeader, data, size);
    // A datagram goes out whole or not at all. When the socket cannot take it, the message is
    // counted as dropped and not moved to the stream, where it would arrive late.
    if (send(m_udp, d, kDatagramHeader + size, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(kDatagramHeader + size)) {
      ++m_stats.sent_unreliable;
      ++m_stats.datagram_sent;
    } else {
      ++m_stats.dropped_unreliable;
    }
    // Only unsent bytes count: with 70,000 in m_out and 10,000 of them sent, 60,000 are waiting
    // and the message is still accepted. Reliable messages skip this test and are bounded by
    // max_send_queue in Flush.
    return;
  } else if (m_out.size() - m_out_sent < kUnreliableBacklog) {
    AppendFrame(m_out, FrameType::Unreliable, data, size);
    ++m_stats.sent_unreliable;
  } else {
    ++m_stats.dropped_unreliable;
    return;
  }
  Flush();
}

EventType Client::Poll(uint8_t* buffer) {
  if (buffer == nullptr) return EventType::None;
  // The game takes events until there are none, once a frame: a round ends
  // after so many, so that a server sending without end cannot hold a frame
  // for ever. What is left waits for the next round.
  if (m_round_events >= kRoundEvents) {
    m_round_events = 0;
    return EventType::None;
  }
  // The sockets are read only once the queue is empty, so events already waiting are delivered
  // first, also after the connection has closed.
  if (m_events.empty()) Pump();
  if (m_events.empty()) {
    m_round_events = 0;
    return EventType::None;
  }
  ++m_round_events;
  const Event& e = m_events.front();
  // The whole kMaxMessage bytes are cleared, so the caller's buffer must be that large even for a
  // short event, and nothing of an earlier message stays behind the new one.
  std::memset(buffer, 0, kMaxMessage);
  std::memcpy(buffer, e.data, e.size);
  // Copied out first, because pop_front destroys the event that e refers to.
  EventType type = e.type;
  m_events.pop_front();
  return type;
}

// Each step can change the phase, so it is tested again before the next. A connect that completes
// here can have its welcome read, and its datagram socket opened, in the same call.
void Client::Pump() {
  Clock::time_point now = Clock::now();
  if (m_phase == Phase::Connecting) CheckConnect(now);
  if (m_phase == Phase::AwaitWelcome || m_phase == Phase::Open) ReadStream();
  if (m_phase == Phase::Open) ReadDatagrams();
  // Time-outs are judged after reading, so a long stall of the game's frame does not
  // look like a silent server.
  now = Clock::now();
  if (m_phase == Phase::AwaitWelcome && now >= m_deadline) Fail(close_reason::kCouldNotConnect, "no welcome in time");
  if (m_phase == Phase::Open) {
    if (now - m_last_heard >= std::chrono::milliseconds(m_settings.silence_timeout_ms))
      Fail(close_reason::kTimedOut, "server silent");
    else
      SendHello(now);
  }
  // Sends the pongs that HandleFrame only queued, and whatever an earlier send left over.
  if (m_phase == Phase::AwaitWelcome || m_phase == Phase::Open) Flush();
}

void Client::CheckConnect(Clock::time_point now) {
  int fd = -1;
  std::string error;
  // The result is taken before the deadline is looked at, so a connect that finished during a long
  // frame still counts. From here on the client owns the descriptor.
  if (m_attempt->Take(&fd, &error)) {
    m_attempt.reset();
    if (fd < 0) return Fail(close_reason::kCouldNotConnect, error.c_str());
    m_tcp = fd;
    m_phase = Phase::AwaitWelcome;
    m_last_heard = now;
  } else if (now >= m_deadline) {
    Fail(close_reason::kCouldNotConnect, "connect timed out");
  }
}

void Client::ReadStream() {
  uint8_t chunk[kReadChunk];
  size_t total = 0;
  // The event limit is tested between chunks, so one chunk may overshoot it. What is not read
  // stays in the kernel, and TCP then slows the server down, so no reliable message has to be
  // thrown away.
  while (total < kReadBudget && m_events.size() < m_settings.max_events) {
    ssize_t r = recv(m_tcp, chunk, sizeof chunk, MSG_DONTWAIT);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return Fail(close_reason::kConnectionLost, std::strerror(errno));
    }
    // Zero bytes means the peer has ended the stream in an orderly way.
    if (r == 0) return Fail(close_reason::kConnectionLost, "server closed the connection");
    total += size_t(r);
    m_last_heard = Clock::now();
    bool ok = true;
    FrameReader::Status s = m_reader.Feed(chunk, size_t(r), [&](const Frame& f) { return ok = HandleFrame(f); });
    // Must come before the violation test: Fail has already run with its own reason, and a second
    // call would queue another Closed event.
    if (m_phase == Phase::Closed) return;  // a close frame or a violation inside the chunk
    if (s == FrameReader::Status::Violation || !ok) return Fail(close_reason::kConnectionLost, "bad frame from server");
  }
}

// False on a violation (the caller closes); true otherwise, also after a close frame.
bool Client::HandleFrame(const Frame& frame) {
  // Frames that follow a close in the same chunk are swallowed, not treated as violations.
  if (m_phase == Phase::Closed) return true;
  switch (frame.type) {
    case FrameType::Welcome: {
      Welcome w;
      // A second welcome counts as a violation, since the phase is Open by then.
      if (m_phase != Phase::AwaitWelcome || !ParseWelcome(frame.payload, frame.size, &w)) return false;
      if (w.version != kTransportVersion) {
        Fail(close_reason::kWrongVersion, "server speaks another transport version");
        return true;
      }
      m_token = w.token;
      m_phase = Phase::Open;
      m_events.push_back(Event{EventType::Opened, 0, {}});
      Log("connected to %s", m_target.c_str());
      // A failure to open the datagram socket is not an error; unreliable messages then keep using
      // the stream.
      if (m_settings.use_datagrams && w.datagram_port != 0) OpenDatagrams(w.datagram_port);
      return true;
    }
    case FrameType::Close:
      if (frame.size != kClosePayload) return false;
      Fail(ReasonFromServer(GetU32(frame.payload)), "closed by the server");
      return true;
    case FrameType::Ping:
      if (frame.size != kPingPayload) return false;
      AppendPing(m_out, FrameType::Pong, GetU64(frame.payload));
      return true;
    case FrameType::Pong:
      return frame.size == kPingPayload;
    case FrameType::Reliable:
    case FrameType::Unreliable:
      if (m_phase != Phase::Open) return false;
      QueueMessage(frame.type == FrameType::Reliable ? EventType::Reliable : EventType::Unreliable, frame.payload,
                   frame.size);
      return true;
  }
  return false;  // unknown frame type
}

void Client::QueueMessage(EventType type, const uint8_t* data, size_t size) {
  if (size > kMaxMessage) {
    ++m_stats.oversize;
    Log("dropped a %zu-byte message (longer than %zu)", size, kMaxMessage);
    return;
  }
  Channel channel = type == EventType::Reliable ? Channel::Reliable : Channel::Unreliable;
  // Only the error is of interest: a message that does not decode never reaches the game, which
  // gets the raw bytes of the others.
  DecodeError error = Decode(Direction::ToClient, channel, data, size, nullptr);
  if (error != DecodeError::None) {
    // Only the first messages are logged, so a stream of bad ones cannot flood the log; the
    // counter, shared with bad datagrams, goes on.
    if (m_stats.malformed++ < 16)
      Log("dropped a malformed message (id %d, %zu bytes: %s)", size >= 2 ? data[1] : -1, size, DecodeErrorName(error));
    return;
  }
  // A full queue costs unreliable messages only. Reliable ones are queued regardless, and
  // ReadStream holds them back by not reading.
  if (type == EventType::Unreliable && m_events.size() >= m_settings.max_events) {
    ++m_stats.dropped_unreliable;
    return;
  }
  ++(type == EventType::Reliable ? m_stats.received_reliable : m_stats.received_unreliable);
  Event e{type, uint16_t(size), {}};
  std::memcpy(e.data, data, size);
  m_events.push_back(e);
}

void Client::OpenDatagrams(uint16_t port) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  // Datagrams go to the address the stream is connected to, with just the port replaced, so the
  // host name is not resolved a second time.
  if (getpeername(m_tcp, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return;
  if (peer.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&peer)->sin_port = htons(port);
  else if (peer.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port = htons(port);
  else
    return;
  int fd = socket(peer.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Connecting a UDP socket sends nothing. It fixes the peer, so send needs no address and the
  // kernel filters out datagrams from other senders.
  if (connect(fd, reinterpret_cast<sockaddr*>(&peer), len) != 0) {
    close(fd);
    return;
  }
  m_udp = fd;
  m_next_hello = Clock::now();
}

// Repeats at hello_retry_ms until the first acknowledgement and at hello_keep_ms afterwards. The
// result of send is ignored, as a lost hello is made good by the next one.
void Client::SendHello(Clock::time_point now) {
  if (m_udp < 0 || now < m_next_hello) return;
  Bytes d;
  AppendDatagram(d, m_token, DatagramType::Hello, nullptr, 0);
  send(m_udp, d.data(), d.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  m_next_hello = now + std::chrono::milliseconds(m_udp_ready ? m_settings.hello_keep_ms : m_settings.hello_retry_ms);
}

void Client::ReadDatagrams() {
  if (m_udp < 0) return;
  // With MSG_TRUNC recv returns the datagram's full length even if it was cut, so a length above
  // sizeof buf shows that the tail is missing.
  uint8_t buf[kMaxDatagram + 1];
  for (int i = 0; i < kMaxDatagramsPerPump; ++i) {
    ssize_t r = recv(m_udp, buf, sizeof buf, MSG_DONTWAIT | MSG_TRUNC);
    if (r < 0) {
      if (errno == EINTR || errno == ECONNREFUSED) continue;  // refused: an earlier hello found no listener
      return;
    }
    Datagram d;
    if (size_t(r) > sizeof buf || !ParseDatagram(buf, size_t(r), &d) || d.token != m_token) {
      ++m_stats.malformed;
      continue;
    }
    // Only a datagram that parses and carries this connection's token counts as a sign of life.
    m_last_heard = Clock::now();
    if (d.type == DatagramType::HelloAck) {
      if (!m_udp_ready) Log("datagram path to %s ready", m_target.c_str());
      // The acknowledgement shows that datagrams pass in both directions; from now on Send uses
      // this path for unreliable messages.
      m_udp_ready = true;
    } else if (d.type == DatagramType::Message) {
      QueueMessage(EventType::Unreliable, d.payload, d.size);
    } else {
      ++m_stats.malformed;
    }
  }
}

// Sends what the socket takes and keeps the rest for a later call. MSG_NOSIGNAL turns a write to a
// closed connection into an error here instead of a SIGPIPE that would end the process.
void Client::Flush() {
  while (m_out_sent < m_out.size()) {
    ssize_t r = send(m_tcp, m_out.data() + m_out_sent, m_out.size() - m_out_sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return Fail(close_reason::kConnectionLost, std::strerror(errno));
    }
    m_out_sent += size_t(r);
  }
  if (m_out_sent == m_out.size()) {
    m_out.clear();
    m_out_sent = 0;
  } else if (m_out.size() - m_out_sent > m_settings.max_send_queue) {
    Fail(close_reason::kConnectionLost, "server does not take what is sent");
  } else if (m_out_sent > 65536) {
    // Erasing moves all the bytes that remain, so the sent part is cut off only once it exceeds
    // 65,536 bytes, not after each partial send.
    m_out.erase(m_out.begin(), m_out.begin() + ptrdiff_t(m_out_sent));
    m_out_sent = 0;
  }
}

}  // namespace quelnet
