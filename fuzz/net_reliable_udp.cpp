// Fuzz target: datagrams a reliable-UDP socket receives are outside input, from
// any sender (real or forged). Each datagram is a header of three bytes, the
// sender's port (two bytes; the high bit of the first also asks for the CRC to be
// made right, so the checks past it are reached) and a length, then that many
// bytes. The payload handed over must lie inside the datagram, and the senders'
// records never outgrow their bound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/net/reliable_udp.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DummyConsole quiet;
  g_Console = &quiet;
  size_t at = 0;
  while (at + 3 <= size) {
    const bool fixCrc = (data[at] & 0x80) != 0;
    const int32_t port = int32_t((data[at] & 0x7F) << 8 | data[at + 1]);
    const size_t want = data[at + 2];
    at += 3;
    const size_t take = want < size - at ? want : size - at;
    // A copy of its own, as a receive buffer would be, so reads past it are caught.
    std::vector<uint8_t> datagram(data + at, data + at + take);
    at += take;
    if (fixCrc && datagram.size() >= 4) {
      const uint32_t crc = CRC32_Buffer(datagram.data() + 4, int64_t(datagram.size()) - 4);
      for (int b = 0; b < 4; ++b) datagram[size_t(b)] = uint8_t(crc >> (8 * b));
    }
    const uint8_t* payload = nullptr;
    int32_t length = -1;
    if (ReliableUdp_Receive(1000, datagram.data(), int32_t(datagram.size()), "10.0.0.1", port, &payload, &length)) {
      if (length < 0 || payload < datagram.data() || payload + length > datagram.data() + datagram.size()) std::abort();
    }
    if (ReliableUdp_PeerCount() > kRelyPeerLimit) std::abort();
  }
  ReliableUdp_Reset();
  return 0;
}
