/*
 * Checks the URL parser with a table of accepted texts, compared field by field, and a list of
 * refused ones, which must throw with the text quoted in the error. Parsing is a plain function
 * call with no socket involved.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/net/web_socket_url.h"

namespace {

struct UrlCase {
  const char* text;
  bool secureByDefault;
  bool secure;
  const char* host;
  bool bracketed;
  uint16_t port;
  const char* path;
};

TEST(WebSocketURL, ParsesSchemeHostPortAndPath) {
  const UrlCase cases[] = {
      {"wss://h", false, true, "h", false, 443, "/"},
      {"ws://h", true, false, "h", false, 80, "/"},
      {"ws://[::1]:9000/a?b=1", false, false, "::1", true, 9000, "/a?b=1"},
      {"h:8080", true, true, "h", false, 8080, "/"},
      {"h/chat", false, false, "h", false, 80, "/chat"},
      {"ws:///h", false, false, "h", false, 80, "/"},
      {"ws://h:0", false, false, "h", false, 0, "/"},
      {"ws://h:65535/x", false, false, "h", false, 65535, "/x"},
      {"ws://[v6/p", false, false, "[v6", false, 80, "/p"},  // no ']': the host runs to the first '/'
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.text);
    const WebSocketURL url = WebSocketURL_Parse(c.text, c.secureByDefault);
    EXPECT_EQ(url.secure, c.secure);
    EXPECT_EQ(url.host, c.host);
    EXPECT_EQ(url.bracketed, c.bracketed);
    EXPECT_EQ(url.port, c.port);
    EXPECT_EQ(url.path, c.path);
  }
}

TEST(WebSocketURL, RefusesMalformedText) {
  // 70000 is above the 16-bit maximum of 65535, and the twenty nines would overflow even a 64-bit
  // integer, so the port must be range-checked while its digits are read.
  const char* bad[] = {"http://h", "WS://h", "ws://:80/", "h:70000", "h:", "h:80x", "", "ws://", "ws://[]:80", "ws://[::1",
                       "h:99999999999999999999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      WebSocketURL_Parse(text, false);
      // Reached only if the parser returned without throwing. It does not end the test, so the
      // remaining texts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const WebSocketURLError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid WebSocket URL '") + text + "'");
    }
  }
}

}  // namespace
