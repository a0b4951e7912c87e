// The peer datagram: sizes of every kind on the wire, the two ack-word
// layouts, the connect-status word, and received datagrams that are too short
// for their kind or claim more bits than they carry.
#include "runtime/rollback/lib/network/udp_msg.h"

#include <gtest/gtest.h>

#include <vector>

namespace Rollback {
namespace {

// The buffer is exactly Size() bytes, so the writer and the size calculation must agree for each
// message the tests put on the wire.
std::vector<uint8_t> WireBytes(const UdpMsg& msg) {
  std::vector<uint8_t> out(size_t(msg.Size()));
  EXPECT_EQ(UdpMsg_Write(msg, out.data(), int32_t(out.size())), msg.Size());
  return out;
}

// Puts the bytes together lowest first, so the expected values do not depend on the byte order of
// the machine.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(UdpMsg, EveryKindHasItsSizeOnTheWire) {
  struct Case {
    UdpMsg::MsgType type;
    int32_t bits;
    int32_t size;
  } cases[] = {
      {UdpMsg::KeepAlive, 0, 12}, {UdpMsg::SyncRequest, 0, 19},  {UdpMsg::SyncReply, 0, 16},
      {UdpMsg::QualityReply, 0, 16}, {UdpMsg::QualityReport, 0, 18}, {UdpMsg::InputAck, 0, 20},
      {UdpMsg::Input, 0, 63},    {UdpMsg::Input, 9, 65},         {UdpMsg::Input, 4095, 63 + 512},
  };
  for (const Case& c : cases) {
    UdpMsg msg(c.type);
    msg.u.input.num_bits = uint16_t(c.bits);
    EXPECT_EQ(msg.Size(), c.size) << int(c.type) << " bits " << c.bits;
    EXPECT_EQ(WireBytes(msg).size(), size_t(c.size));
  }
}

TEST(UdpMsg, HeaderAndAckWordsHaveTheirLayouts) {
  UdpMsg input(UdpMsg::Input);
  input.hdr.relay_tag = 0x11223344;
  input.hdr.queue = 3;
  input.hdr.magic = 0xBEEF;
  input.hdr.sequence_number = 0x1234;
  input.u.input.ack_frame = -1;
  input.u.input.start_frame = 7;
  input.u.input.generation = 2;
  const std::vector<uint8_t> b = WireBytes(input);
  EXPECT_EQ(U32At(b, 0), 0x11223344u);
  EXPECT_EQ(b[4], 3);
  EXPECT_EQ(b[5] | b[6] << 8, 0xBEEF);
  EXPECT_EQ(b[7] | b[8] << 8, 0x1234);
  EXPECT_EQ(b[9], 3);
  EXPECT_EQ(b[10], 1);
  EXPECT_EQ(b[11], 0);
  // The frame is shifted up by one to make room for the flag in bit 0, so -1 becomes 0xFFFFFFFE.
  EXPECT_EQ(U32At(b, 56), 0xFFFFFFFEu);  // frame -1 in bits 1-31, no disconnect request
  UdpMsg ack(UdpMsg::InputAck);
  ack.u.input_ack.ack_frame = -1;
  // Here the frame has the low 31 bits and the top bit stays clear, so -1 is 0x7FFFFFFF and the
  // reader must restore the sign.
  EXPECT_EQ(U32At(WireBytes(ack), 16), 0x7FFFFFFFu);

  UdpMsg back;
  ASSERT_TRUE(UdpMsg_Read(b.data(), int32_t(b.size()), &back));
  EXPECT_EQ(back.u.input.ack_frame, -1);
  EXPECT_FALSE(back.u.input.disconnect_requested);
  EXPECT_EQ(back.u.input.start_frame, 7);
  EXPECT_EQ(back.u.input.generation, 2);
  const std::vector<uint8_t> a = WireBytes(ack);
  ASSERT_TRUE(UdpMsg_Read(a.data(), int32_t(a.size()), &back));
  EXPECT_EQ(back.u.input_ack.ack_frame, -1);
}

TEST(UdpMsg, ConnectStatusWordCarriesTheSignedGeneration) {
  // One generation is negative and the other, 300, is too large for a byte, so a lost sign or a
  // narrow field would show; the flag takes bit 0.
  for (const ConnectStatus status : {ConnectStatus{true, -5, 10}, ConnectStatus{false, 300, -1}}) {
    const WireConnectStatus wire = ConnectStatus_ToWire(status);
    EXPECT_EQ((wire.word & 1u) != 0, status.disconnected);
    const ConnectStatus back = ConnectStatus_FromWire(wire);
    EXPECT_EQ(back.disconnected, status.disconnected);
    EXPECT_EQ(back.generation, status.generation);
    EXPECT_EQ(back.last_frame, status.last_frame);
  }
}

TEST(UdpMsg, ReceivedDatagramsShorterThanTheirKindAreRefused) {
  struct Case {
    UdpMsg::MsgType type;
    int32_t bits;
  } cases[] = {{UdpMsg::SyncRequest, 0}, {UdpMsg::SyncReply, 0}, {UdpMsg::QualityReport, 0},
               {UdpMsg::QualityReply, 0}, {UdpMsg::InputAck, 0},  {UdpMsg::Input, 0},
               {UdpMsg::Input, 17}};
  for (const Case& c : cases) {
    UdpMsg msg(c.type);
    msg.u.input.num_bits = uint16_t(c.bits);
    const std::vector<uint8_t> b = WireBytes(msg);
    UdpMsg out;
    EXPECT_TRUE(UdpMsg_Read(b.data(), int32_t(b.size()), &out)) << int(c.type);
    EXPECT_FALSE(UdpMsg_Read(b.data(), int32_t(b.size()) - 1, &out)) << int(c.type);
  }
  UdpMsg out;
  EXPECT_FALSE(UdpMsg_Read(nullptr, 0, &out));
  // Claiming MAX_COMPRESSED_BITS bits (or more) is never a datagram of ours.
  std::vector<uint8_t> big(63 + 512, 0);
  big[9] = UdpMsg::Input;
  // The bit count lies at bytes 60 and 61, low byte first, so 0x00 and 0x10 make 0x1000.
  big[60] = 0x00;
  big[61] = 0x10;  // 4096
  EXPECT_FALSE(UdpMsg_Read(big.data(), int32_t(big.size()), &out));
  // Unknown kinds read their header only.
  std::vector<uint8_t> odd(12, 0);
  // No kind has the number 9. The 12 bytes are just a header, and the read succeeds with the type
  // kept, leaving it to the caller to deal with.
  odd[9] = 9;
  EXPECT_TRUE(UdpMsg_Read(odd.data(), 12, &out));
  EXPECT_EQ(out.hdr.type, 9);
}

}  // namespace
}  // namespace Rollback
