// The network extension, loaded as the runner loads it, against a loopback server
// end driven by the test: one table of scripted cases covering the connect outcomes,
// both channels, how the stream may be cut, oversize and malformed frames, closing,
// reset and polling with nothing waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"
#include "extensions/quelnet/protocol/frame.h"
#include "extensions/quelnet/protocol/message_table.h"
#include "support/quelnet_library.h"
#include "tests/extensions/loopback_server.h"

namespace {

using quelnet::Bytes;
using quelnet::FrameType;
using Clock = std::chrono::steady_clock;

// These numbers are what the extension's poll returns, compared without translation, so they must
// stay equal to its own.
enum Event { kNone = 0, kOpened = 1, kClosed = 2, kReliable = 3, kUnreliable = 4 };
// Offered in every welcome the tests send. The client must put it in its datagrams, and datagrams
// sent to it count only if they carry it; the scripts use kToken + 1 for a foreign session.
constexpr uint64_t kToken = 0x1122334455667788ull;

// The operations a script can use, carried out by QuelnetTest::Run. The other fields of a Step
// change meaning with the operation, as noted beside each one.
enum class Do {
  Connect,          // to the server's port; must start
  ConnectRefused,   // to a port where nothing listens; must start
  Accept,
  Welcome,          // number: datagram port to offer (0 none); value: transport version
  Write,            // raw bytes in one write
  HangUp,
  ClientSends,      // bytes; value: reliable; length: what the game passes (default the size)
  Expect,           // number: event; bytes: what the buffer holds (the rest must be zero)
  Idle,             // after a pause, a poll finds nothing and returns at once
  ServerGets,       // number: frame type; bytes: payload
  ServerGetsNothing,
  HelloAnswered,    // reads the client's datagram hello and answers it
  ServerGetsDatagram,
  SendDatagram,     // bytes: the whole datagram
  Reset,
  Option,           // name, value
  Stat,             // name, value: the counter's value
  Pause,            // the game does not poll for a while
};

// An aggregate filled by position, here and in the helpers below, so reordering the fields would
// silently change scripts whose types still convert.
struct Step {
  Do what;
  int number = 0;
  Bytes bytes = {};
  double value = 0;
  const char* name = "";
  // Any negative number means "use the size of bytes". Zero, positive and NaN lengths are handed
  // to the extension as they are, so that wrong lengths can be tried.
  double length = -1;
};

// Wraps a payload in a transport frame. A script passes a framed message to Write but the bare
// message to Expect, because the extension strips the frame before handing the message to the
// game.
Bytes Frame(FrameType type, const Bytes& payload) {
  Bytes out;
  quelnet::AppendFrame(out, type, payload.data(), payload.size());
  return out;
}
// Builds a bare message through the real codec, for layouts that would be tedious by hand. A
// mistake in the values is reported by the EXPECT, but the script is still built.
Bytes ToClient(quelnet::Channel ch, uint8_t id, std::initializer_list<quelnet::Value> values) {
  Bytes out;
  EXPECT_TRUE(quelnet::Encode(quelnet::Direction::ToClient, ch, id, values, out));
  return out;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// The four bytes of a close reason, used both as the payload of a Close frame and as the expected
// buffer contents of a kClosed event.
Bytes Reason(uint32_t r) {
  Bytes b(4);
  quelnet::PutU32(b.data(), r);
  return b;
}
// The reason sent is not always the one reported: the scripts show 5 and 9 coming through, and 1,
// 10 and 0xFFFFFFFF turning into 3.
Bytes CloseFrame(uint32_t r) { return Frame(FrameType::Close, Reason(r)); }
Bytes Datagram(uint64_t token, quelnet::DatagramType type, const Bytes& payload) {
  Bytes out;
  quelnet::AppendDatagram(out, token, type, payload.data(), payload.size());
  return out;
}

Step Connect() { return {Do::Connect}; }
Step Accept() { return {Do::Accept}; }
// datagram_port -1: the loopback server's own datagram port.
Step Welcome(int datagram_port = 0, double version = quelnet::kTransportVersion) {
  return {Do::Welcome, datagram_port, {}, version};
}
Step Write(Bytes b) { return {Do::Write, 0, std::move(b)}; }
Step Expect(Event e, Bytes b = {}) { return {Do::Expect, e, std::move(b)}; }
Step Idle() { return {Do::Idle}; }
// value carries the channel as a number because the extension's send takes it that way: 1 for
// reliable, 0 for unreliable.
Step ClientSends(Bytes b, bool reliable, double length = -1) {
  return {Do::ClientSends, 0, std::move(b), reliable ? 1.0 : 0.0, "", length};
}
Step ServerGets(FrameType t, Bytes b) { return {Do::ServerGets, int(t), std::move(b)}; }
Step Option(const char* name, double v) { return {Do::Option, 0, {}, v, name}; }
Step Stat(const char* name, double v) { return {Do::Stat, 0, {}, v, name}; }

// The shortest way to an open connection. Its welcome offers datagram port 0, so in scripts built
// on it unreliable messages travel over the stream as well.
const std::vector<Step> kOpen = {Connect(), Accept(), Welcome(), Expect(kOpened)};
// Copies the opening steps and appends the rest. A case that must set an option or offer a
// datagram port before the connection opens has to spell out its own opening.
std::vector<Step> Opened(std::initializer_list<Step> more) {
  std::vector<Step> steps = kOpen;
  steps.insert(steps.end(), more);
  return steps;
}

struct Case {
  const char* what;
  std::vector<Step> steps;
};

// These constants are complete messages, flag and id first, and the scripts compare them byte for
// byte.
const Bytes kRequest{0, quelnet::msg::kIdentityRequest};
const Bytes kClock{0, quelnet::msg::kMatchClock, 0x10, 0x0E};
const Bytes kOwnPing{0, quelnet::msg::kOwnPing, 25, 0};
const Bytes kEnterLobby{0, quelnet::msg::kReturnToLobby};
const Bytes kKeepAlive{0, quelnet::msg::kKeepAlive};

std::vector<Case> Cases() {
  // Joined into one buffer so that a single write delivers all three. The poll must still hand
  // them out one by one, keeping the order across both channels.
  const Bytes three = Concat({Frame(FrameType::Reliable, kRequest), Frame(FrameType::Reliable, kClock),
                              Frame(FrameType::Unreliable, kOwnPing)});
  // Seven bytes: two of length, one of type and four of message. The script cuts it after byte 1,
  // inside the length, and after byte 4, one byte into the message.
  const Bytes split = Frame(FrameType::Reliable, kClock);
  const Bytes roster = ToClient(quelnet::Channel::Reliable, quelnet::msg::kLobbyMember, {3, true, "someone", 2, -1});
  // Longer than the 256 bytes a message may have but within what a frame may carry, so only this
  // frame is dropped and the connection goes on.
  const Bytes oversize(300, 0);
  const Bytes unknown_id{0, 250};
  // An admission needs a bool and a two-byte number, and this one stops after the bool. Together
  // with unknown_id and a reliable-only message sent as unreliable it makes the malformed count of
  // 3.
  const Bytes truncated{0, quelnet::msg::kAdmission, 1};
  // Options come before Connect in each script that sets them. Where a send must be dropped, the
  // script follows it with a valid one and expects that as the first frame the server reads. In
  // the impossible-lengths case the first three sends vanish, while 3 bytes of the 4-byte kClock
  // do go out, which shows that a send is not checked against the message layout.
  return {
      {"connect, welcome, opened", {Connect(), Accept(), Welcome(), Expect(kOpened), Idle()}},
      {"connect refused", {{Do::ConnectRefused}, Expect(kClosed, Reason(2)), Idle()}},
      {"no welcome within the connect time-out",
       {Option("connect_timeout_ms", 200), Connect(), Accept(), Idle(), Expect(kClosed, Reason(2)), Idle()}},
      {"server speaks another transport version",
       {Connect(), Accept(), Welcome(0, 99), Expect(kClosed, Reason(8)), Idle()}},
      {"messages on both channels over the stream",
       Opened({ClientSends(kEnterLobby, true), ServerGets(FrameType::Reliable, kEnterLobby),
               ClientSends(kKeepAlive, false), ServerGets(FrameType::Unreliable, kKeepAlive),
               Write(Frame(FrameType::Reliable, roster)), Expect(kReliable, roster),
               Write(Frame(FrameType::Unreliable, kOwnPing)), Expect(kUnreliable, kOwnPing)})},
      {"unreliable messages as datagrams once the hello is answered",
       {Connect(), Accept(), Welcome(-1), Expect(kOpened), {Do::HelloAnswered}, Idle(),
        Stat("datagrams_ready", 1), ClientSends(kKeepAlive, false),
        {Do::ServerGetsDatagram, 0, Datagram(kToken, quelnet::DatagramType::Message, kKeepAlive)},
        {Do::SendDatagram, 0, Datagram(kToken, quelnet::DatagramType::Message, kOwnPing)},
        Expect(kUnreliable, kOwnPing),
        // A datagram with another session's token is not ours.
        {Do::SendDatagram, 0, Datagram(kToken + 1, quelnet::DatagramType::Message, kOwnPing)}, Idle(),
        // Reliable messages still take the stream.
        ClientSends(kEnterLobby, true), ServerGets(FrameType::Reliable, kEnterLobby)}},
      {"three messages in one read come out one per poll, in order",
       Opened({Write(three), Expect(kReliable, kRequest), Expect(kReliable, kClock), Expect(kUnreliable, kOwnPing),
               Idle()})},
      {"a message split across reads comes out whole",
       Opened({Write(Bytes(split.begin(), split.begin() + 1)), Idle(),
               Write(Bytes(split.begin() + 1, split.begin() + 4)), Idle(),
               Write(Bytes(split.begin() + 4, split.end())), Expect(kReliable, kClock), Idle()})},
      {"a frame longer than a message is dropped, the next one arrives",
       Opened({Write(Concat({Frame(FrameType::Reliable, oversize), Frame(FrameType::Reliable, kClock)})),
               Expect(kReliable, kClock), Idle(), Stat("oversize", 1)})},
      {"malformed messages are dropped and counted",
       Opened({Write(Concat({Frame(FrameType::Reliable, unknown_id), Frame(FrameType::Reliable, truncated),
                             Frame(FrameType::Unreliable, kRequest), Frame(FrameType::Reliable, kClock)})),
               Expect(kReliable, kClock), Idle(), Stat("malformed", 3)})},
      {"close with a reason after the messages sent before it",
       Opened({Write(Concat({Frame(FrameType::Reliable, kClock), CloseFrame(5)})), Expect(kReliable, kClock),
               Expect(kClosed, Reason(5)), Idle(), ClientSends(kEnterLobby, true), Idle()})},
      {"a close reason the game keeps for itself reads as a lost connection",
       Opened({Write(CloseFrame(1)), Expect(kClosed, Reason(3))})},
      {"the last close reason the game has a message for comes through",
       Opened({Write(CloseFrame(9)), Expect(kClosed, Reason(9))})},
      {"a close reason the game has no message for reads as a lost connection",
       Opened({Write(CloseFrame(10)), Expect(kClosed, Reason(3))})},
      {"the largest close reason reads as a lost connection",
       Opened({Write(CloseFrame(0xFFFFFFFFu)), Expect(kClosed, Reason(3))})},
      {"server hangs up", Opened({{Do::HangUp}, Expect(kClosed, Reason(3)), Idle()})},
      {"a zero-length frame ends the connection", Opened({Write({0, 0, 1}), Expect(kClosed, Reason(3))})},
      {"an unknown frame type ends the connection", Opened({Write(Frame(FrameType(0x7F), {})), Expect(kClosed, Reason(3))})},
      {"a silent server times out",
       {Option("silence_timeout_ms", 200), Connect(), Accept(), Welcome(), Expect(kOpened), Idle(),
        Expect(kClosed, Reason(4))}},
      {"pings are answered",
       Opened({Write(Frame(FrameType::Ping, {1, 2, 3, 4, 5, 6, 7, 8})), Idle(),
               {Do::ServerGets, int(FrameType::Pong), {1, 2, 3, 4, 5, 6, 7, 8}}})},
      {"reset drops what was queued and a new connect starts afresh",
       Opened({Write(three), Expect(kReliable, kRequest), {Do::Reset}, Idle(), Connect(), Accept(), Welcome(),
               Expect(kOpened), Idle()})},
      {"reset when never connected, twice", {{Do::Reset}, {Do::Reset}, Idle()}},
      {"sends before the connection opens go nowhere",
       {Connect(), ClientSends(kKeepAlive, false), Accept(), ClientSends(kKeepAlive, true), Welcome(),
        Expect(kOpened), ClientSends(kEnterLobby, true), ServerGets(FrameType::Reliable, kEnterLobby)}},
      {"sends of impossible lengths are dropped",
       Opened({ClientSends(kEnterLobby, true, 1), ClientSends(kEnterLobby, true, 257),
               ClientSends(kEnterLobby, true, NAN), ClientSends(kClock, true, 3),
               ServerGets(FrameType::Reliable, {0, quelnet::msg::kMatchClock, 0x10})})},
      {"events wait while the game stops polling",
       Opened({Write(three), Expect(kReliable, kRequest), {Do::Pause}, Expect(kReliable, kClock),
               Expect(kUnreliable, kOwnPing), Idle()})},
  };
}

// Runs scripts against one loaded copy of the extension. That copy keeps its connection and
// options from one test to the next, so each test must begin and end with the defaults and no
// connection.
class QuelnetTest : public ::testing::Test {
 protected:
  orvtest::QuelnetLibrary& lib = orvtest::QuelnetLibrary::Get();
  // Poll writes its event data here. The size matches the largest message, and Expect compares all
  // 256 bytes.
  uint8_t buffer[256];

  void SetUp() override { Defaults(); }
  void TearDown() override {
    // Ends whatever connection the test left behind before the options go back.
    lib.reset();
    Defaults();
  }
  // Every option that a test changes must be restored here, or a 200 ms time-out from one script
  // would break the next.
  void Defaults() {
    lib.set_option("connect_timeout_ms", 10000);
    lib.set_option("silence_timeout_ms", 15000);
    lib.set_option("datagrams", 1);
  }

  // The extension takes the buffer as a const char* yet writes through it, which is why the buffer
  // itself must not be const.
  int PollOnce() { return int(lib.poll(reinterpret_cast<const char*>(buffer))); }

  // Polls until an event comes (or 3 s pass).
  int PollUntilEvent() {
    // Three seconds is well above the 200 ms time-outs that scripts set and below the defaults of
    // 10 and 15 seconds. A case waiting for a time-out must therefore shorten it first, or this
    // returns kNone.
    auto until = Clock::now() + std::chrono::seconds(3);
    for (;;) {
      int e = PollOnce();
      if (e != kNone || Clock::now() > until) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Plays the client and the server end in turn on one thread, so the order of the steps is the
  // order of events. Each server step waits for a bounded time, so a missing message fails the
  // step instead of hanging the run.
  void Run(const Case& c) {
    // A new server for each case gives fresh sockets, and nothing unread from an earlier case can
    // reach this one. It closes when Run returns, before the caller resets the extension.
    orvtest::LoopbackServer server;
    std::vector<uint8_t> sent;
    int index = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      switch (s.what) {
        case Do::Connect:
          // A result of 1 means only that the attempt has started. Whether it succeeded comes
          // later as kOpened or kClosed from a poll, which is why connecting to the refusing port
          // also expects 1.
          ASSERT_EQ(lib.connect("127.0.0.1", server.port()), 1.0);
          break;
        case Do::ConnectRefused:
          ASSERT_EQ(lib.connect("127.0.0.1", server.refusing_port()), 1.0);
          break;
        case Do::Accept:
          ASSERT_TRUE(server.Accept(3000));
          break;
        case Do::Welcome: {
          Bytes w;
          // A negative number stands for the server's own datagram port, which is not known until
          // the server has bound its socket and so cannot be written in the script.
          quelnet::AppendWelcome(w, {uint32_t(s.value), kToken, uint16_t(s.number < 0 ? server.udp_port() : s.number)});
          server.Write(w);
          break;
        }
        case Do::Write:
          server.Write(s.bytes);
          break;
        case Do::HangUp:
          server.HangUp();
          break;
        case Do::ClientSends:
          // NaN fails every comparison, so s.length >= 0 alone would replace it with the real
          // size; the isnan test lets it reach the extension.
          lib.send(reinterpret_cast<const char*>(s.bytes.data()), s.length >= 0 || std::isnan(s.length) ? s.length : double(s.bytes.size()), s.value);
          break;
        case Do::Expect: {
          int e = PollUntilEvent();
          ASSERT_EQ(e, s.number);
          Bytes expected = s.bytes;
          // Pads the expected data to the full buffer: for the 4-byte kClock the other 252 bytes
          // must be zero, and for kOpened all 256. Data left over from an earlier, longer event
          // would fail here.
          expected.resize(256, 0);
          EXPECT_EQ(Bytes(buffer, buffer + 256), expected);
          break;
        }
        case Do::Idle: {
          // Gives bytes already sent time to arrive, so that finding nothing means something. It
          // stays well under the 200 ms time-outs, which must not expire during this step.
          std::this_thread::sleep_for(std::chrono::milliseconds(40));
          auto t0 = Clock::now();
          EXPECT_EQ(PollOnce(), kNone);
          // A poll that waited for data would wait for good (or the 15 s of
          // silence); one that does not takes microseconds.
          EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
          break;
        }
        case Do::ServerGets: {
          FrameType type;
          Bytes payload;
          // ReadFrame skips pongs unless asked for them, so answers to pings cannot upset a script
          // that waits for another frame.
          ASSERT_TRUE(server.ReadFrame(&type, &payload, 3000, FrameType(s.number) == FrameType::Pong));
          EXPECT_EQ(int(type), s.number);
          EXPECT_EQ(payload, s.bytes);
          break;
        }
        case Do::ServerGetsNothing: {
          FrameType type;
          Bytes payload;
          EXPECT_FALSE(server.ReadFrame(&type, &payload, 100));
          break;
        }
        case Do::HelloAnswered: {
          Bytes d;
          ASSERT_TRUE(server.ReadDatagram(&d, 3000));
          // The hello has no payload; its token must be the one from the welcome, which ties the
          // datagram to this stream connection.
          EXPECT_EQ(d, Datagram(kToken, quelnet::DatagramType::Hello, {}));
          // The answer goes to the sender of the last datagram read, so the read above has to come
          // first.
          server.SendDatagram(Datagram(kToken, quelnet::DatagramType::HelloAck, {}));
          break;
        }
        case Do::ServerGetsDatagram: {
          Bytes d;
          do {
            // The client may have sent more than one hello before the answer reached it, so those
            // are skipped. The type follows the 8-byte token at index 8, and the size test keeps
            // that index within the datagram.
            ASSERT_TRUE(server.ReadDatagram(&d, 3000));
          } while (d.size() > 8 && d[8] == uint8_t(quelnet::DatagramType::Hello));
          EXPECT_EQ(d, s.bytes);
          break;
        }
        case Do::SendDatagram:
          // Needs an earlier step that read a datagram, since that is how the server learns the
          // client's address.
          server.SendDatagram(s.bytes);
          break;
        case Do::Reset:
          lib.reset();
          break;
        case Do::Option:
          ASSERT_EQ(lib.set_option(s.name, s.value), 1.0);
          break;
        case Do::Stat:
          EXPECT_EQ(lib.get_stat(s.name), s.value) << s.name;
          break;
        case Do::Pause:
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          break;
      }
      if (HasFatalFailure()) return;
    }
  }
};

TEST_F(QuelnetTest, ScriptedCases) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Run(c);
    // TearDown runs only once, after the last case, so the loop has to restore the extension
    // between cases itself.
    lib.reset();
    Defaults();
  }
}

// A server that sends without end cannot hold a round of polls (the game's
// frame): a round ends after 1024 events, and the next round takes on, until
// every message has come.
TEST_F(QuelnetTest, ARoundOfPollsTakesABoundedNumberOfEvents) {
  orvtest::LoopbackServer server;
  ASSERT_EQ(lib.connect("127.0.0.1", server.port()), 1.0);
  ASSERT_TRUE(server.Accept(3000));
  Bytes welcome;
  quelnet::AppendWelcome(welcome, {uint32_t(quelnet::kTransportVersion), kToken, 0});
  server.Write(welcome);
  ASSERT_EQ(PollUntilEvent(), kOpened);
  // A megabyte of clock messages, more than one read takes.
  const Bytes one = Frame(FrameType::Reliable, kClock);
  // A framed kClock is 7 bytes, so this is 1048576 / 7 = 149796 messages. At 1024 a round, they
  // need at least 147 rounds.
  const int count = int((1 << 20) / one.size());
  Bytes all;
  for (int i = 0; i < count; ++i) all.insert(all.end(), one.begin(), one.end());
  // The write blocks once the socket buffers are full, and only the polls below empty them. Done
  // on this thread, it would never return.
  std::thread writer([&] { server.Write(all); });
  int got = 0, rounds = 0, longest = 0;
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (got < count && Clock::now() < until) {
    int round = 0;
    // A round is a run of polls up to the first kNone. That result may mean the limit was reached
    // rather than that nothing is waiting, so the outer loop counts messages instead of stopping
    // at it.
    for (int e = PollOnce(); e != kNone; e = PollOnce()) {
      ASSERT_EQ(e, kReliable);
      ++round;
    }
    got += round;
    longest = std::max(longest, round);
    // Rounds that found nothing are left out, so the check below counts only rounds that delivered
    // messages.
    if (round > 0) ++rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The thread uses server and all by reference, so it must finish before either goes away.
  writer.join();
  EXPECT_EQ(got, count);
  EXPECT_GT(rounds, 1);
  // Equality checks two things: no round went over the limit, and at least one reached it, so the
  // limit really was what ended that round.
  EXPECT_EQ(longest, 1024);
}

TEST_F(QuelnetTest, RefusesToStartWithoutAUsableAddress) {
  struct Bad {
    const char* host;
    double port;
  };
  // The port arrives as a double, so NaN and infinity are possible inputs and must be refused
  // along with whole numbers outside 1 to 65535. 65536 would become 0 if it were simply cut to 16
  // bits.
  const Bad cases[] = {{nullptr, 8606}, {"", 8606}, {"127.0.0.1", 0}, {"127.0.0.1", 65536},
                       {"127.0.0.1", -1}, {"127.0.0.1", NAN}, {"127.0.0.1", INFINITY}};
  for (const Bad& b : cases) {
    EXPECT_EQ(lib.connect(b.host, b.port), 0.0) << (b.host ? b.host : "null") << ":" << b.port;
    // A refused start must not leave a kClosed event behind, as no attempt was ever made.
    EXPECT_EQ(PollOnce(), kNone);
  }
  // A name that cannot be resolved starts an attempt that fails as "could not connect"
  // (at once, or at the time-out where name look-ups hang).
  lib.set_option("connect_timeout_ms", 1000);
  // The time-out set above is shorter than the 3 seconds PollUntilEvent waits, so kClosed arrives
  // in time even when the look-up hangs.
  ASSERT_EQ(lib.connect("no-such-host.invalid", 8606), 1.0);
  EXPECT_EQ(PollUntilEvent(), kClosed);
  // The first four bytes of the buffer hold the reason, the same 2 that a refused connection
  // gives.
  EXPECT_EQ(quelnet::GetU32(buffer), 2u);
}

// The runner's print entry is a plain function pointer and cannot carry a capture, so the
// collected text has to live outside the test.
std::string g_console;
void ConsolePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a longer line to fit and still ends it with a zero, so the append below is well
  // defined.
  char line[600];
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_console += line;
}

TEST_F(QuelnetTest, LogsThroughTheRunnerConsole) {
  std::string& captured = g_console;
  captured.clear();
  // Value-initialised, so every entry other than the one set next is null.
  QkRunnerInterface table{};
  table.Console_Print = &ConsolePrint;
  lib.initialise(&table, sizeof table);
  orvtest::LoopbackServer server;
  ASSERT_EQ(lib.connect("127.0.0.1", server.refusing_port()), 1.0);
  // The closing line is looked for below, so the attempt must be polled to its end while the
  // printer is still in place.
  EXPECT_EQ(PollUntilEvent(), kClosed);
  const QkRunnerInterface none{};
  // The extension is shared with other tests and would otherwise keep printing into g_console
  // after this one.
  lib.initialise(&none, sizeof none);  // no printer: quiet again
  EXPECT_NE(captured.find("quelnet: connecting to 127.0.0.1:"), std::string::npos) << captured;
  EXPECT_NE(captured.find("closed (2)"), std::string::npos) << captured;
}

}  // namespace
