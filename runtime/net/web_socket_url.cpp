/*
 * Walks the address from left to right with one index, at, which passes over scheme, host, port
 * and path in turn. A part that does not fit throws WebSocketURLError with the whole text, while a
 * missing scheme, port or path takes its default: secureByDefault, 443 or 80, and "/".
 */
#include "runtime/net/web_socket_url.h"

#include <cctype>

WebSocketURL WebSocketURL_Parse(const std::string& text, bool secureByDefault) {
  const auto fail = [&text]() { return WebSocketURLError("Invalid WebSocket URL '" + text + "'"); };
  WebSocketURL url;
  size_t at = 0;
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos) {
    const std::string name = text.substr(0, scheme);
    if (name == "ws") {
      url.secure = false;
    } else if (name == "wss") {
      url.secure = true;
    } else {
      throw fail();
    }
    at = scheme + 1;
    while (at < text.size() && text[at] == '/') ++at;
  } else {
    url.secure = secureByDefault;
  }
  const size_t close = at < text.size() && text[at] == '[' ? text.find(']', at) : std::string::npos;
  if (close != std::string::npos) {
    url.host = text.substr(at + 1, close - at - 1);
    url.bracketed = true;
    at = close + 1;
  } else {
    const size_t stop = text.find_first_of(":/", at);
    const size_t hostEnd = stop == std::string::npos ? text.size() : stop;
    url.host = text.substr(at, hostEnd - at);
    at = hostEnd;
  }
  if (url.host.empty()) throw fail();
  if (at < text.size() && text[at] == ':') {
    ++at;
    uint32_t port = 0;
    size_t digits = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      port = port * 10 + uint32_t(text[at] - '0');
      // Tested after each digit, so port never passes 655359 and cannot wrap, however long the run
      // of digits is.
      if (port > 65535) throw fail();
      ++at;
      ++digits;
    }
    if (digits == 0) throw fail();
    url.port = uint16_t(port);
  } else {
    url.port = url.secure ? 443 : 80;
  }
  if (at < text.size()) {
    // Only a path may follow the port: "host:80x" stops at the x and is refused.
    if (text[at] != '/') throw fail();
    url.path = text.substr(at);
  }
  return url;
}
