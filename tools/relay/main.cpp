// orvolith-relay: the relay rollback peers meet through. See --help.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

#include "tools/relay/relay_core.h"
#include "tools/relay/relay_options.h"

namespace {

// The handler does nothing but set this flag; the main loop tests it on each pass, so shutdown
// work runs in ordinary code.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }

// Monotonic, so setting the system clock moves no timeout. The sum is made in 64 bits and then cut
// to 32: it wraps after about 49.7 days, and the difference of two readings stays right across the
// wrap.
uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint32_t(uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  relay::RelayOptions options;
  std::string error;
  bool help = false;
  if (!relay::ParseRelayOptions(argc, argv, &options, &error, &help)) {
    std::fprintf(stderr, "orvolith-relay: %s\n%s", error.c_str(), relay::RelayUsage());
    return 2;
  }
  if (help) {
    std::fputs(relay::RelayUsage(), stdout);
    return 0;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.port);
  // inet_pton takes only dotted IPv4 text, so a host name such as localhost ends here too.
  if (fd < 0 || inet_pton(AF_INET, options.host.c_str(), &address.sin_addr) != 1 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "orvolith-relay: cannot listen on %s:%u\n", options.host.c_str(), unsigned(options.port));
    return 1;
  }
  // Reads back the bound address: for port 0 the kernel has picked one, and the line printed below
  // must name it.
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // Large buffers: a game state arrives as a burst of slices.
  int buffer = 1 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

  FILE* log = nullptr;
  // A log path wins over quiet; with quiet and no path, log stays null and writeLog drops its
  // lines.
  if (!options.log_path.empty()) {
    log = std::fopen(options.log_path.c_str(), "w");
    if (log == nullptr) {
      std::fprintf(stderr, "orvolith-relay: cannot write %s\n", options.log_path.c_str());
      return 1;
    }
  } else if (!options.quiet) {
    log = stdout;
  }
  const uint32_t start = NowMs();
  auto writeLog = [&](const std::string& line) {
    if (log == nullptr) return;
    std::fprintf(log, "%u %s\n", NowMs() - start, line.c_str());
    std::fflush(log);
  };
  // The ip is already in network order, the port is not. A datagram the socket cannot take at once
  // is lost: Tick resends unacknowledged records, but not peer datagrams.
  auto send = [&](const relay::Address& to, const uint8_t* bytes, int32_t count) {
    sockaddr_in dest{};
    dest.sin_family = AF_INET;
    dest.sin_addr.s_addr = to.ip;
    dest.sin_port = htons(to.port);
    sendto(fd, bytes, size_t(count), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&dest), sizeof dest);
  };
  relay::RelayCore core(options, send, writeLog);
  // Whoever started the relay (a test, a script) learns the port from this line.
  std::printf("listening on port %u\n", unsigned(ntohs(address.sin_port)));
  // Stdout into a pipe is buffered, so without the flush a waiting script would not see the port.
  std::fflush(stdout);

  uint8_t datagram[1500];
  // One off the current time, so the first pass already ticks.
  uint32_t lastTick = NowMs() - 1;
  while (!g_stop.load()) {
    pollfd waiting{fd, POLLIN, 0};
    // The timeout lets Tick send due forwards and resends when no datagram arrives.
    poll(&waiting, 1, 5);
    for (;;) {
      sockaddr_in from{};
      socklen_t fromLength = sizeof from;
      const ssize_t got = recvfrom(fd, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength);
      // Nothing left to read, or an error; an empty datagram gives 0 and goes on to OnDatagram,
      // which ignores it.
      if (got < 0) break;
      core.OnDatagram(relay::Address{from.sin_addr.s_addr, ntohs(from.sin_port)}, datagram, int32_t(got), NowMs());
    }
    // The clock's work at most once a millisecond: it looks at every client,
    // and a flood of datagrams wakes the loop far more often than that.
    const uint32_t now = NowMs();
    if (now != lastTick) {
      core.Tick(now);
      lastTick = now;
    }
  }
  writeLog("stopped");
  close(fd);
  if (log != nullptr && log != stdout) std::fclose(log);
  return 0;
}
