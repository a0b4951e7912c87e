// The match server under a full match: six clients and one virtual player, each
// streaming its state 60 times a second, every stream relayed to the other clients.
// Measured over TCP and again with the states on datagrams, as the game sends them.
// Baselines in the same run: a bare TCP fan-out (frames copied to the other
// connections unread, the virtual player's stream generated alike) carrying the same
// traffic to the same clients, and the same fan-out gathered: the virtual player's
// frames wait for the next wake the clients' traffic brings (up to a step), so each
// connection gets one write a step. Reports the server thread's CPU per second of
// match (and so the matches one core holds), its wakes per step and the delivery
// latency of state messages, against the baselines'.
//
//   cmake --build build/release -j3 --target bench_match_server && build/release/bench/bench_match_server [rounds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"
#include "tools/match-server/server.h"

namespace {

using Clock = std::chrono::steady_clock;
using quelnet::Bytes;
using quelnet::FrameType;
namespace msg = quelnet::msg;

constexpr int kClients = 6;
constexpr int kBots = 1;
constexpr double kMeasureSeconds = 6;
constexpr auto kStep = std::chrono::nanoseconds(1000000000 / 60);

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t id;
  pthread_getcpuclockid(thread, &id);
  timespec ts;
  clock_gettime(id, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void WriteAll(int fd, const Bytes& b) {
  size_t at = 0;
  while (at < b.size()) {
    ssize_t r = send(fd, b.data() + at, b.size() - at, MSG_NOSIGNAL);
    if (r <= 0) return;
    at += size_t(r);
  }
}

// A player's state message whose position carries a sequence number and whose frame
// field names the sending client, so a receiver can time it.
Bytes StateMessage(int client, uint32_t seq) {
  Bytes m;
  quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Unreliable, msg::kPlayerState,
                  {int(seq & 0xFFFF), int(seq >> 16), 1.0, 0.0, 1, 0, client, 1, 100, 0, 0, 0}, m);
  return m;
}

// ---- the clients --------------------------------------------------------------------

struct LoadClient {
  int index = 0;
  int fd = -1;
  int udp = -1;  // once the server has answered its hello, states travel here
  uint64_t token = 0;
  bool udp_ready = false;
  quelnet::FrameReader reader;
  uint16_t nid = 0;
  bool streaming = false;
  bool ready = false;
  uint32_t seq = 0;
  Clock::time_point sent[4096];
};

class LoadClients {
 public:
  // relay: the match server (the protocol is spoken, relayed states carry the
  // sender's id); otherwise the bare fan-out (states stream at once). datagrams: the
  // states go by the server's datagram port once it has answered the hello.
  LoadClients(int port, bool relay, bool datagrams = false) : m_relay(relay), m_datagrams(datagrams) {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    for (int i = 0; i < kClients; ++i) {
      m_clients[i].index = i;
      m_clients[i].fd = ConnectLoopback(port);
      m_clients[i].streaming = !relay;
      m_clients[i].ready = !relay;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = uint32_t(i);
      epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_clients[i].fd, &ev);
    }
  }
  ~LoadClients() {
    for (LoadClient& c : m_clients) {
      close(c.fd);
      if (c.udp >= 0) close(c.udp);
    }
    close(m_epoll);
  }

  bool all_ready() const {
    for (const LoadClient& c : m_clients)
      if (!c.ready || (m_datagrams && !c.udp_ready)) return false;
    return true;
  }

