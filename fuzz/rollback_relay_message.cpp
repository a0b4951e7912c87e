// Fuzz target: what the relay sends a peer-to-peer back end is outside input.
// The back end joins its room (the harness answers its pings and gives it a
// seat in a room of 1 to 4), then every chunk of the input arrives from the
// relay's address: a chunk beginning with the relay marker is read as a relay
// record (room events, chat, preferences, joins, state requests and slices),
// any other as a peer datagram; the back end polls between them and runs a
// frame of a tiny game when it may.
// Byte 0: the room size and the seat; then each datagram is a length byte and
// that many bytes.
#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/rollback/lib/network/udp_relay_msg.h"
#include "runtime/rollback/lib/peer2peer_backend.h"
#include "runtime/rollback/lib/support.h"

namespace {

using namespace Rollback;

class Game : public SessionListener {
 public:
  Backend* backend = nullptr;
  uint32_t value = 0;
  bool SaveGameState(uint8_t** s, int32_t* l, uint8_t** ids, int32_t* n) override {
    *s = new uint8_t[4];
    memcpy(*s, &value, 4);
    *l = 4;
    *ids = nullptr;
    *n = 0;
    return true;
  }
  bool CompressState(const uint8_t* b, uint32_t l, uint8_t** out, uint32_t* outLength) override {
    *out = new uint8_t[l];
    memcpy(*out, b, l);
    *outLength = l;
    return true;
  }
  bool LoadGameState(const uint8_t* b, int32_t l, const uint8_t*, int32_t) override {
    if (l >= 4) memcpy(&value, b, 4);
    return true;
  }
  bool DecompressState(const uint8_t* b, uint32_t l, uint8_t** out, uint32_t* outLength) override {
    return CompressState(b, l, out, outLength);
  }
  void LogGameState(const char*, const uint8_t*, int32_t) override {}
  bool DiffGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
  uint8_t* AllocateBuffer(uint32_t size) override { return new uint8_t[size](); }
  void FreeBuffer(uint8_t* block) override { delete[] block; }
  bool AdvanceFrame() override {
    Frame();
    return true;
  }
  bool OnEvent(const SessionEvent&) override { return true; }
  bool CheckPlayersReady() override { return true; }
  void Frame() {
    uint8_t inputs[4] = {};
    int32_t flags = 0;
    if (backend->SyncInput(inputs, 4, &flags) != kResultOk) return;
    value = value * 31 + inputs[0] + inputs[1] + inputs[2] + inputs[3];
    backend->AdvanceFrame();
  }
};

int32_t g_now = 1;
int32_t Clock() { return g_now; }

void Relay(Peer2PeerBackend& backend, const sockaddr_in& from, UdpRelayMsg msg) {
  uint8_t bytes[1200];
  const int32_t n = UdpRelayMsg_Write(msg, bytes, sizeof bytes);
  UdpRelayMsg read;
  UdpRelayMsg_Read(bytes, n, &read);
  backend.OnRelayMsg(from, read, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetClockForTesting(Clock);
  const int32_t roomSize = 1 + (data[0] & 3);
  const int32_t seat = (data[0] >> 2) % roomSize;
  Game game;
  // Port 9 on loopback: whatever the back end sends goes nowhere.
  Peer2PeerBackend backend(&game, 1, 5, "127.0.0.1", 9, uint64_t(roomSize), false, false);
  game.backend = &backend;
  const sockaddr_in relay = MakeSockAddr(htonl(INADDR_LOOPBACK), 9);
  for (int i = 0; i < 6; i++) {
    backend.Poll();
    UdpRelayMsg pong(UdpRelayMsg::Pong);
    pong.u.ping.timestamp = uint64_t(g_now);
    Relay(backend, relay, pong);
    g_now += 5;
  }
  backend.Poll();
  UdpRelayMsg answer(UdpRelayMsg::ResponseInfo);
  answer.u.response_info.room_size = uint8_t(roomSize);
  answer.u.response_info.you = uint8_t(seat);
  answer.u.response_info.join_frame = -1;
  Relay(backend, relay, answer);
  size_t at = 1;
  while (at < size) {
    const size_t want = data[at++];
    const size_t take = want < size - at ? want : size - at;
    std::vector<uint8_t> datagram(data + at, data + at + take);
    at += take;
    if (UdpRelayMsg_HasMarker(datagram.data(), int32_t(datagram.size()))) {
      UdpRelayMsg msg;
      UdpRelayMsg_Read(datagram.data(), int32_t(datagram.size()), &msg);
      backend.OnRelayMsg(relay, msg, int32_t(datagram.size()));
    } else if (datagram.size() >= 12) {
      backend.OnMsg(relay, datagram.data(), int32_t(datagram.size()));
    }
    g_now += 17;
    backend.Poll();
    const uint8_t input = uint8_t(at);
    if (backend.LocalPlayer() >= 0 && backend.AddLocalInput(backend.LocalPlayer(), &input, 1) == kResultOk) {
      game.Frame();
    }
  }
  SetClockForTesting(nullptr);
  return 0;
}
