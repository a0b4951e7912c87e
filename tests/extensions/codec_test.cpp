// The message codec against hand-written bytes: every field type, the ids whose
// layout depends on the channel, the three sizes of the player state, and the
// messages it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"

namespace {

using quelnet::Bytes;
using quelnet::Channel;
using quelnet::DecodeError;
using quelnet::Direction;
using quelnet::Value;

constexpr Direction kToServer = Direction::ToServer;
constexpr Direction kToClient = Direction::ToClient;
constexpr Channel kR = Channel::Reliable;
constexpr Channel kU = Channel::Unreliable;

// One row drives both directions: Encode must turn values into bytes, and Decode must turn those
// same bytes back into values. A new field type or layout therefore needs only a new row.
struct EncodeCase {
  const char* what;
  Direction direction;
  Channel channel;
  // Also the second byte of the message, so each row repeats it at index 1 of bytes.
  uint8_t id;
  std::vector<Value> values;
  Bytes bytes;                   // flag and id included
  // Left empty when decoding returns the values as given. It is filled where the wire type loses
  // something: -5 written as a u16 is 65536 - 5 = 65531, sent as FB FF and read back as 65531.
  std::vector<Value> read_back = {};  // what decoding gives, when not the values themselves
};

// Values a decode gives back: integers and reals as numbers, texts as text.
bool SameValue(const Value& a, const Value& b) {
  // A text matches only another text, never a number. Comparing std::string values takes in their
  // length and any zero bytes, which counted byte fields may hold.
  if (a.kind == Value::Kind::Text || b.kind == Value::Kind::Text) return a.kind == b.kind && a.s == b.s;
  // Comparing through number() lets a bool or an integer in the table match whichever numeric kind
  // Decode chose. Reals are compared exactly, so a row must use reals that survive their wire
  // width, such as 1.5 in an f16, or give the rounded value in read_back.
  return a.number() == b.number();
}

TEST(Codec, TablesCompile) { EXPECT_EQ(quelnet::CheckTables(), ""); }

TEST(Codec, EncodesAndDecodesEveryFieldType) {
  // In each row the bytes are the flag, the id and then the fields packed without padding, low
  // byte first: 513 is 0x0201 and goes out as 01 02, and 1.5 as an f16 is 0x3E00 and goes out as
  // 00 3E. Texts end in a zero byte, while counted bytes have their count in front, so the three
  // palette bytes follow a 3. An id that appears under both channels needs a row for each, since
  // the channel is part of what selects the layout.
  const std::vector<EncodeCase> cases = {
      {"bool and u16 (admission)", kToClient, kR, 1, {true, 513}, {0, 1, 1, 0x01, 0x02}},
      {"u16 wraps a negative value", kToClient, kR, 3, {-5}, {0, 3, 0xFB, 0xFF}, {65531}},
      {"u8 wraps -1", kToClient, kR, 15, {-1}, {0, 15, 0xFF}, {255}},
      {"reals truncate toward zero into integers", kToClient, kR, 15, {7.9}, {0, 15, 7}, {7}},
      {"s8 (hurt knock-back)", kToClient, kR, 41, {20, -3, 127}, {0, 41, 20, 0xFD, 0x7F}},
      {"s16 (ring at a position)", kToClient, kR, 57, {2, -2, 300, 4, 9, false},
       {0, 57, 2, 0xFE, 0xFF, 0x2C, 0x01, 4, 9, 0, 0}},
      {"s32 (redirect)", kToClient, kR, 21, {-2}, {0, 21, 0xFE, 0xFF, 0xFF, 0xFF}},
      {"f16 (ring pieces)", kToClient, kR, 93, {1, 2, 1.5}, {0, 93, 1, 0, 2, 0, 0x00, 0x3E}},
      {"f32 (teleport)", kToClient, kR, 43, {1.0, -2.0}, {0, 43, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}},
      {"f64 (revival progress)", kToClient, kU, 113, {3, 0.5}, {0, 113, 3, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {"str (server error)", kToClient, kR, 4, {"no"}, {0, 4, 'n', 'o', 0}},
      {"empty str", kToClient, kR, 4, {""}, {0, 4, 0}},
      {"u64 and s32 (identity)", kToServer, kR, 0, {1101, -1, "a", "mod-x", 3, -1, uint64_t(1) << 40, 0},
       {0, 0, 0x4D, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 'm', 'o', 'd', '-', 'x', 0, 3, 0xFF,
        0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"counted bytes (palette)", kToServer, kR, 131, {true, 4, "p", std::string("\x01\x02\x03", 3)},
       {1, 131, 1, 4, 0, 'p', 0, 3, 1, 2, 3}},
      {"no fields", kToServer, kR, 123, {}, {0, 123}},
      {"flag 1 on a relayed id", kToServer, kR, 126, {2, "hi"}, {1, 126, 2, 0, 'h', 'i', 0}},
      {"case chosen by a named field (waiting roster, in match)", kToClient, kR, 5, {true, 7, "b", false, 3},
       {0, 5, 1, 7, 0, 'b', 0, 0, 3}},
      {"case chosen by a named field (waiting roster, lobby)", kToClient, kR, 5, {false, 7, "b", 2},
       {0, 5, 0, 7, 0, 'b', 0, 2}},
      {"optional field absent", kToClient, kR, 29, {true}, {0, 29, 1}},
      {"optional field present", kToClient, kR, 29, {false, 4}, {0, 29, 0, 4}},
      {"default case", kToClient, kR, 45, {9, 1, 2}, {0, 45, 9, 1, 0, 2, 0}},
      // The same id with another layout on each channel.
      {"44 reliable: projectile created", kToClient, kR, 44, {0, 1, 2, 3, -1, 5, true, 6},
       {0, 44, 0, 1, 0, 2, 0, 3, 0, 0xFF, 5, 1, 6}},
      {"44 unreliable: projectile moves", kToClient, kU, 44, {1, 10, 20}, {0, 44, 1, 10, 0, 20, 0}},
      {"47 reliable: enemy removed", kToClient, kR, 47, {2, 3}, {0, 47, 2, 3}},
      {"47 unreliable: enemy position", kToClient, kU, 47, {1, 2, 3, 4, 5}, {0, 47, 1, 2, 0, 3, 0, 4, 0, 5}},
      {"60 reliable: snowball starts", kToClient, kR, 60, {0, 2, -1}, {0, 60, 0, 2, 0xFF}},
      {"60 unreliable: snowball position", kToClient, kU, 60, {1, 2, 3, 4, 0.0},
       {0, 60, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"62 reliable: lift ride", kToClient, kR, 62, {2, 1, 7, 300}, {0, 62, 2, 1, 7, 0, 0x2C, 0x01}},
      {"62 unreliable: lift moves", kToClient, kU, 62, {0, 1, 7, 300}, {0, 62, 0, 1, 7, 0, 0x2C, 0x01}},
      {"70 reliable: doll scare", kToClient, kR, 70, {2}, {0, 70, 2}},
      {"70 unreliable: doll position", kToClient, kU, 70, {1, 2, 3}, {0, 70, 1, 0, 2, 0, 3}},
      {"72 reliable: stalactite placed", kToClient, kR, 72, {0, 1, 2, 3}, {0, 72, 0, 1, 2, 0, 3, 0}},
      {"72 unreliable: stalactite falls", kToClient, kU, 72, {1, 2, 3}, {0, 72, 1, 2, 0, 3, 0}},
      {"96 reliable: spring echo", kToClient, kR, 96, {1, 2, 3}, {0, 96, 1, 0, 2, 0, 3, 0}},
      {"96 unreliable", kToClient, kU, 96, {1, 2, 3}, {0, 96, 1, 2, 3, 0}},
      // The player state: killer 16 bytes, survivor 20, survivor of character 1 23.
      {"106 killer", kToServer, kU, 106, {1, 2, 0.0, 0.0, 3, -90, 4, -1, 16},
       {0, 106, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0xA6, 0xFF, 4, 0xFF, 16}},
      {"106 survivor", kToServer, kU, 106, {1, 2, 0.0, 0.0, 3, 0, 4, 1, 50, 1, 12, 8},
       {0, 106, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 4, 1, 50, 1, 12, 0, 8}},
      {"106 survivor of character 1", kToServer, kU, 106, {1, 2, 0.0, 0.0, 3, 0, 4, 1, 50, 1, 12, 8, 9, -45},
       {0, 106, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 4, 1, 50, 1, 12, 0, 8, 9, 0xD3, 0xFF}},
      {"106 relayed with the sender's id", kToClient, kU, 106, {5, 1, 2, 0.0, 0.0, 3, -90, 4, -1, 16},
       {0, 106, 5, 0, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0xA6, 0xFF, 4, 0xFF, 16}},
  };
  // SCOPED_TRACE puts the name of the row into every failure message. A failing ASSERT in this
  // loop leaves the whole test, so rows after it are not run.
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that it starts empty for each row and can equal c.bytes only if
    // Encode wrote the complete message, flag and id included.
    Bytes out;
    ASSERT_TRUE(quelnet::Encode(c.direction, c.channel, c.id, c.values, out));
    EXPECT_EQ(out, c.bytes);
    quelnet::Message m;
    // Decoding starts from the hand-written bytes and not from out, so a mistake shared by the
    // encoder and the decoder cannot cancel itself out.
    ASSERT_EQ(quelnet::Decode(c.direction, c.channel, c.bytes.data(), c.bytes.size(), &m), DecodeError::None);
    EXPECT_EQ(m.id, c.id);
    const std::vector<Value>& expected = c.read_back.empty() ? c.values : c.read_back;
    // This has to be an ASSERT: the loop below indexes m.fields by the expected count and would
    // run past the end if fewer fields came back.
    ASSERT_EQ(m.fields.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_TRUE(SameValue(m.fields[i].value, expected[i])) << "field " << i;
  }
}

TEST(Codec, DecodedFieldsKnowTheirOffsets) {
  // By index: 0 flag, 1 id, 2 the bool, 3-4 the u16 9, 5-7 "ab" with its zero byte, 8 the count 2,
  // 9-10 the counted bytes. Offsets are measured from the flag byte, not from the first field.
  Bytes bytes{1, 131, 0, 9, 0, 'a', 'b', 0, 2, 5, 6};
  quelnet::Message m;
  ASSERT_EQ(quelnet::Decode(kToServer, kR, bytes.data(), bytes.size(), &m), DecodeError::None);
  ASSERT_EQ(m.fields.size(), 4u);
  EXPECT_EQ(m.fields[1].offset, 3);  // the sender id the server rewrites
  EXPECT_EQ(m.fields[1].value.i, 9);
  EXPECT_EQ(m.fields[2].value.s, "ab");
  // The offset of a counted field is that of its count byte, 8, not of the first data byte at 9.
  // The value itself leaves the count out.
  EXPECT_EQ(m.fields[3].offset, 8);
  EXPECT_EQ(m.fields[3].value.s, std::string("\x05\x06", 2));
}

TEST(Codec, RefusesMalformedMessages) {
  // A message to decode and the exact reason it must be refused with. Checking the reason, not
  // just the failure, shows which check caught the message.
  struct Case {
    const char* what;
    Direction direction;
    Channel channel;
    Bytes bytes;
    DecodeError error;
  };
  // One byte over the 256-byte limit. Its zeros begin with flag 0 and id 0, an id that does exist
  // towards the server, yet Size is expected: the length is judged before the contents.
  const Bytes too_long(257, 0);
  // Each row is meant to break one rule. In the UTF-8 rows, 0x28 cannot continue the sequence that
  // 0xC3 opens, and C0 80 is a two-byte spelling of zero, which needs only one byte. The count row
  // promises 5 bytes with 2 left. The 17-byte player state lies between the two valid sizes 16 and
  // 20, which count flag and id as well.
  const std::vector<Case> cases = {
      {"one byte", kToServer, kR, {0}, DecodeError::Size},
      {"longer than 256 bytes", kToServer, kR, too_long, DecodeError::Size},
      {"unknown id", kToServer, kR, {0, 200}, DecodeError::UnknownId},
      {"a server-to-client id sent to the server", kToServer, kR, {0, 26}, DecodeError::UnknownId},
      {"unreliable id on the reliable channel", kToServer, kR, {0, 109}, DecodeError::UnknownId},
      {"flag 1 where 0 is required", kToServer, kR, {1, 123}, DecodeError::Flag},
      {"flag 0 where the relay flag is required", kToServer, kR, {0, 126, 1, 0, 0}, DecodeError::Flag},
      {"flag byte 2", kToClient, kR, {2, 137}, DecodeError::Flag},
      {"truncated field", kToServer, kR, {0, 92, 1, 2}, DecodeError::Layout},
      {"a byte too many", kToServer, kR, {0, 119, 1, 0}, DecodeError::Layout},
      {"bool of 2", kToServer, kR, {0, 104, 2}, DecodeError::Layout},
      {"text without its zero byte", kToServer, kR, {1, 126, 1, 0, 'h', 'i'}, DecodeError::Layout},
      {"text that is not UTF-8", kToServer, kR, {1, 126, 1, 0, 0xC3, 0x28, 0}, DecodeError::Layout},
      {"overlong UTF-8", kToServer, kR, {1, 126, 1, 0, 0xC0, 0x80, 0}, DecodeError::Layout},
      {"count beyond the end", kToServer, kR, {1, 132, 0, 1, 0, 5, 1, 2}, DecodeError::Layout},
      {"case value with no case", kToServer, kR, {0, 136, 9}, DecodeError::Layout},
      {"case fields missing", kToServer, kR, {0, 136, 1, 1, 0}, DecodeError::Layout},
      {"player state of 17 bytes", kToServer, kU, Bytes{0, 106, 1, 0, 2, 0, 0, 0, 0, 0, 3, 0, 0, 4, 1, 50, 1},
       DecodeError::Layout},
      {"identity with the last field cut", kToServer, kR,
       Bytes{0, 0, 0x4D, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 3, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       DecodeError::Layout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    quelnet::Message m;
    // Only the error is compared. What a refused Decode leaves in m is not fixed by this test, so
    // callers should not read it.
    EXPECT_EQ(quelnet::Decode(c.direction, c.channel, c.bytes.data(), c.bytes.size(), &m), c.error);
  }
}

TEST(Codec, RefusesValuesThatDoNotFitTheLayout) {
  struct Case {
    const char* what;
    uint8_t id;
    std::vector<Value> values;
  };
  const std::string long_text(300, 'x');
  // The rows rely on id 1 taking a bool and a u16, and id 4 taking one text. The text with a zero
  // byte needs its explicit length 3, because a string built from the bare literal would stop
  // after the "a". Such a text must be refused since the zero would end it early on the wire.
  const std::vector<Case> cases = {
      {"too few values", 1, {true}},
      {"too many values", 1, {true, 1, 2}},
      {"text for a number", 1, {"yes", 1}},
      {"number for a text", 4, {3}},
      {"text with a zero byte", 4, {std::string("a\0b", 3)}},
      {"message over 256 bytes", 4, {long_text}},
      {"no such id", 250, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The single byte 9 is a marker: if Encode cleared the buffer or appended part of a message
    // before failing, the comparison below would show it.
    Bytes out{9};
    EXPECT_FALSE(quelnet::Encode(kToClient, kR, c.id, c.values, out));
    EXPECT_EQ(out, Bytes{9});  // untouched
  }
}

TEST(Codec, HalfPrecisionRoundsToNearestEven) {
  struct Case {
    float in;
    // The half-precision pattern: 1 sign bit, 5 exponent bits and 10 mantissa bits, so -2 is
    // 0xC000.
    uint16_t bits;
    float back;
  };
  // Near 1.0 neighbouring halves are 1/1024 apart. 1.00048828125 is 1 + 1/2048, midway between
  // mantissas 0 and 1, and goes to 0; 1.00146484375 is 1 + 3/2048, midway between 1 and 2, and
  // goes to 2. 65504 is the largest finite half, so 1e6 becomes infinity.
  const Case cases[] = {
      {0.0f, 0x0000, 0.0f},          {-2.0f, 0xC000, -2.0f},       {65504.0f, 0x7BFF, 65504.0f},
      {1e6f, 0x7C00, INFINITY},      {0.333333f, 0x3555, 0.333251953125f},
      {5.9604645e-8f, 0x0001, 5.9604645e-8f},       // smallest subnormal
      {1.00048828125f, 0x3C00, 1.0f},               // halfway: rounds to the even mantissa
      {1.00146484375f, 0x3C02, 1.001953125f},       // halfway: rounds up to even
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quelnet::FloatToHalf(c.in), c.bits) << c.in;
    // Starts from the listed bits, so this direction is checked even if FloatToHalf gave something
    // else. Exact comparison works because a float can hold every half value.
    EXPECT_EQ(quelnet::HalfToFloat(c.bits), c.back) << c.in;
  }
  // NaN compares unequal even to itself, so it cannot be a row of the table. Only that it stays a
  // NaN is required, not its bits.
  EXPECT_TRUE(std::isnan(quelnet::HalfToFloat(quelnet::FloatToHalf(NAN))));
}

}  // namespace
