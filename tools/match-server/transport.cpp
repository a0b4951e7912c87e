#include "tools/match-server/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/match-server/peer_address.h"

namespace matchserver {
namespace {

using quelnet::Channel;
using quelnet::FrameType;

constexpr uint64_t kListenKey = 0;
constexpr uint64_t kDatagramKey = ~uint64_t(0);
constexpr size_t kReadBudget = 64 * 1024;        // per peer per wake, so one peer cannot starve the rest
constexpr size_t kUnreliableBacklog = 32 * 1024;  // stream bytes above which unreliable messages are dropped
constexpr int kMaxDatagramsPerWake = 512;
// Connections taken per wake: addresses that reconnect as fast as they can keep
// the queue from ever emptying, and an unbounded loop would never let the wake
// end and write what it queued (a newcomer's welcome, everyone's messages).
constexpr int kAcceptsPerWake = 64;
constexpr size_t kDatagramBatch = 32;
constexpr int kSocketSendBuffer = 128 * 1024;
// Datagrams wait for the flush at the end of the wake, sent together by one call; a
// wake that makes more sends them in batches of this many.
constexpr size_t kMaxGatheredDatagrams = 1024;
// A pong answers one of the peer's latest pings, so a round trip longer than one ping
// interval still counts; an answer to an old ping proves nothing about reading now.
constexpr uint64_t kPongWindow = 4;
// Tries at a pair of free stream and datagram ports of one number before a start on
// any free port gives up.
constexpr int kPortAttempts = 64;

uint64_t NewToken() {
  uint64_t t = 0;
  while (t == 0)
    if (getrandom(&t, sizeof t, 0) != sizeof t) t = uint64_t(Clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
  return t;
}

void SetPort(sockaddr_storage* addr, uint16_t port) {
  if (addr->ss_family == AF_INET) reinterpret_cast<sockaddr_in*>(addr)->sin_port = htons(port);
  else reinterpret_cast<sockaddr_in6*>(addr)->sin6_port = htons(port);
}

// A measured round trip in whole milliseconds, rounded up: a game shows a ping of 0
// as one not measured yet, so an answer within the same millisecond is 1.
int RoundTripOf(Clock::duration d) {
  return int(std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
}

}  // namespace

Transport::~Transport() {
  for (auto& [id, p] : m_peers)
    if (p.fd >= 0) close(p.fd);
  for (int fd : {m_listen, m_udp, m_epoll})
    if (fd >= 0) close(fd);
}

bool Transport::Open(const TransportConfig& config, ITransportEvents* events, std::string* error) {
  m_config = config;
  m_events = events;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(config.port);
  int r = getaddrinfo(config.host.empty() ? nullptr : config.host.c_str(), service.c_str(), &hints, &found);
  if (r != 0) return *error = "cannot use address \"" + config.host + "\": " + gai_strerror(r), false;
  sockaddr_storage addr{};
  socklen_t addr_len = socklen_t(found->ai_addrlen);
  std::memcpy(&addr, found->ai_addr, found->ai_addrlen);
  freeaddrinfo(found);

  // With port 0 the system picks the stream port, and the datagram port of the same
  // number may already be some other program's; then both are given up and picked
  // again rather than failing a start that asked for any free port.
  const bool anyPort = config.port == 0;
  for (int attempt = 0;; ++attempt) {
    m_listen = socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // A deep queue of connections not yet accepted: addresses that reconnect as
    // fast as they can keep a short one full, and the system then drops a
    // newcomer's request, which it repeats only a second or more later.
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&addr), addr_len) != 0 ||
        listen(m_listen, SOMAXCONN) != 0)
      return *error = "cannot listen on " + AddressText(addr) + ": " + std::strerror(errno), false;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &addr_len);
    m_port = addr.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port)
                                       : ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    if (!config.datagrams) break;
    m_udp = socket(addr.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_udp >= 0 && bind(m_udp, reinterpret_cast<sockaddr*>(&addr), addr_len) == 0) break;
    const int failure = errno;
    if (!anyPort || failure != EADDRINUSE || attempt + 1 == kPortAttempts)
      return *error = "cannot bind the datagram port " + AddressText(addr) + ": " + std::strerror(failure), false;
    for (int* fd : {&m_listen, &m_udp}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    SetPort(&addr, 0);
  }
  m_epoll = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kListenKey;
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
  if (m_udp >= 0) {
    ev.data.u64 = kDatagramKey;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_udp, &ev);
  }
  m_next_ping = Clock::now();
  return true;
}

