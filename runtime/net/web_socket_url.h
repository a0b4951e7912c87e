// Addresses of WebSocket sockets (kinds 6 and 7): "ws://host:port/path",
// "wss://[v6]/path" or a bare "host:port/path" whose scheme is the default.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct WebSocketURL {
  bool secure = false;
  std::string host;        // without brackets
  bool bracketed = false;  // written as [v6 literal]
  uint16_t port = 0;
  std::string path = "/";  // with the query; at least "/"
};

// Thrown with "Invalid WebSocket URL '<text>'"; the record is left untouched.
class WebSocketURLError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

WebSocketURL WebSocketURL_Parse(const std::string& text, bool secureByDefault);
