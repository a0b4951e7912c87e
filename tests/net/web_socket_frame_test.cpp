// The WebSocket frame reader and writer over byte chunks as reads would hand
// them in: no descriptor is needed, only the socket's reader state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/net/qk_socket.h"
#include "runtime/net/web_socket_frame.h"
#include "support/capture_console.h"
#include "ws_frames.h"

namespace {

using wstest::Frame;

// One delivered message as the tests compare it: the joined payload and whether it arrived as
// text. Fragments never show up separately here.
struct Message {
  std::string bytes;
  bool text;
  bool operator==(const Message& o) const { return bytes == o.bytes && text == o.text; }
};

// GoogleTest finds this by argument lookup and uses it when a comparison fails. Printing the size
// instead of the payload keeps a 70000-byte mismatch readable.
void PrintTo(const Message& m, std::ostream* os) { *os << (m.text ? "text " : "binary ") << m.bytes.size() << " bytes"; }

// Plays the receive loop: each string stands for one read, and the decoder is called until it
// returns false, since one read can hold several messages or none. Partial frames and fragments
// survive between reads inside the socket, so a split message needs the same socket for all its
// parts.
std::vector<Message> Feed(qkSocket& socket, const std::vector<std::string>& reads) {
  std::vector<Message> messages;
  for (const std::string& read : reads) {
    std::string copy = read;  // unmasked in place, as a receive buffer would be
    uint8_t* cursor = reinterpret_cast<uint8_t*>(copy.data());
    uint8_t* end = cursor + copy.size();
    const uint8_t* message = nullptr;
    int32_t length = 0;
    bool text = false;
    int guard = 0;
    while (Socket_DecodeWebSocketFrame(socket, &cursor, &end, &message, &length, &text)) {
      // Copied out at once, because the pointer need not outlive the next decode call or this
      // read's buffer.
      messages.push_back({std::string(reinterpret_cast<const char*>(message), size_t(length)), text});
      // The count restarts with each read, and the break leaves just the inner loop, so later
      // reads are still fed after a runaway one.
      if (++guard > 1000) {
        ADD_FAILURE() << "the reader never stops";
        break;
      }
    }
  }
  return messages;
}

// The cuts are absolute offsets in ascending order, and n cuts give n + 1 parts. Cutting the
// 11-byte masked "split" frame (2 header, 4 key, 5 payload) at 4 gives parts of 4 and 7 bytes,
// which breaks the key in its middle.
std::vector<std::string> Split(const std::string& bytes, std::initializer_list<size_t> at) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t cut : at) {
    parts.push_back(bytes.substr(from, cut - from));
    from = cut;
  }
  parts.push_back(bytes.substr(from));
  return parts;
}

struct FrameCase {
  const char* name;
  int32_t limit;
  std::vector<std::string> reads;
  std::vector<Message> expected;
  const char* printed;  // expected somewhere in the console, or ""
};