Transport::Peer* Transport::Find(PeerId id) {
  auto it = m_peers.find(id);
  return it == m_peers.end() || it->second.state != State::Open ? nullptr : &it->second;
}
const Transport::Peer* Transport::Find(PeerId id) const {
  auto it = m_peers.find(id);
  return it == m_peers.end() || it->second.state != State::Open ? nullptr : &it->second;
}

void Transport::Receive(int timeout_ms) {
  epoll_event events[64];
  int n = epoll_wait(m_epoll, events, 64, std::max(timeout_ms, 0));
  m_now = Clock::now();
  for (int i = 0; i < n; ++i) {
    uint64_t key = events[i].data.u64;
    if (key == kListenKey) {
      Accept();
    } else if (key == kDatagramKey) {
      ReadDatagrams();
    } else if (auto it = m_peers.find(PeerId(key)); it != m_peers.end()) {
      Peer& p = it->second;
      if ((events[i].events & EPOLLOUT) && p.state != State::Gone) FlushPeer(p);
      if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
        if (p.state == State::Open) ReadPeer(p);
        else if (p.state == State::Closing) Drain(p);
      }
    }
  }
  Bury();
}

void Transport::Accept() {
  for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    int fd = accept4(m_listen, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN, or a connection gone before it was taken
    std::string key = AddressKey(a);
    if (AddressFull(key)) {
      // Turned away before it becomes a peer, so a flood of connections costs no
      // memory. Whatever the client sent is read first: closing over unread bytes
      // would reset the connection and lose the close frame.
      ++m_counters.refused_per_address;
      uint8_t sink[512];
      while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
      quelnet::Bytes refusal;
      quelnet::AppendClose(refusal, quelnet::close_reason::kServerFull);
      if (send(fd, refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) shutdown(fd, SHUT_WR);
      close(fd);
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A fixed kernel buffer (instead of one that grows to megabytes) keeps a stalled
    // peer's backlog, and so the time to notice it, small.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    PeerId id = m_next_id++;
    if (m_next_id == PeerId(kDatagramKey) || m_next_id == 0) m_next_id = 1;
    Peer& p = m_peers[id];
    p.id = id;
    p.fd = fd;
    p.token = NewToken();
    p.address = AddressText(a);
    p.address_key = std::move(key);
    p.last_heard = p.rate_time = m_now;
    p.rate_tokens = m_config.rate_burst;
    p.ping_base = NewToken();
    m_by_token[p.token] = id;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = id;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    ++m_counters.accepted;
    quelnet::AppendWelcome(p.out, {quelnet::kTransportVersion, p.token, datagram_port()});
    Queued(p);  // a welcome alone is far below any cap
    m_events->OnJoin(id);
  }
}

bool Transport::AddressFull(const std::string& key) const {
  size_t n = 0;
  for (const auto& [id, p] : m_peers) n += p.state == State::Open && p.address_key == key;
  return n >= m_config.max_per_address;
}

void Transport::ReadPeer(Peer& p) {
  uint8_t chunk[16384];
  size_t total = 0;
  while (total < kReadBudget && p.state == State::Open) {
    ssize_t r = recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      return Lose(p, std::strerror(errno));
    }
    if (r == 0) return Lose(p, "closed by the client");
    total += size_t(r);
    bool ok = true, whole = false;
    bool was_partial = p.reader.buffered() > 0;
    auto status = p.reader.Feed(chunk, size_t(r), [&](const quelnet::Frame& f) {
      whole = true;
      ok = HandleFrame(p, f);
      return ok && p.state == State::Open;
    });
    if (p.state != State::Open) return;
    if (!ok || status == quelnet::FrameReader::Status::Violation) {
      ++m_counters.violations;
      return Lose(p, "broke the transport framing");
    }
    // The deadline runs from a frame's first byte, however slowly the rest trickles in.
    if (p.reader.buffered() > 0 && (whole || !was_partial)) p.frame_started = m_now;
    // A short read emptied the socket: asking again would only hear "nothing yet", and
    // the level-triggered poll reports whatever arrives later.
    if (size_t(r) < sizeof chunk) return;
  }
}

bool Transport::HandleFrame(Peer& p, const quelnet::Frame& f) {
  switch (f.type) {
    case FrameType::Reliable:
    case FrameType::Unreliable:
      p.last_heard = m_now;
      Deliver(p, f.type == FrameType::Reliable ? Channel::Reliable : Channel::Unreliable, f.payload, f.size);
      return true;
    case FrameType::Ping:
      // Answered within the rate like a message; it does not count as heard, since
      // a peer can send pings without ever reading the answers.
      if (f.size != quelnet::kPingPayload) return false;
      if (!TakeRate(p)) {
        ++m_counters.rate_dropped;
        return true;
      }
      quelnet::AppendPing(p.out, FrameType::Pong, quelnet::GetU64(f.payload));
      Queued(p);
      return true;
    case FrameType::Pong:
      if (f.size != quelnet::kPingPayload) return false;
      HandlePong(p, quelnet::GetU64(f.payload));
      return true;
    default:
      return false;  // welcome and close travel the other way; anything else is unknown
  }
}

void Transport::HandlePong(Peer& p, uint64_t nonce) {
  uint64_t n = nonce - p.ping_base;  // which ping it answers, if it is one of ours
  if (n == 0 || n > p.ping_count || p.ping_count - n >= kPongWindow) return;
  p.last_heard = m_now;
  if (n == p.ping_count) p.rtt_ms = RoundTripOf(m_now - p.ping_sent);
}

bool Transport::TakeRate(Peer& p) {
  p.rate_tokens = std::min<double>(m_config.rate_burst,
                                   p.rate_tokens + m_config.rate_per_s * std::chrono::duration<double>(m_now - p.rate_time).count());
  p.rate_time = m_now;
  if (p.rate_tokens < 1) return false;
  p.rate_tokens -= 1;
  return true;
}

void Transport::Deliver(Peer& p, Channel channel, const uint8_t* data, size_t size) {
  if (size > quelnet::kMaxMessage) {
    ++m_counters.oversize;
    return m_events->OnRefused(p.id, channel, data, size, Refusal::Oversize, quelnet::DecodeError::Size);
  }
  if (!TakeRate(p)) {
    ++m_counters.rate_dropped;
    return m_events->OnRefused(p.id, channel, data, size, Refusal::Rate, quelnet::DecodeError::None);
  }
  quelnet::Message& m = m_scratch;  // kept, so its field list keeps its room
  quelnet::DecodeError e = quelnet::Decode(quelnet::Direction::ToServer, channel, data, size, &m);
  if (e != quelnet::DecodeError::None) {
    ++m_counters.malformed;
    return m_events->OnRefused(p.id, channel, data, size, Refusal::Malformed, e);
  }
  ++m_counters.messages_in;
  m_events->OnMessage(p.id, m, data, size);
}

void Transport::ReadDatagrams() {
  // Taken in batches, one call for what has piled up since the last wake.
  constexpr size_t kSlot = quelnet::kMaxDatagram + 1;  // one more, so an oversize datagram shows
  m_datagram_in.resize(kDatagramBatch * kSlot);
  for (int taken = 0; taken < kMaxDatagramsPerWake;) {
    mmsghdr headers[kDatagramBatch];
    iovec iov[kDatagramBatch];
    sockaddr_storage from[kDatagramBatch];
    for (size_t i = 0; i < kDatagramBatch; ++i) {
      iov[i] = {m_datagram_in.data() + i * kSlot, kSlot};
      headers[i].msg_hdr = {};
      headers[i].msg_hdr.msg_name = &from[i];
      headers[i].msg_hdr.msg_namelen = sizeof from[i];
      headers[i].msg_hdr.msg_iov = &iov[i];
      headers[i].msg_hdr.msg_iovlen = 1;
    }
    int n = recvmmsg(m_udp, headers, unsigned(kDatagramBatch), MSG_DONTWAIT, nullptr);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      bool truncated = headers[i].msg_hdr.msg_flags & MSG_TRUNC;
      HandleDatagram(m_datagram_in.data() + size_t(i) * kSlot, truncated ? kSlot : headers[i].msg_len, from[i],
                     headers[i].msg_hdr.msg_namelen);
    }
    taken += n;
    if (size_t(n) < kDatagramBatch) return;  // the socket is empty
  }
}

