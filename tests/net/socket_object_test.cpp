// The socket object's own helpers: the debugging dump of received and sent
// bytes (to the console it is handed) and the network status the platform
// reports.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include <string>
#include <vector>

#include "runtime/net/qk_socket.h"
#include "support/capture_console.h"

namespace {

class Lines : public tagIConsole {
 public:
  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
  }
  std::string text;
};

TEST(SocketObject, HexDumpWritesToTheConsoleItIsHanded) {
  std::vector<uint8_t> bytes;
  for (const char c : std::string("KW:Vestra-Connect")) bytes.push_back(uint8_t(c));
  bytes.push_back(0);
  bytes.push_back(0xFF);
  Lines mine;
  CaptureConsole main;  // the engine's console sees none of it
  Network_HexDump(&mine, bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ(mine.text,
            "00000000 ::  4b 57 3a 56 65 73 74 72 61 2d 43 6f 6e 6e 65 63\t K W . V e s t r a . C o n n e c\n"
            "00000010 ::  74 00 ff\t t . .\n");
  EXPECT_EQ(main.text, "");
  const std::string before = mine.text;
  Network_HexDump(&mine, bytes.data(), 0);  // nothing to dump: no line
  EXPECT_EQ(mine.text, before);
}

TEST(SocketObject, EveryNetworkStatusQueryAnswersConnected) {
  for (int32_t query : {kNetworkStatusQueryAny, kNetworkStatusQueryLocal, kNetworkStatusQueryInternet}) {
    EXPECT_EQ(Network_GetStatus(query), kNetworkStatusConnected) << query;
  }
}

}  // namespace
