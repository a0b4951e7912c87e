// Fuzz target: what a rollback peer sends is outside input. An endpoint is
// brought to the running state (its handshake answered), then every chunk of
// the input is handed to it as a received datagram, and the inputs it decodes
// go through the checks into a two-player input queue, as the peer-to-peer
// back end does with them.
// Byte 0: bit 0 stamps each datagram with the peer's magic (so it passes the
// first check), bit 1 puts the endpoint behind a relay, bits 2-3 the input
// size. Then each datagram is a length byte followed by that many bytes.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/rollback/lib/network/udp.h"
#include "runtime/rollback/lib/network/udp_protocol.h"
#include "runtime/rollback/lib/session_listener.h"
#include "runtime/rollback/lib/support.h"
#include "runtime/rollback/lib/sync.h"

namespace {

using namespace Rollback;

class NoSocket : public UdpBackend {
 public:
  void SendTo(const uint8_t* bytes, int32_t length, int, const sockaddr*, socklen_t) override {
    last.assign(bytes, bytes + length);
  }
  int32_t RecvFrom(uint8_t*, sockaddr_in*, int32_t) override { return -1; }
  std::vector<uint8_t> last;
};

class Listener : public SessionListener {
 public:
  bool SaveGameState(uint8_t** s, int32_t* l, uint8_t** ids, int32_t* n) override {
    *s = new uint8_t[4]();
    *l = 4;
    *ids = nullptr;
    *n = 0;
    return true;
  }
  bool CompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  bool LoadGameState(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
  bool DecompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  void LogGameState(const char*, const uint8_t*, int32_t) override {}
  bool DiffGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
  uint8_t* AllocateBuffer(uint32_t size) override { return new uint8_t[size](); }
  void FreeBuffer(uint8_t* block) override { delete[] block; }
  bool AdvanceFrame() override { return true; }
  bool OnEvent(const SessionEvent&) override { return true; }
  bool CheckPlayersReady() override { return true; }
};

int32_t g_now = 1;
int32_t Clock() { return g_now; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetClockForTesting(Clock);
  srand(1);
  const uint8_t mode = data[0];
  const int32_t inputSize = 1 + ((mode >> 2) & 3);
  PollSinks sinks;
  Udp udp;
  auto socket = std::make_unique<NoSocket>();
  NoSocket* recorder = socket.get();
  udp.SetBackend(std::move(socket));
  ConnectStatus status[4];
  int32_t joinFrames[4] = {0, 0, 0, 0};
  UdpProtocol endpoint;
  endpoint._send_latency = 0;
  endpoint._oop_percent = 0;
  endpoint.Init(&udp, &sinks, 1, htonl(INADDR_LOOPBACK), 9000, status, joinFrames, (mode & 2) ? 77 : 0);
  endpoint.SetDisconnectTimeout(5000);
  endpoint.Synchronize();
  // The handshake, answered as the peer would.
  const uint16_t peerMagic = 0x4242;
  for (int trip = 0; trip < 5 && recorder->last.size() >= 16; trip++) {
    UdpMsg reply(UdpMsg::SyncReply);
    reply.hdr.magic = peerMagic;
    reply.u.sync_reply.random_reply = recorder->last[12] | recorder->last[13] << 8;
    uint8_t bytes[16];
    UdpMsg_Write(reply, bytes, sizeof bytes);
    endpoint.OnMsg(bytes, sizeof bytes);
  }
  Listener listener;
  Sync sync(status);
  sync.Init(SyncConfig{&listener, 8, 2, inputSize});
  size_t at = 1;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    std::vector<uint8_t> datagram(data + at, data + at + take);
    at += take;
    if ((mode & 1) && datagram.size() >= 7) {
      datagram[5] = uint8_t(peerMagic);
      datagram[6] = uint8_t(peerMagic >> 8);
    }
    endpoint.OnMsg(datagram.data(), int32_t(datagram.size()));
    g_now += 7;
    sinks.Service();
    UdpProtocol::Event event;
    while (endpoint.GetEvent(&event)) {
      if (event.type != UdpProtocol::Event::Input) continue;
      if (!sync.AcceptsRemoteInput(1, event.input)) continue;
      sync.AddRemoteInput(1, event.input);
    }
  }
  SetClockForTesting(nullptr);
  return 0;
}