  // Runs the clients: a state message from each every step, and everything that
  // arrives taken at once. Latencies are kept while `measuring`.
  void Run(double seconds, bool measuring) {
    m_measuring = measuring;
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point next = Clock::now();
    while (Clock::now() < end) {
      Clock::time_point now = Clock::now();
      if (now >= next) {
        for (LoadClient& c : m_clients)
          if (c.streaming) {
            Bytes f;
            Bytes m = StateMessage(c.index, c.seq);
            if (c.udp_ready)
              quelnet::AppendDatagram(f, c.token, quelnet::DatagramType::Message, m.data(), m.size());
            else
              quelnet::AppendFrame(f, FrameType::Unreliable, m.data(), m.size());
            c.sent[c.seq % 4096] = Clock::now();
            ++c.seq;
            WriteAll(c.udp_ready ? c.udp : c.fd, f);
          }
        next += kStep;
        continue;
      }
      epoll_event events[16];
      int wait_ms = int(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
      int n = epoll_wait(m_epoll, events, 16, std::max(wait_ms, 0));
      Clock::time_point got = Clock::now();
      for (int i = 0; i < n; ++i) {
        uint32_t key = events[i].data.u32;
        if (key >= kDatagramKey) ReadDatagrams(m_clients[key - kDatagramKey], got);
        else Read(m_clients[key], got);
      }
    }
  }

  std::vector<double>& latencies_us() { return m_latencies; }
  uint64_t received() const { return m_received; }

 private:
  static constexpr uint32_t kDatagramKey = 1000;

  void ReadDatagrams(LoadClient& c, Clock::time_point got) {
    uint8_t buf[quelnet::kMaxDatagram];
    for (;;) {
      ssize_t r = recv(c.udp, buf, sizeof buf, MSG_DONTWAIT);
      quelnet::Datagram d;
      if (r <= 0) return;
      if (!quelnet::ParseDatagram(buf, size_t(r), &d)) continue;
      if (d.type == quelnet::DatagramType::HelloAck) c.udp_ready = true;
      if (d.type == quelnet::DatagramType::Message) Handle(c, {FrameType::Unreliable, d.payload, d.size}, got);
    }
  }

  // Opens the client's datagram socket towards the port the welcome names and says hello.
  void Hello(LoadClient& c, const quelnet::Frame& f) {
    quelnet::Welcome w;
    if (!m_datagrams || !quelnet::ParseWelcome(f.payload, f.size, &w) || w.datagram_port == 0) return;
    c.token = w.token;
    c.udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(w.datagram_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(c.udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = kDatagramKey + uint32_t(c.index);
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.udp, &ev);
    Bytes hello;
    quelnet::AppendDatagram(hello, c.token, quelnet::DatagramType::Hello, nullptr, 0);
    send(c.udp, hello.data(), hello.size(), 0);
  }

  void Read(LoadClient& c, Clock::time_point got) {
    uint8_t buf[65536];
    ssize_t r = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (r <= 0) return;
    c.reader.Feed(buf, size_t(r), [&](const quelnet::Frame& f) {
      Handle(c, f, got);
      return true;
    });
  }

  void Send(LoadClient& c, uint8_t id, std::initializer_list<quelnet::Value> values) {
    Bytes m, f;
    quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, id, values, m);
    quelnet::AppendFrame(f, FrameType::Reliable, m.data(), m.size());
    WriteAll(c.fd, f);
  }

  void Handle(LoadClient& c, const quelnet::Frame& f, Clock::time_point got) {
    if (f.type == FrameType::Welcome) return Hello(c, f);
    if (f.type == FrameType::Ping) {
      Bytes pong;
      quelnet::AppendPing(pong, FrameType::Pong, quelnet::GetU64(f.payload));
      WriteAll(c.fd, pong);
      return;
    }
    if ((f.type != FrameType::Reliable && f.type != FrameType::Unreliable) || f.size < 2) return;
    uint8_t id = f.payload[1];
    if (id == msg::kPlayerState) return Sample(c, f, got);
    if (!m_relay || f.type != FrameType::Reliable) return;
    quelnet::Message m;
    quelnet::Decode(quelnet::Direction::ToClient, quelnet::Channel::Reliable, f.payload, f.size, &m);
    switch (id) {
      case msg::kIdentityRequest:
        Send(c, msg::kIdentity, {quelnet::kGameProtocol, -1, "load " + std::to_string(c.index), "mod-bench", 0, -1,
                                 uint64_t(0), uint64_t(0)});
        break;
      case msg::kAdmission:
        c.nid = uint16_t(m.fields[1].value.i);
        Send(c, msg::kReturnToLobby, {});
        break;
      case msg::kVoteResult:
        Send(c, msg::kPickSurvivorRequest, {c.index + 1});  // the virtual player is the killer
        break;
      case msg::kMatchStarts:
        c.streaming = true;
        break;
      case msg::kServerReady:
        c.ready = true;
        break;
    }
  }

  void Sample(LoadClient& c, const quelnet::Frame& f, Clock::time_point got) {
    ++m_received;
    // Relayed states carry the sender's id after the message id.
    size_t base = m_relay ? 4 : 2;
    if (f.size < base + 13) return;
    const uint8_t* p = f.payload + base;
    uint32_t seq = uint32_t(quelnet::GetU16(p)) | (uint32_t(quelnet::GetU16(p + 2)) << 16);
    int from = p[11];
    if (from >= kClients || &m_clients[from] == &c) return;  // the virtual player's stream is not timed
    const LoadClient& sender = m_clients[from];
    if (!m_measuring || seq >= sender.seq || sender.seq - seq >= 4096) return;
    m_latencies.push_back(std::chrono::duration<double, std::micro>(got - sender.sent[seq % 4096]).count());
  }

  bool m_relay;
  bool m_datagrams;
  bool m_measuring = false;
  int m_epoll = -1;
  LoadClient m_clients[kClients];
  std::vector<double> m_latencies;
  uint64_t m_received = 0;
};

// ---- the baseline: frames copied to the other connections, unread ------------------

class FanOut {
 public:
  FanOut() {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(m_listen, 16);
    socklen_t len = sizeof a;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
  }
  ~FanOut() {
    for (Conn& c : m_conns) close(c.fd);
    close(m_listen);
  }
  int port() const { return m_port; }

