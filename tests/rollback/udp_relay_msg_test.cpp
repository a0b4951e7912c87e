// The relay record: lengths of the kinds, clamped variable data, and records
// read from datagrams too short for them.
#include "runtime/rollback/lib/network/udp_relay_msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Rollback {
namespace {

// Returns the byte count UdpRelayMsg_Write reports. The 1200-byte buffer has room for the longest
// record measured here, 273 bytes.
int32_t Length(const UdpRelayMsg& msg) {
  uint8_t buffer[1200];
  return UdpRelayMsg_Write(msg, buffer, sizeof buffer);
}

// Invalid measures 16 bytes and the other kinds add their fields to that, so MsgAck at 20 carries
// 4 bytes more. A changed field size shows up here as a changed length.
TEST(UdpRelayMsg, KindsHaveTheirLengths) {
  struct Case {
    UdpRelayMsg::MsgType type;
    int32_t length;
  } cases[] = {{UdpRelayMsg::MsgAck, 20},       {UdpRelayMsg::Ping, 24},       {UdpRelayMsg::Pong, 24},
               {UdpRelayMsg::RequestInfo, 49},  {UdpRelayMsg::ChatMsg, 156},   {UdpRelayMsg::ResponseInfo, 26},
               {UdpRelayMsg::ConnectionRejected, 273}, {UdpRelayMsg::EndGame, 272}, {UdpRelayMsg::JoinPlayer, 21},
               {UdpRelayMsg::ChecksumReport, 24}, {UdpRelayMsg::StartGame, 24}, {UdpRelayMsg::DropPlayer, 20},
               {UdpRelayMsg::FrameReport, 20}, {UdpRelayMsg::Invalid, 16}};
  for (const Case& c : cases) EXPECT_EQ(Length(UdpRelayMsg(c.type)), c.length) << int(c.type);
  UdpRelayMsg slice(UdpRelayMsg::StateResponse);
  // A slice counts the data in use, not the room for it: 31 bytes come before the data, and 31 +
  // 234 = 265.
  slice.u.state.length = 234;
  EXPECT_EQ(Length(slice), 265);
}

TEST(UdpRelayMsg, HeaderBeginsWithTheMarkerAndVersion) {
  UdpRelayMsg msg(UdpRelayMsg::Ping);
  // Four different bytes make the byte order visible: the low byte 4 lands at offset 12 and the
  // high byte 1 at offset 15, so the id travels little-endian.
  msg.hdr.message_id = 0x01020304;
  msg.u.ping.timestamp = 99;
  uint8_t bytes[64];
  const int32_t n = UdpRelayMsg_Write(msg, bytes, sizeof bytes);
  EXPECT_EQ(memcmp(bytes, "kvtrelay", 8), 0);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9], 8);
  EXPECT_EQ(bytes[10], 0);
  EXPECT_EQ(bytes[11], 4);
  EXPECT_EQ(bytes[12], 4);
  EXPECT_EQ(bytes[15], 1);
  EXPECT_TRUE(UdpRelayMsg_HasMarker(bytes, n));
  // Seven bytes are one short of the eight-byte marker, so the length must be looked at as well as
  // the content.
  EXPECT_FALSE(UdpRelayMsg_HasMarker(bytes, 7));
  UdpRelayMsg back;
  UdpRelayMsg_Read(bytes, n, &back);
  EXPECT_EQ(back.hdr.message_id, 0x01020304u);
  EXPECT_EQ(back.u.ping.timestamp, 99u);
}

TEST(UdpRelayMsg, PreferencesAreClampedTo800BytesBothWays) {
  UdpRelayMsg prefs(UdpRelayMsg::PlayerPrefsMsg);
  // The length field crosses as 900 while 800 data bytes follow it. Code that uses a record it has
  // read must therefore not take length as the number of valid bytes.
  prefs.u.prefs.length = 900;
  memset(prefs.u.prefs.data, 0x5A, sizeof prefs.u.prefs.data);
  uint8_t bytes[1200];
  const int32_t n = UdpRelayMsg_Write(prefs, bytes, sizeof bytes);
  EXPECT_EQ(n, 28 + 800);
  UdpRelayMsg back;
  UdpRelayMsg_Read(bytes, n, &back);
  EXPECT_EQ(back.u.prefs.length, 900u);
  EXPECT_EQ(back.u.prefs.data[799], 0x5A);
}

TEST(UdpRelayMsg, FieldsBeyondAShortDatagramAreNotRead) {
  UdpRelayMsg drop(UdpRelayMsg::DropPlayer);
  drop.u.player.player = 3;
  uint8_t bytes[64];
  UdpRelayMsg_Write(drop, bytes, sizeof bytes);
  UdpRelayMsg back;
  // The preset -7 shows whether the field was touched. Sixteen bytes end just before the player
  // number, so the 3 that was written must not appear.
  back.u.player.player = -7;
  UdpRelayMsg_Read(bytes, 16, &back);
  EXPECT_EQ(back.hdr.type, UdpRelayMsg::DropPlayer);
  EXPECT_EQ(back.u.player.player, -7);
  // Only the marker: version and type keep what the record held.
  UdpRelayMsg marker;
  UdpRelayMsg_Read(reinterpret_cast<const uint8_t*>("kvtrelay"), 8, &marker);
  EXPECT_EQ(marker.hdr.type, 0);
  EXPECT_EQ(marker.hdr.version[1], 8);
  // A slice's data is read only as far as it arrived.
  UdpRelayMsg slice(UdpRelayMsg::StateResponse);
  slice.u.state.length = 1000;
  // The last data byte is nonzero in the sender's record, so a 0 in the copy proves that it was
  // not taken from beyond the n - 1 bytes handed over.
  slice.u.state.data[999] = 0x77;
  uint8_t big[1200];
  const int32_t n = UdpRelayMsg_Write(slice, big, sizeof big);
  UdpRelayMsg cut;
  UdpRelayMsg_Read(big, n - 1, &cut);
  EXPECT_EQ(cut.u.state.length, 1000u);
  EXPECT_EQ(cut.u.state.data[999], 0);
}

}  // namespace
}  // namespace Rollback