void Transport::HandleDatagram(const uint8_t* buf, size_t size, const sockaddr_storage& from, socklen_t len) {
  quelnet::Datagram d;
  auto token = m_by_token.end();
  if (size <= quelnet::kMaxDatagram && quelnet::ParseDatagram(buf, size, &d)) token = m_by_token.find(d.token);
  Peer* p = token != m_by_token.end() ? Find(token->second) : nullptr;
  if (p == nullptr) {
    ++m_counters.stray_datagrams;
    return;
  }
  // The latest address a session's datagrams come from is where its replies go.
  p->udp_addr = from;
  p->udp_len = len;
  p->last_heard = m_now;
  if (d.type == quelnet::DatagramType::Hello) {
    if (!TakeRate(*p)) {
      ++m_counters.rate_dropped;
      return;
    }
    quelnet::Bytes ack;
    quelnet::AppendDatagram(ack, p->token, quelnet::DatagramType::HelloAck, nullptr, 0);
    sendto(m_udp, ack.data(), ack.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&from), len);
  } else if (d.type == quelnet::DatagramType::Message) {
    Deliver(*p, Channel::Unreliable, d.payload, d.size);
  } else {
    ++m_counters.stray_datagrams;
  }
}

void Transport::Send(PeerId id, Channel channel, const uint8_t* message, size_t size) {
  Peer* p = Find(id);
  if (p == nullptr) return;
  ++m_counters.messages_out;
  if (channel == Channel::Unreliable) {
    if (p->udp_len != 0) return QueueDatagram(*p, message, size);
    if (p->out.size() - p->out_sent > kUnreliableBacklog) {
      ++m_counters.unreliable_dropped;
      return;
    }
  }
  quelnet::AppendFrame(p->out, channel == Channel::Reliable ? FrameType::Reliable : FrameType::Unreliable, message, size);
  Queued(*p);
}

