// The framing reader over byte chunks as reads would hand them in: no
// descriptor is needed, only the socket's reader state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/net/kws_framing.h"
#include "runtime/net/qk_socket.h"
#include "support/capture_console.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Header(uint32_t magic, uint32_t second, int32_t size) {
  Bytes out(12);
  const uint32_t words[3] = {magic, second, uint32_t(size)};
  for (int w = 0; w < 3; ++w)
    for (int b = 0; b < 4; ++b) out[size_t(w * 4 + b)] = uint8_t(words[w] >> (8 * b));
  return out;
}

// A framed message whose payload is `length` bytes of `fill`.
Bytes KwsFramed(int32_t length, uint8_t fill) {
  Bytes out = Header(kKwsMagic, 12, length);
  out.insert(out.end(), size_t(length), fill);
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every message the reader delivers from the reads, in order.
std::vector<Bytes> Feed(qkSocket& socket, const std::vector<Bytes>& reads) {
  std::vector<Bytes> messages;
  for (const Bytes& read : reads) {
    const uint8_t* cursor = read.data();
    const uint8_t* end = read.data() + read.size();
    const uint8_t* start = nullptr;
    int32_t length = 0;
    int guard = 0;
    while (UnpackKWS(socket, &cursor, &end, &start, &length)) {
      messages.emplace_back(start, start + length);
      EXPECT_LT(++guard, 1000) << "the reader never stops";
      if (guard >= 1000) break;
    }
  }
  return messages;
}

struct FramingCase {
  const char* name;
  int32_t kind;
  bool raw;
  int32_t limit;
  std::vector<Bytes> reads;
  std::vector<Bytes> expected;
  int warnings;  // console lines starting with "WARNING"
};

TEST(KwsFraming, DeliversWhatEachReadCompletes) {
  const Bytes a = KwsFramed(3, 'a');
  const Bytes big = KwsFramed(200, 'x');
  const Bytes ten = KwsFramed(10, 't');
  const FramingCase cases[] = {
      {"empty payload", 0, false, 100, {KwsFramed(0, 0)}, {Bytes{}}, 0},
      {"split across two reads", 0, false, 100, {Bytes(a.begin(), a.begin() + 7), Bytes(a.begin() + 7, a.end())},
       {Bytes(3, 'a')}, 0},
      {"header split after one byte", 0, false, 100, {Bytes(a.begin(), a.begin() + 1), Bytes(a.begin() + 1, a.end())},
       {Bytes(3, 'a')}, 0},
      {"three in one read", 0, false, 100, {Cat({KwsFramed(1, '1'), KwsFramed(2, '2'), KwsFramed(3, '3')})},
       {Bytes(1, '1'), Bytes(2, '2'), Bytes(3, '3')}, 0},
      {"oversized complete message skipped", 0, false, 100, {Cat({big, ten})}, {Bytes(10, 't')}, 1},
      {"oversized rest discarded across reads", 0, false, 100,
       {Bytes(big.begin(), big.begin() + 62), Bytes(big.begin() + 62, big.end()), ten}, {Bytes(10, 't')}, 1},
      {"raw stream delivers each read whole", 0, true, 100, {Bytes{1, 2, 3, 4, 5}}, {Bytes{1, 2, 3, 4, 5}}, 0},
      {"malformed stream dropped", 0, false, 100, {Cat({Header(0x12345678, 12, 3), Bytes(3, 'z')}), a},
       {Bytes(3, 'a')}, 1},
      {"negative length is malformed", 0, false, 100, {Header(kKwsMagic, 12, -5), a}, {Bytes(3, 'a')}, 1},
      {"unframed datagram", 1, false, 100, {Bytes{9, 8, 7, 6, 5}}, {Bytes{9, 8, 7, 6, 5}}, 0},
      {"datagram announcing more than it holds", 1, false, 100, {Cat({Header(kKwsMagic, 12, 50), Bytes(4, 'q')})},
       {Cat({Header(kKwsMagic, 12, 50), Bytes(4, 'q')})}, 0},
      {"datagram with two messages gives the first", 1, false, 100, {Cat({KwsFramed(2, 'f'), KwsFramed(2, 's')})},
       {Bytes(2, 'f'), Bytes(2, 's')}, 0},
      {"length near the int limit", 0, false, 0x4000000, {Header(kKwsMagic, 12, 0x7FFFFFFF), a}, {}, 1},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    qkSocket socket(c.kind, c.limit);
    socket.m_raw = c.raw;
    CaptureConsole console;
    EXPECT_EQ(Feed(socket, c.reads), c.expected);
    int warnings = 0;
    for (const std::string& line : console.calls) warnings += line.rfind("WARNING", 0) == 0 ? 1 : 0;
    EXPECT_EQ(warnings, c.warnings) << console.text;
  }
}

// Per datagram only the first message goes on (the caller calls once); the
// reader itself can still walk the rest, which the table above shows.
TEST(KwsFraming, OversizedMessageNamesItsSize) {
  qkSocket socket(0, 100);
  socket.m_index = 7;
  CaptureConsole console;
  Feed(socket, {KwsFramed(200, 'x')});
  EXPECT_EQ(console.text,
            "WARNING: Discarding 200 byte message on socket 7 - use network_set_config() to increase message size "
            "limit\n");
}

TEST(KwsFraming, DebuggerPacketsAreDeliveredWholeAndNeverStall) {
  qkSocket socket(0, 100);
  Bytes packet = Cat({Header(kDebugPacketMagic, kDebugPacketWord, 16), Bytes{1, 2, 3, 4}});
  EXPECT_EQ(Feed(socket, {packet}), std::vector<Bytes>{packet});
  // A packet claiming a size below its own header still moves the reader on.
  const Bytes tiny = Header(kDebugPacketMagic, kDebugPacketWord, 0);
  EXPECT_EQ(Feed(socket, {Cat({tiny, KwsFramed(1, 'k')})}), (std::vector<Bytes>{tiny, Bytes(1, 'k')}));
}

TEST(KwsFraming, CarryHoldsOnlyWhatArrived) {
  // A peer announcing a message just under the limit and sending one byte at a
  // time: the carry grows with the bytes received, not with the announced size.
  qkSocket socket(0, 0x4000000);
  const Bytes head = Header(kKwsMagic, 12, 0x3FFFFFF);
  for (uint8_t b : head) EXPECT_TRUE(Feed(socket, {Bytes{b}}).empty());
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(Feed(socket, {Bytes{uint8_t(i)}}).empty());
  EXPECT_EQ(socket.m_carryHeld, 112);
  EXPECT_LE(socket.m_carryCapacity, 4096);
}

TEST(KwsFraming, ServerClientAwaitingAnswerTakesSixteenBytes) {
  qkSocket socket(0, 100);
  socket.m_owner = reinterpret_cast<qkServer*>(&socket);  // any owner: only its presence counts here
  socket.m_state = kClientAwaitingAnswer;
  Bytes answer(20, 'p');
  EXPECT_EQ(Feed(socket, {Bytes(answer.begin(), answer.begin() + 10), Bytes(answer.begin() + 10, answer.end())}),
            std::vector<Bytes>{Bytes(16, 'p')});
}

}  // namespace
