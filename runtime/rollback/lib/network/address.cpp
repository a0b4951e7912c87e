#include "runtime/rollback/lib/network/address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cstdio>

#include "runtime/rollback/lib/support.h"

namespace Rollback {

bool ResolveHost(const std::string& host, uint32_t* address) {
  // A dotted quad needs no lookup (and none goes out on the network for it).
  in_addr dotted{};
  if (inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
    *address = dotted.s_addr;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0 || found == nullptr) {
    RollbackLog("Failed getting address info for: %s. Error code: %d\n", host.c_str(), result);
    if (found != nullptr) freeaddrinfo(found);
    return false;
  }
  *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

// Read by hand: a pattern matcher recurses once per character, and a text of
// any length may come from a script.
bool ParseAddress(const std::string& text, uint32_t* address) {
  // Any text of one line: a dotted quad or a host name.
  if (text.empty() || text.find_first_of("\n\r") != std::string::npos) {
    RollbackLog("Error parsing address: %s\n", text.c_str());
    return false;
  }
  if (!ResolveHost(text, address)) return false;
  RollbackLog("ParseAddress r - addr: %d, port: %d\n", static_cast<int32_t>(*address), -1);
  return true;
}

bool ParseAddressWithPort(const std::string& text, uint32_t* address, uint16_t* port) {
  // "host:digits": a host without a colon, then a decimal port.
  const size_t colon = text.find(':');
  if (colon == 0 || colon == std::string::npos || colon + 1 == text.size()) return false;
  const std::string digits = text.substr(colon + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // A port is at most five digits and 65535; longer digit strings are no port.
  if (digits.size() > 5) return false;
  const unsigned long value = std::stoul(digits);
  if (value > 65535) return false;
  if (!ResolveHost(text.substr(0, colon), address)) return false;
  *port = static_cast<uint16_t>(value);
  RollbackLog("ParseAddress r - addr: %d, port: %d\n", static_cast<int32_t>(*address), static_cast<int>(*port));
  return true;
}

UserToken ParseUserToken(const std::string& text) {
  UserToken token;
  const bool shaped = text.size() == 36 && text.find_first_not_of("ABCDEFabcdef0123456789-") == std::string::npos;
  if (!shaped) {
    printf("User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: %s\n",
           text.c_str());
    return token;
  }
  size_t count = 0;
  int high = -1;
  bool overflow = false;
  for (char c : text) {
    if (c == '-') continue;
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (high < 0) {
      if (count == token.bytes.size()) {
        overflow = true;  // a 33rd digit
        break;
      }
      high = digit;
      continue;
    }
    token.bytes[count++] = static_cast<uint8_t>(high << 4 | digit);
    high = -1;
  }
  if (overflow || high >= 0 || count != token.bytes.size()) {
    printf("User token should be a valid UUID string. Wrong format: %s\n", text.c_str());
    token.bytes.fill(0);
    return token;
  }
  token.valid = true;
  return token;
}

}  // namespace Rollback