void Transport::QueueDatagram(const Peer& p, const uint8_t* message, size_t size) {
  if (size > quelnet::kMaxMessage) {
    ++m_counters.unreliable_dropped;
    return;
  }
  if (m_datagrams.size() == kMaxGatheredDatagrams) FlushDatagrams();
  size_t at = m_datagram_bytes.size();
  m_datagram_bytes.resize(at + quelnet::kDatagramHeader + size);
  uint8_t* d = m_datagram_bytes.data() + at;
  quelnet::PutU64(d, p.token);
  d[8] = uint8_t(quelnet::DatagramType::Message);
  std::memcpy(d + quelnet::kDatagramHeader, message, size);
  m_datagrams.push_back({at, quelnet::kDatagramHeader + size, p.udp_addr, p.udp_len});
}

void Transport::FlushDatagrams() {
  size_t n = m_datagrams.size();
  if (n == 0) return;
  // The headers point into the byte store, which no longer grows until it is cleared.
  m_datagram_iov.resize(n);
  m_datagram_headers.resize(n);
  for (size_t i = 0; i < n; ++i) {
    QueuedDatagram& q = m_datagrams[i];
    m_datagram_iov[i] = {m_datagram_bytes.data() + q.offset, q.size};
    msghdr& h = m_datagram_headers[i].msg_hdr;
    h = {};
    h.msg_name = &q.to;
    h.msg_namelen = q.to_len;
    h.msg_iov = &m_datagram_iov[i];
    h.msg_iovlen = 1;
  }
  for (size_t at = 0; at < n;) {
    int r = sendmmsg(m_udp, m_datagram_headers.data() + at, unsigned(std::min<size_t>(n - at, 1024)), MSG_DONTWAIT);
    if (r < 0) {
      if (errno == EINTR) continue;
      ++m_counters.unreliable_dropped;  // the first one failed (a full buffer, an unreachable address): skip it
      ++at;
      continue;
    }
    at += size_t(r);
  }
  m_datagrams.clear();
  m_datagram_bytes.clear();
}

bool Transport::Queued(Peer& p) {
  if (!p.dirty) m_dirty.push_back(p.id), p.dirty = true;
  // Over the cap: first see what the socket takes now; only a peer whose socket is
  // full as well has stopped taking what is sent.
  if (p.out.size() - p.out_sent > m_config.max_queue_bytes) {
    FlushPeer(p);
    if (p.state == State::Open && p.out.size() - p.out_sent > m_config.max_queue_bytes) {
      ++m_counters.stalled;
      Lose(p, "does not take what is sent");
    }
  }
  return p.state == State::Open;
}

