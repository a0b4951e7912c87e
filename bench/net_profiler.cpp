// Two costs of the socket layer and the profiler, each against a baseline of the
// same run:
//  - a frame of builtin calls with the profiler recording sections against the
//    same frame with the profiler idle;
//  - framed messages per second over loopback TCP through the script socket path
//    (send, per-step poll, framing reader, data event) against a plain C++ pair
//    of sockets that send and cut the same frames.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "harness.h"
#include "runtime/debug/profiler.h"
#include "runtime/input/async_queue.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/code_call.h"
#include "runtime/script/function_registry.h"

namespace {

void Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, argc == 2 ? args[0].real + args[1].real : 0);
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int kMessages = 200000;
constexpr int kBatch = 256;
constexpr int kPayload = 64;

// Script path: a raw-less client socket sends framed messages to a script
// server; the poll reads and posts them; the async pass retires the events.
double ScriptMessagesPerSecond() {
  const int port = FreePort();
  const int32_t serverIndex = SocketTable_Alloc();
  auto* server = new qkServer(false);
  SocketTable_Entry(serverIndex)->server = server;
  if (server->Start(0, port, 4, false) < 0) return 0;
  server->SetIndex(serverIndex);
  const int32_t clientIndex = SocketTable_Alloc();
  auto* client = new qkSocket(0, kSocketLimitScript);
  client->m_index = clientIndex;
  client->AllocateBuffer(0x10000);
  SocketTable_Entry(clientIndex)->socket = client;
  if (ConnectWrap(*client, "127.0.0.1", port, true) != 0) return 0;
  Network_Poll();
  Http_ClearQueue();
  uint8_t payload[kPayload] = {};
  const int32_t first = g_AsyncNextRequestId;
  const auto t0 = std::chrono::steady_clock::now();
  for (int sent = 0; sent < kMessages; sent += kBatch) {
    for (int i = 0; i < kBatch; ++i) client->SendPacket(payload, kPayload);
    while (g_AsyncNextRequestId - first < sent + kBatch) Network_Poll();
    // The run loop's pass: each event runs (no instance listens) and its map and buffer go.
    Run_HttpAsyncEvents();
  }
  const double rate = kMessages / Seconds(t0);
  FreeSocket(clientIndex);
  FreeSocket(serverIndex);
  return rate;
}

// The plain pair: the same frames written with send and cut by their header.
double PlainMessagesPerSecond() {
  const int port = FreePort();
  const int listener = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(uint16_t(port));
  bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any);
  listen(listener, 1);
  const int out = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(uint16_t(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(out, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const int in = accept(listener, nullptr, nullptr);
  const int on = 1;
  setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  uint8_t frame[12 + kPayload] = {};
  const uint32_t header[3] = {0xDEADC0DE, 12, kPayload};
  std::memcpy(frame, header, sizeof header);
  std::vector<uint8_t> pending;
  std::vector<uint8_t> read(1 << 16);
  long delivered = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int sent = 0; sent < kMessages; sent += kBatch) {
    for (int i = 0; i < kBatch; ++i) send(out, frame, sizeof frame, MSG_NOSIGNAL);
    while (delivered < sent + kBatch) {
      const ssize_t got = recv(in, read.data(), read.size(), 0);
      if (got <= 0) break;
      pending.insert(pending.end(), read.begin(), read.begin() + got);
      size_t at = 0;
      while (pending.size() - at >= 12) {
        uint32_t length = 0;
        std::memcpy(&length, pending.data() + at + 8, 4);
        if (pending.size() - at < 12 + length) break;
        std::vector<uint8_t> message(pending.begin() + long(at) + 12, pending.begin() + long(at + 12 + length));
        bench::keep(message.data());
        at += 12 + length;
        ++delivered;
      }
      pending.erase(pending.begin(), pending.begin() + long(at));
    }
  }
  const double rate = kMessages / Seconds(t0);
  close(in);
  close(out);
  close(listener);
  return rate;
}

}  // namespace

int main() {
  MemoryManager::Init();
  Thread_MarkMainThread();
  g_Console = new DummyConsole;

  Function_Add("bench_add", Add, 2, false);
  const int32_t index = Function_FindBuiltin("bench_add");
  RValue a, b, result;
  RValue_SetReal(&a, 1);
  RValue_SetReal(&b, 2);
  RValue_SetUndefined(&result);
  RValue* args[2] = {&a, &b};
  constexpr long kCalls = 20000;
  auto frame = [&] {
    g_Profiler.BeginFrame();
    g_Profiler.BeginStep();
    for (long i = 0; i < kCalls; ++i) Code_CallBuiltin(nullptr, nullptr, &result, 2, index, args);
    g_Profiler.EndStep();
    g_Profiler.EndFrame();
    bench::keep(result.real);
  };
  g_Profiler.Init(nullptr, 0);
  auto [on, off] = bench::paired_ns_per_op(
      [&] {
        g_Profiler.SetEnabled(true);
        frame();
      },
      [&] {
        g_Profiler.SetEnabled(false);
        frame();
      },
      kCalls);
  std::printf("profiler: %.1f ns per builtin call recorded, %.1f ns idle: %.2fx\n", on, off, on / off);

  const double plain = PlainMessagesPerSecond();
  const double script = ScriptMessagesPerSecond();
  std::printf("loopback: %.0f messages/s through script sockets, %.0f through a plain C++ pair: %.2fx\n", script,
              plain, script / plain);
  return 0;
}