TEST(WebSocketFrames, DeliversWholeMessages) {
  // The sizes sit on the length encodings: 125 is the largest that fits the 7-bit field, 126 the
  // first to need 16 bits, and 70000 is past 65535 and needs 64.
  const std::string a125(125, 'a'), b126(126, 'b'), c70000(70000, 'c'), big(300, 'x');
  const std::string split = Frame(2, true, "split");
  const std::string hello = Frame(1, true, "hello");
  const std::string oversized = Frame(2, true, big);
  // Where "hello" follows a dropped message, its arrival proves the reader found the next frame
  // boundary. The oversized frame cut at 50 has an 8-byte header, so 42 payload bytes come in the
  // first read and 258 must be discarded from the second. In the limit-10 case every fragment fits
  // alone, but 6 + 6 = 12 does not. The close payload 03 e8 is 3 * 256 + 232 = 1000.
  const FrameCase cases[] = {
      {"unmasked text", 1000, {Frame(1, true, "hi", 0)}, {{"hi", true}}, ""},
      {"masked 125 bytes", 0x400000, {Frame(2, true, a125)}, {{a125, false}}, ""},
      {"16-bit length", 0x400000, {Frame(2, true, b126)}, {{b126, false}}, ""},
      {"64-bit length", 0x400000, {Frame(2, true, c70000)}, {{c70000, false}}, ""},
      {"text in three fragments", 1000,
       {Frame(1, false, "one ") + Frame(0, false, "two ") + Frame(0, true, "three")}, {{"one two three", true}}, ""},
      {"fragments over three reads", 1000,
       {Frame(2, false, "ab"), Frame(0, false, "cd"), Frame(0, true, "ef")}, {{"abcdef", false}}, ""},
      {"last byte in a later read", 1000, Split(split, {split.size() - 1}), {{"split", false}}, ""},
      {"header split after one byte", 1000, Split(split, {1}), {{"split", false}}, ""},
      {"key split", 1000, Split(split, {4}), {{"split", false}}, ""},
      {"16-bit length split", 1000, Split(Frame(2, true, b126), {3}), {{b126, false}}, ""},
      {"ping then a message", 1000, {Frame(9, true, "p") + hello}, {{"hello", true}}, ""},
      {"pong skipped", 1000, {Frame(10, true, "") + hello}, {{"hello", true}}, ""},
      {"two in one read", 1000, {hello + split}, {{"hello", true}, {"split", false}}, ""},
      {"oversized whole frame skipped", 100, {oversized + hello}, {{"hello", true}}, "Discarding 300 byte message"},
      {"oversized rest discarded across reads", 100, {oversized.substr(0, 50), oversized.substr(50) + hello},
       {{"hello", true}}, "Discarding 300 byte message"},
      {"fragments adding up past the limit dropped", 10,
       {Frame(2, false, "123456") + Frame(0, false, "789012") + Frame(0, true, "3") + hello}, {{"hello", true}},
       "Discarding"},
      {"close with a code stops the read", 1000, {Frame(8, true, std::string("\x03\xe8", 2)) + hello}, {},
       "Connection closed, error code 1000."},
      {"close without a code", 1000, {Frame(8, true, "")}, {}, "Connection closed, no error."},
      {"unknown opcode stops the read", 1000, {Frame(3, true, "x") + hello}, {}, "Unknown WebSocket opcode 3"},
      {"announced 2^63 bytes", 1000, {Frame(2, true, "abc", 0x01020304, 1ull << 63)}, {}, "Discarding"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureConsole console;
    // A new socket per case, since leftover carry or discard state would leak into the next one.
    qkSocket socket(0, c.limit);
    EXPECT_EQ(Feed(socket, c.reads), c.expected);
    // Cases that name no phrase skip the search, so unexpected console output does not fail them.
    if (*c.printed != '\0') { EXPECT_NE(console.text.find(c.printed), std::string::npos) << console.text; }
  }
}

TEST(WebSocketFrames, DiscardCountSurvivesAHugeAnnouncedLength) {
  CaptureConsole console;
  qkSocket socket(0, 1000);
  // The peer announces far more than it sends; what follows belongs to that frame.
  EXPECT_TRUE(Feed(socket, {Frame(2, true, "", 0, 1ull << 40), Frame(1, true, "later", 0)}).empty());
  // 2^40 cut to 32 bits would be 0, so a large remainder shows the count is kept in 64 bits. Half
  // the announced length is a loose bound that leaves room for the few bytes already swallowed
  // from the second read.
  EXPECT_GT(socket.m_wsDiscard, int64_t(1) << 39);
  EXPECT_EQ(socket.m_wsCarryHeld, 0);
}

// The sizes are 2 header bytes, plus 2 or 8 for an extended length, plus 4 for a mask key, plus
// the payload: 126 masked is 2 + 2 + 4 + 126 = 134, and 65536 unmasked is 2 + 8 + 65536 = 65546.
TEST(WebSocketFrames, EncoderSizesAndRoundTrip) {
  struct SizeCase {
    int32_t count;
    bool masked;
    int32_t size;
  };
  const SizeCase sizes[] = {{0, false, 2}, {125, false, 127}, {126, true, 134}, {65535, false, 65539},
                            {65536, false, 65546}, {70000, true, 70014}};
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.count);
    const std::string payload(size_t(c.count), 'p');
    int32_t size = 0;
    // With no destination the encoder returns false but still reports the size, which is then used
    // to allocate the buffer for the real call.
    EXPECT_FALSE(WebSocket_EncodeFrame(nullptr, &size, reinterpret_cast<const uint8_t*>(payload.data()), c.count,
                                       c.masked, false));
    EXPECT_EQ(size, c.size);
    std::string frame(size_t(size), '\0');
    ASSERT_TRUE(WebSocket_EncodeFrame(reinterpret_cast<uint8_t*>(frame.data()), &size,
                                      reinterpret_cast<const uint8_t*>(payload.data()), c.count, c.masked, c.count == 0));
    // 0x80 marks a final frame and the low bits are the opcode, 1 for text and 2 for binary. The
    // empty payload is the one sent as text, so both opcodes are covered.
    EXPECT_EQ(uint8_t(frame[0]), c.count == 0 ? 0x81 : 0x82);
    EXPECT_EQ((uint8_t(frame[1]) & 0x80) != 0, c.masked);
    qkSocket reader(0, 0x400000);
    EXPECT_EQ(Feed(reader, {frame}), (std::vector<Message>{{payload, c.count == 0}}));
  }
}

}  // namespace
