// Relay addresses and the user token.
#include "runtime/rollback/lib/network/address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace Rollback {
namespace {

// The parsed address is in network byte order, which is why it is compared with
// htonl(INADDR_LOOPBACK).
TEST(RelayAddress, DottedAddressesAndHostNamesResolve) {
  uint32_t address = 0;
  EXPECT_TRUE(ParseAddress("127.0.0.1", &address));
  EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
  EXPECT_FALSE(ParseAddress("", &address));
  uint16_t port = 0;
  // Cleared so that the localhost check below cannot pass on the loopback value left by the first
  // parse.
  address = 0;
  EXPECT_TRUE(ParseAddressWithPort("localhost:7000", &address, &port));
  EXPECT_EQ(port, 7000);
  EXPECT_EQ(address, htonl(INADDR_LOOPBACK));
  EXPECT_TRUE(ParseAddressWithPort("10.1.2.3:65535", &address, &port));
  EXPECT_EQ(port, 65535);
  // In order: no port, an empty port, one past the 16-bit limit of 65535, a number too big even
  // for 64 bits, an empty host, and a second colon.
  const char* refused[] = {"10.1.2.3", "10.1.2.3:", "10.1.2.3:65536", "10.1.2.3:99999999999999999999", ":80",
                           "a:b:80"};
  for (const char* text : refused) EXPECT_FALSE(ParseAddressWithPort(text, &address, &port)) << text;
}

// A text of any length a script may give is read without recursing per
// character (100,000 characters once overflowed the stack): refused where its
// shape is wrong, before any lookup.
TEST(RelayAddress, TextsOfAHundredThousandCharactersAreReadWithoutRecursion) {
  const std::string longName(100000, 'a');
  uint32_t address = 0;
  uint16_t port = 0;
  // Read from the front, the line feed comes only after 100,000 good characters; in the next case
  // the carriage return comes first.
  EXPECT_FALSE(ParseAddress(longName + "\n", &address));
  EXPECT_FALSE(ParseAddress("\r" + longName, &address));
  EXPECT_FALSE(ParseAddressWithPort(longName + ":x", &address, &port));
  EXPECT_FALSE(ParseAddressWithPort(longName + ":" + std::string(100000, '7'), &address, &port));
  EXPECT_FALSE(ParseAddressWithPort(":" + std::string(100000, '7'), &address, &port));
  // Leading zeros do not count against the port: "00080" is read as decimal 80.
  EXPECT_TRUE(ParseAddressWithPort("127.0.0.1:" + std::string(3, '0') + "80", &address, &port));
  EXPECT_EQ(port, 80);
  // ParseUserToken prints the text it refuses, so the capture keeps 100,000 characters out of the
  // test's output.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ParseUserToken(std::string(100000, 'a')).valid);
  testing::internal::GetCapturedStdout();
}

TEST(UserToken, ThirtyTwoDigitsWithFourDashesAreSixteenBytes) {
  // Both digits of byte i are i, in either letter case: byte 10 is "AA", or 10 * 0x11.
  const UserToken token = ParseUserToken("00112233-4455-6677-8899-AABBccddEEFF");
  ASSERT_TRUE(token.valid);
  for (int i = 0; i < 16; i++) EXPECT_EQ(token.bytes[size_t(i)], uint8_t(i * 0x11)) << i;
  // The dashes may stand anywhere, as long as 32 digits and four dashes make up the 36 characters.
  EXPECT_TRUE(ParseUserToken("00112233445566778899aabbccddeeff----").valid);
  testing::internal::CaptureStdout();
  const char* invalid[] = {"00112233-4455-6677-8899-aabbccddeef",   // 35 characters
                           "00112233445566778899aabbccddeeff0000",  // 36 digits
                           "00112233-4455-6677-8899-aabbccddeefg"};
  for (const char* text : invalid) EXPECT_FALSE(ParseUserToken(text).valid) << text;
  const std::string out = testing::internal::GetCapturedStdout();
  // A wrong length gives this message; 36 characters without the four dashes pass that check and
  // give "Wrong format" instead.
  EXPECT_NE(out.find("Uuid contains wrong symbols or has invalid length: 00112233-4455-6677-8899-aabbccddeef\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Wrong format: 00112233445566778899aabbccddeeff0000\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace Rollback
