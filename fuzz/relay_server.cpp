// Fuzz target: everything the relay receives is outside input. Each chunk of
// the input is a datagram from one of eight client addresses at a later
// moment: relay records (joins, starts, chat, preferences, reports, state
// slices) and peer datagrams to forward, with the clock moving so that resends,
// late joins and the drops of silent, stalled and flooding clients happen too.
// Each chunk: a byte naming the client (low 3 bits) and the milliseconds that
// pass before it (the rest, times 8), a length byte, then that many bytes.
// Every client owns its address: the address checks it is sent are
// acknowledged at once, as the real client does.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/relay/relay_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  relay::RelayOptions options;
  options.idle_ms = 2000;
  options.max_queue = 64;
  options.rate = 200;
  options.burst = 100;
  options.delay_ms = 5;
  options.reorder_percent = 20;
  options.loss_percent = 10;
  size_t forwarded = 0;
  std::vector<std::pair<relay::Address, uint32_t>> checks;
  relay::RelayCore core(
      options,
      [&](const relay::Address& to, const uint8_t* bytes, int32_t n) {
        if (n <= 0 || n > 1200) std::abort();  // nothing the relay sends is empty or too long
        forwarded++;
        Rollback::UdpRelayMsg msg;
        Rollback::UdpRelayMsg_Read(bytes, n, &msg);
        if (Rollback::UdpRelayMsg_HasMarker(bytes, n) && msg.IsKind(Rollback::UdpRelayMsg::RequestInfo)) {
          checks.emplace_back(to, msg.hdr.message_id);
        }
      },
      [](const std::string&) {}, relay::AddressCheck(1, 2));
  auto acknowledgeChecks = [&](uint32_t now) {
    while (!checks.empty()) {
      const auto [to, id] = checks.back();
      checks.pop_back();
      Rollback::UdpRelayMsg ack(Rollback::UdpRelayMsg::MsgAck);
      ack.u.msg_ack.acked_id = id;
      uint8_t bytes[64];
      const int32_t n = Rollback::UdpRelayMsg_Write(ack, bytes, sizeof bytes);
      core.OnDatagram(to, bytes, n, now);
    }
  };
  uint32_t now = 1;
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t who = data[at];
    const size_t want = data[at + 1];
    at += 2;
    const size_t take = want < size - at ? want : size - at;
    now += uint32_t(who >> 3) * 8;
    core.OnDatagram(relay::Address{0x0100007F, uint16_t(7000 + (who & 7))}, data + at, int32_t(take), now);
    acknowledgeChecks(now);
    core.Tick(now);
    at += take;
  }
  core.Tick(now + 60000);
  if (core.ClientCount() != 0) std::abort();  // everybody silent by then
  return 0;
}
