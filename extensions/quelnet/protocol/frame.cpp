/*
 * Builds and parses transport frames and datagrams. Fields are written one by one in little-endian
 * order, so neither struct padding nor host byte order reaches the wire. The control-frame
 * builders fill a fixed-size payload on the stack and leave length and type to AppendFrame.
 */
#include "extensions/quelnet/protocol/frame.h"

namespace quelnet {

void AppendFrame(Bytes& out, FrameType type, const uint8_t* payload, size_t size) {
  // N counts the type byte as well: an 8-byte ping payload gives N = 9, written as 09 00.
  AppendLE(out, size + 1, 2);
  out.push_back(uint8_t(type));
  out.insert(out.end(), payload, payload + size);
}

void AppendWelcome(Bytes& out, const Welcome& welcome) {
  uint8_t p[kWelcomePayload];
  PutU32(p, welcome.version);
  PutU64(p + 4, welcome.token);
  PutU16(p + 12, welcome.datagram_port);
  AppendFrame(out, FrameType::Welcome, p, sizeof p);
}

void AppendClose(Bytes& out, uint32_t reason) {
  uint8_t p[kClosePayload];
  PutU32(p, reason);
  AppendFrame(out, FrameType::Close, p, sizeof p);
}

void AppendPing(Bytes& out, FrameType ping_or_pong, uint64_t nonce) {
  uint8_t p[kPingPayload];
  PutU64(p, nonce);
  AppendFrame(out, ping_or_pong, p, sizeof p);
}

bool ParseWelcome(const uint8_t* payload, size_t size, Welcome* out) {
  if (size != kWelcomePayload) return false;
  out->version = GetU32(payload);
  out->token = GetU64(payload + 4);
  out->datagram_port = GetU16(payload + 12);
  return true;
}

void AppendDatagram(Bytes& out, uint64_t token, DatagramType type, const uint8_t* payload, size_t size) {
  AppendLE(out, token, 8);
  out.push_back(uint8_t(type));
  out.insert(out.end(), payload, payload + size);
}

bool ParseDatagram(const uint8_t* data, size_t size, Datagram* out) {
  if (size < kDatagramHeader || size > kMaxDatagram) return false;
  out->token = GetU64(data);
  out->type = DatagramType(data[8]);
  // Points into the caller's data, so it lasts only as long as that buffer; a bare 9-byte header
  // gives size 0.
  out->payload = data + kDatagramHeader;
  out->size = size - kDatagramHeader;
  return true;
}

}  // namespace quelnet