  // gathered: the virtual player's frames of a step wait for the next wake (at most a
  // step) instead of waking the loop at the step.
  void Run(const std::atomic<bool>& stop, bool gathered) {
    const Clock::duration slack = gathered ? Clock::duration(kStep) : Clock::duration(0);
    int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = ~0u;
    epoll_ctl(ep, EPOLL_CTL_ADD, m_listen, &ev);
    Bytes bot_frame;
    Bytes bot = StateMessage(kClients, 0);
    quelnet::AppendFrame(bot_frame, FrameType::Unreliable, bot.data(), bot.size());
    Clock::time_point next = Clock::now();
    while (!stop.load()) {
      int wait_ms = int(std::chrono::ceil<std::chrono::milliseconds>(next + slack - Clock::now()).count());
      epoll_event events[16];
      int n = epoll_wait(ep, events, 16, std::max(wait_ms, 0));
      for (int i = 0; i < n; ++i) {
        if (events[i].data.u32 == ~0u) {
          int fd = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (fd < 0) continue;
          int one = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          m_conns.push_back({fd, {}, {}});
          ev.data.u32 = uint32_t(m_conns.size() - 1);
          epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
          continue;
        }
        Conn& from = m_conns[events[i].data.u32];
        uint8_t buf[65536];
        ssize_t r = recv(from.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r <= 0) continue;
        from.reader.Feed(buf, size_t(r), [&](const quelnet::Frame& f) {
          for (Conn& to : m_conns)
            if (&to != &from) quelnet::AppendFrame(to.out, f.type, f.payload, f.size);
          return true;
        });
      }
      for (Clock::time_point now = Clock::now(); now >= next; next += kStep)
        for (int b = 0; b < kBots; ++b)
          for (Conn& to : m_conns) to.out.insert(to.out.end(), bot_frame.begin(), bot_frame.end());
      for (Conn& c : m_conns)
        if (!c.out.empty()) {
          ssize_t w = send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
          if (w > 0) c.out.erase(c.out.begin(), c.out.begin() + w);
        }
    }
    close(ep);
  }

