// orvolith-match-server: the test match server. See --help.
#include <csignal>
#include <cstdio>

#include "tools/match-server/server.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop.store(true); }
}  // namespace

int main(int argc, char** argv) {
  matchserver::ServerOptions options;
  std::string error;
  bool help = false;
  if (!matchserver::ParseServerOptions(argc, argv, &options, &error, &help)) {
    std::fprintf(stderr, "orvolith-match-server: %s\n%s", error.c_str(), matchserver::ServerUsage());
    return 2;
  }
  if (help) {
    std::fputs(matchserver::ServerUsage(), stdout);
    return 0;
  }
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  matchserver::MatchServer server(options);
  if (!server.Start(&error)) {
    std::fprintf(stderr, "orvolith-match-server: %s\n", error.c_str());
    return 1;
  }
  // Whoever started the server (a test, a script) learns the port from this line.
  if (!options.log_path.empty() || options.quiet) {
    std::printf("listening on port %u\n", unsigned(server.port()));
    std::fflush(stdout);
  }
  server.Run(g_stop);
  return 0;
}