void Transport::Flush() {
  FlushDatagrams();
  for (size_t i = 0; i < m_dirty.size(); ++i) {
    auto it = m_peers.find(m_dirty[i]);
    if (it == m_peers.end()) continue;
    it->second.dirty = false;
    if (it->second.state != State::Gone) FlushPeer(it->second);
  }
  m_dirty.clear();
}

void Transport::FlushPeer(Peer& p) {
  while (p.out_sent < p.out.size()) {
    ssize_t r = send(p.fd, p.out.data() + p.out_sent, p.out.size() - p.out_sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (p.state == State::Closing) {
        p.state = State::Gone;
        ++m_gone;
        return;
      }
      return Lose(p, std::strerror(errno));
    }
    ++m_counters.stream_writes;
    p.out_sent += size_t(r);
  }
  bool pending = p.out_sent < p.out.size();
  if (!pending && p.state == State::Closing) shutdown(p.fd, SHUT_WR);
  if (!pending) {
    p.out.clear();
    p.out_sent = 0;
  } else if (p.out_sent > 65536) {
    p.out.erase(p.out.begin(), p.out.begin() + ptrdiff_t(p.out_sent));
    p.out_sent = 0;
  }
  if (pending != p.want_write) {
    epoll_event ev{};
    ev.events = EPOLLIN | (pending ? uint32_t(EPOLLOUT) : 0u);
    ev.data.u64 = p.id;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, p.fd, &ev);
    p.want_write = pending;
  }
}

void Transport::Tick() {
  Clock::time_point now = Clock::now();
  bool ping = now >= m_next_ping;
  if (ping) m_next_ping = now + std::chrono::milliseconds(m_config.ping_interval_ms);
  for (auto& [id, p] : m_peers) {
    if (p.state == State::Closing && now >= p.closing_until) {
      p.state = State::Gone;
      ++m_gone;
    }
    if (p.state != State::Open) continue;
    if (now - p.last_heard > std::chrono::milliseconds(m_config.idle_timeout_ms)) {
      ++m_counters.silent;
      Lose(p, "silent too long");
      continue;
    }
    if (p.reader.buffered() > 0 && now - p.frame_started > std::chrono::milliseconds(m_config.frame_timeout_ms)) {
      ++m_counters.unfinished_frames;
      Expel(p, "left a frame unfinished too long", quelnet::close_reason::kTimedOut);
      continue;
    }
    if (ping) {
      p.ping_sent = now;
      quelnet::AppendPing(p.out, FrameType::Ping, p.ping_base + ++p.ping_count);
      Queued(p);
    }
  }
  Bury();
}

void Transport::Close(PeerId id, uint32_t reason) {
  Peer* p = Find(id);
  if (p == nullptr) return;
  quelnet::AppendClose(p->out, reason);
  p->state = State::Closing;
  p->closing_until = Clock::now() + std::chrono::seconds(1);
  m_by_token.erase(p->token);
  FlushPeer(*p);
}

void Transport::Drain(Peer& p) {
  uint8_t sink[4096];
  for (;;) {
    ssize_t r = recv(p.fd, sink, sizeof sink, MSG_DONTWAIT);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      p.state = State::Gone;
      ++m_gone;
    }
    return;
  }
}

void Transport::Expel(Peer& p, const char* why, uint32_t reason) {
  if (p.state != State::Open) return;
  PeerId id = p.id;
  Close(id, reason);
  m_events->OnLeave(id, why);
}

void Transport::Lose(Peer& p, const char* why) {
  if (p.state != State::Open) return;
  p.state = State::Gone;
  ++m_gone;
  m_events->OnLeave(p.id, why);
}

void Transport::Bury() {
  if (m_gone == 0) return;
  m_gone = 0;
  for (auto it = m_peers.begin(); it != m_peers.end();) {
    if (it->second.state != State::Gone) {
      ++it;
      continue;
    }
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    close(it->second.fd);
    m_by_token.erase(it->second.token);
    it = m_peers.erase(it);
  }
}

int Transport::RoundTripMs(PeerId id) const {
  const Peer* p = Find(id);
  return p != nullptr ? p->rtt_ms : 0;
}

std::string Transport::Address(PeerId id) const {
  const Peer* p = Find(id);
  return p != nullptr ? p->address : std::string("?");
}

std::string Transport::AddressKeyOf(PeerId id) const {
  const Peer* p = Find(id);
  return p != nullptr ? p->address_key : std::string();
}

}  // namespace matchserver
