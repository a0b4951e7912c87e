// Transport frames: a stream cut anywhere still yields the same frames, and lengths
// that cannot be resynchronised stop the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/quelnet/protocol/frame.h"

namespace {

using quelnet::Bytes;
using quelnet::Frame;
using quelnet::FrameReader;
using quelnet::FrameType;

// A frame as a value that outlives the callback, with a defaulted comparison so that whole
// sequences can be checked with one EXPECT_EQ.
struct Seen {
  FrameType type;
  Bytes payload;
  bool operator==(const Seen&) const = default;
};

// Feeds the stream to one reader in pieces ending at the given offsets, which must ascend and stay
// within the stream. A cut at 0 or at the very end gives an empty piece. Feeding goes on whatever
// Feed returns, and last keeps the status of the final call only.
std::vector<Seen> FeedInPieces(const Bytes& stream, const std::vector<size_t>& cuts, FrameReader::Status* last) {
  FrameReader reader;
  std::vector<Seen> seen;
  size_t at = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(stream.size());
  for (size_t end : ends) {
    *last = reader.Feed(stream.data() + at, end - at, [&](const Frame& f) {
      // Frame holds just a pointer and a size, so the payload is copied before the callback
      // returns.
      seen.push_back({f.type, Bytes(f.payload, f.payload + f.size)});
      return true;
    });
    at = end;
  }
  return seen;
}

TEST(Frames, ReassembleWhereverTheStreamIsCut) {
  Bytes stream;
  const Bytes a{0, 137};
  // With its type byte this makes a body of 257, which needs both length bytes, so a cut between
  // them matters.
  const Bytes b(256, 7);
  quelnet::AppendFrame(stream, FrameType::Reliable, a.data(), a.size());
  quelnet::AppendPing(stream, FrameType::Ping, 0x0102030405060708ull);
  quelnet::AppendFrame(stream, FrameType::Unreliable, b.data(), b.size());
  // The ping number as it travels, lowest byte first.
  Bytes nonce{8, 7, 6, 5, 4, 3, 2, 1};
  const std::vector<Seen> expected = {
      {FrameType::Reliable, a}, {FrameType::Ping, nonce}, {FrameType::Unreliable, b}};

  // One cut at every position, then every byte on its own.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameReader::Status s;
    EXPECT_EQ(FeedInPieces(stream, {cut}, &s), expected) << "cut at " << cut;
    EXPECT_EQ(s, FrameReader::Status::Ok);
  }
  std::vector<size_t> every;
  for (size_t i = 1; i < stream.size(); ++i) every.push_back(i);
  FrameReader::Status s;
  EXPECT_EQ(FeedInPieces(stream, every, &s), expected);
}

TEST(Frames, LengthsThatCannotBeTrustedStopTheReader) {
  struct Case {
    const char* what;
    Bytes stream;
  };
  // The length comes low byte first: 01 04 is 0x0401. The last row has no byte after its length,
  // so the length alone must be enough to refuse it.
  const std::vector<Case> cases = {
      {"zero length", {0, 0, 1}},
      {"length over the limit", {0x01, 0x04, 1}},  // 1025
      {"largest length", {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the cut at the very end, the violation comes in the first piece and an empty piece
    // follows. Expecting Violation there too means that the reader must not recover.
    for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
      FrameReader::Status s;
      std::vector<Seen> seen = FeedInPieces(c.stream, {cut}, &s);
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(s, FrameReader::Status::Violation) << "cut at " << cut;
    }
  }
  // The largest allowed body passes.
  Bytes body(quelnet::kMaxFrameBody - 1, 1);
  Bytes stream;
  // The type byte counts towards the body, so one byte less of payload fills it exactly.
  quelnet::AppendFrame(stream, FrameType::Reliable, body.data(), body.size());
  FrameReader::Status s;
  EXPECT_EQ(FeedInPieces(stream, {}, &s).size(), 1u);
  EXPECT_EQ(s, FrameReader::Status::Ok);
}

TEST(Frames, ControlPayloadsAndDatagrams) {
  Bytes stream;
  quelnet::AppendWelcome(stream, {quelnet::kTransportVersion, 0xA1B2C3D4E5F60718ull, 9001});
  // The 3 is two length bytes plus the type byte, which sits at index 2.
  ASSERT_EQ(stream.size(), 3 + quelnet::kWelcomePayload);
  EXPECT_EQ(stream[2], uint8_t(FrameType::Welcome));
  quelnet::Welcome w;
  ASSERT_TRUE(quelnet::ParseWelcome(stream.data() + 3, stream.size() - 3, &w));
  EXPECT_EQ(w.version, quelnet::kTransportVersion);
  EXPECT_EQ(w.token, 0xA1B2C3D4E5F60718ull);
  EXPECT_EQ(w.datagram_port, 9001);
  // One byte short of a full welcome.
  EXPECT_FALSE(quelnet::ParseWelcome(stream.data() + 3, stream.size() - 4, &w));

  Bytes d;
  const Bytes msg{0, 109};
  quelnet::AppendDatagram(d, 42, quelnet::DatagramType::Message, msg.data(), msg.size());
  quelnet::Datagram parsed;
  ASSERT_TRUE(quelnet::ParseDatagram(d.data(), d.size(), &parsed));
  EXPECT_EQ(parsed.token, 42u);
  EXPECT_EQ(parsed.type, quelnet::DatagramType::Message);
  EXPECT_EQ(Bytes(parsed.payload, parsed.payload + parsed.size), msg);
  // Eight bytes hold the token but leave no room for the type.
  EXPECT_FALSE(quelnet::ParseDatagram(d.data(), 8, &parsed));
  Bytes huge(quelnet::kMaxDatagram + 1, 0);
  EXPECT_FALSE(quelnet::ParseDatagram(huge.data(), huge.size(), &parsed));
}

}  // namespace