 private:
  struct Conn {
    int fd;
    quelnet::FrameReader reader;
    Bytes out;
  };
  int m_listen = -1;
  int m_port = 0;
  std::vector<Conn> m_conns;
};

// Times the thread has gone to sleep and been woken since it started.
long Wakes(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(tid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 0;
  char line[256];
  long n = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) std::sscanf(line, "voluntary_ctxt_switches: %ld", &n);
  std::fclose(f);
  return n;
}

struct Result {
  double cpu_per_second = 0;  // of the server thread, per second of wall time
  double wakes_per_step = 0;  // of the server thread
  double median_us = 0, p99_us = 0;
  uint64_t delivered = 0;
};

// Runs a server (`run` on its own thread until told to stop), lets the clients settle
// in, then measures the server thread's CPU and the clients' latencies.
template <class Serve>
Result Measure(int port, bool relay, bool datagrams, Serve&& run) {
  std::atomic<bool> stop{false};
  std::atomic<pid_t> tid{0};
  std::thread thread([&] {
    tid = gettid();
    run(stop);
  });
  Result r;
  {
    LoadClients clients(port, relay, datagrams);
    for (int i = 0; i < 200 && !clients.all_ready(); ++i) clients.Run(0.05, false);
    if (!clients.all_ready()) {
      std::fprintf(stderr, "bench_match_server: the match did not start\n");
      std::exit(1);
    }
    clients.Run(1, false);  // settle
    double cpu0 = ThreadCpuSeconds(thread.native_handle());
    long wakes0 = Wakes(tid);
    Clock::time_point t0 = Clock::now();
    clients.Run(kMeasureSeconds, true);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.cpu_per_second = (ThreadCpuSeconds(thread.native_handle()) - cpu0) / seconds;
    r.wakes_per_step = double(Wakes(tid) - wakes0) / (seconds * 60);
    std::vector<double>& l = clients.latencies_us();
    std::sort(l.begin(), l.end());
    r.median_us = l.empty() ? 0 : l[l.size() / 2];
    r.p99_us = l.empty() ? 0 : l[l.size() * 99 / 100];
    r.delivered = l.size();
  }
  stop = true;
  thread.join();
  return r;
}

Result MeasureMatchServer(bool datagrams) {
  matchserver::ServerOptions o;
  o.port = 0;
  o.datagrams = datagrams;
  o.quiet = true;
  o.bots = kBots;
  o.min_players = kClients;
  o.killer = matchserver::ServerOptions::KillerChoice::Bot;
  o.countdown_s = 0;
  o.vote_s = 0.1;
  o.select_s = 0.2;
  o.match_s = 600;
  o.exit_s = 0;
  o.seed = 1;
  matchserver::MatchServer server(o);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "bench_match_server: %s\n", error.c_str());
    std::exit(1);
  }
  return Measure(server.port(), true, datagrams, [&](const std::atomic<bool>& stop) { server.Run(stop); });
}

Result MeasureFanOut(bool gathered) {
  FanOut fan;
  return Measure(fan.port(), false, false, [&](const std::atomic<bool>& stop) { fan.Run(stop, gathered); });
}

// The median of each figure over the rounds: the machine's other load moves single
// runs by a fifth or more.
Result Median(std::vector<Result> runs) {
  auto mid = [&](double Result::*field) {
    std::vector<double> v;
    for (const Result& r : runs) v.push_back(r.*field);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Result m;
  m.cpu_per_second = mid(&Result::cpu_per_second);
  m.median_us = mid(&Result::median_us);
  m.p99_us = mid(&Result::p99_us);
  m.wakes_per_step = mid(&Result::wakes_per_step);
  m.delivered = runs.front().delivered;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("%d clients and %d virtual player, 60 state messages a second each (%.0f s measured, median of %d)\n",
              kClients, kBots, kMeasureSeconds, rounds);
  std::vector<Result> fans, gathered_fans, servers, datagram_servers;
  for (int i = 0; i < rounds; ++i) {
    fans.push_back(MeasureFanOut(false));
    gathered_fans.push_back(MeasureFanOut(true));
    servers.push_back(MeasureMatchServer(false));
    datagram_servers.push_back(MeasureMatchServer(true));
  }
  Result fan = Median(fans), gathered = Median(gathered_fans), server = Median(servers),
         datagrams = Median(datagram_servers);
  auto line = [](const char* what, const Result& r) {
    std::printf("%-26s cpu %6.2f%% of a core  %4.2f wakes a step   latency median %7.1f us  p99 %7.1f us   (%llu timed)\n",
                what, 100 * r.cpu_per_second, r.wakes_per_step, r.median_us, r.p99_us,
                static_cast<unsigned long long>(r.delivered));
  };
  line("bare TCP fan-out", fan);
  line("gathered TCP fan-out", gathered);
  line("match server, TCP", server);
  line("match server, datagrams", datagrams);
  std::printf("cpu ratio %.2fx; latency added by the server: median %+.1f us, p99 %+.1f us\n",
              fan.cpu_per_second > 0 ? server.cpu_per_second / fan.cpu_per_second : 0.0,
              server.median_us - fan.median_us, server.p99_us - fan.p99_us);
  auto per_core = [](const Result& r) { return r.cpu_per_second > 0 ? 1 / r.cpu_per_second : 0.0; };
  std::printf("matches one core holds: %.0f over TCP, %.0f with datagrams (fan-out alone: %.0f bare, %.0f gathered)\n",
              per_core(server), per_core(datagrams), per_core(fan), per_core(gathered));
  return 0;
}
