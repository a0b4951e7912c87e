// Address texts and the user token of the relay conversation. An address is a
// dotted IPv4 address or a host name, resolved to IPv4 (network byte order);
// the user token is a UUID text whose 32 hexadecimal digits become 16 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace Rollback {

// Name resolution of one host (IPv4 only); logs and fails when it cannot.
bool ResolveHost(const std::string& host, uint32_t* address);
// A host alone.
bool ParseAddress(const std::string& text, uint32_t* address);
// "host:port" with a decimal port of 0 to 65535.
bool ParseAddressWithPort(const std::string& text, uint32_t* address, uint16_t* port);

struct UserToken {
  std::array<uint8_t, 16> bytes{};
  bool valid = false;
};
// Problems are written to standard output (the relay client keeps its old token).
UserToken ParseUserToken(const std::string& text);

}  // namespace Rollback
