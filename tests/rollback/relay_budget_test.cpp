// What the relay process on loopback sends addresses that do not acknowledge
// it. A client learns the check of 127.0.0.50:P and closes; the address is
// then a victim's, and datagrams from it (the relay cannot tell who sent
// them) replay the check, ask for a seat in an accomplice's room and ping,
// while the accomplice sends a thousand chat records: the victim gets a few
// kilobytes. And a client that acknowledged its seat and then reads without
// acknowledging is resent less and less and let go. A check replayed later
// than its windows proves nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "relay_clients.h"

namespace {

using Rollback::UdpRelayMsg;
using rollbacktest::Clock;
using rollbacktest::RawClient;
using rollbacktest::RelayProcess;

constexpr uint32_t kVictimHost = 0x7F000032;      // 127.0.0.50
constexpr uint32_t kAccompliceHost = 0x7F000033;  // 127.0.0.51

UdpRelayMsg Chat() {
  UdpRelayMsg chat(UdpRelayMsg::ChatMsg);
  chat.u.chat.dest = -1;
  strncpy(chat.u.chat.content, "all of this for someone who never asked", sizeof chat.u.chat.content - 1);
  return chat;
}

// Runs the clients for ms milliseconds: the accomplice acknowledges what it
// gets and pings, the other only reads (and pings when asked to).
void Pump(RawClient& accomplice, RawClient& other, int ms, bool otherPings) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  auto nextPing = Clock::now();
  while (Clock::now() < until) {
    accomplice.Receive();
    other.Receive();
    if (Clock::now() >= nextPing) {
      accomplice.Send(UdpRelayMsg(UdpRelayMsg::Ping));
      if (otherPings) other.Send(UdpRelayMsg(UdpRelayMsg::Ping));
      nextPing += std::chrono::milliseconds(500);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(RelayBudget, AReplayedCheckBringsItsAddressAFewKilobytes) {
  RelayProcess relay({});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  RawClient accomplice(kAccompliceHost, 0, relay.port());
  ASSERT_TRUE(accomplice.Join(77, 2)) << relay.process().Err();
  uint16_t port = 0;
  uint32_t check = 0;
  {
    RawClient before(kVictimHost, 0, relay.port());
    check = before.LearnCheck();
    port = before.port();
  }
  ASSERT_NE(check, 0u);
  RawClient victim(kVictimHost, port, relay.port());
  ASSERT_TRUE(victim.bound());
  victim.SetReceiveBuffer(4 << 20);
  victim.acknowledging = false;
  // Seven datagrams from the victim's address that the victim never sent.
  victim.Ack(check);
  for (int i = 0; i < 3; i++) victim.Send(victim.Request(77, 2));
  for (int i = 0; i < 3; i++) victim.Send(UdpRelayMsg(UdpRelayMsg::Ping));
  for (uint32_t id = 1; id <= 1000; id++) accomplice.Send(Chat(), id);
  Pump(accomplice, victim, 6000, false);
  std::printf("the victim received %zu datagrams, %zu bytes in 6 s\n", victim.datagrams, victim.received);
  EXPECT_LT(victim.received, 16384u);
  EXPECT_TRUE(relay.process().Running()) << relay.process().Err();
}

// Replayed two windows later, the check proves nothing: the address gets no
// seat, only the answers a stranger gets.
TEST(RelayBudget, ACheckReplayedAfterItsWindowsProvesNothing) {
  RelayProcess relay({"--check-window", "300"});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  uint16_t port = 0;
  uint32_t check = 0;
  {
    RawClient before(kVictimHost, 0, relay.port());
    check = before.LearnCheck();
    port = before.port();
  }
  ASSERT_NE(check, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  RawClient victim(kVictimHost, port, relay.port());
  ASSERT_TRUE(victim.bound());
  victim.acknowledging = false;
  victim.Ack(check);
  victim.Send(victim.Request(79, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  bool seated = false;
  for (const UdpRelayMsg& msg : victim.Receive()) seated = seated || msg.IsKind(UdpRelayMsg::ResponseInfo);
  EXPECT_FALSE(seated);
  EXPECT_EQ(relay.LogText().find("127.0.0.50"), std::string::npos) << relay.LogText();
}

TEST(RelayBudget, AClientThatReadsAndNeverAcknowledgesIsLetGo) {
  RelayProcess relay({"--idle-timeout", "3000"});
  ASSERT_GT(relay.port(), 0) << relay.process().Err();
  RawClient accomplice(kAccompliceHost, 0, relay.port());
  ASSERT_TRUE(accomplice.Join(78, 2)) << relay.process().Err();
  RawClient reader(kVictimHost, 0, relay.port());
  reader.SetReceiveBuffer(4 << 20);
  ASSERT_TRUE(reader.Join(78, 2)) << relay.process().Err();
  reader.acknowledging = false;
  const size_t before = reader.received;
  for (uint32_t id = 1; id <= 1000; id++) accomplice.Send(Chat(), id);
  Pump(accomplice, reader, 6000, true);
  const size_t got = reader.received - before;
  std::printf("the reader received %zu bytes in 6 s\n", got);
  EXPECT_LT(got, 1u << 20);
  EXPECT_NE(relay.LogText().find("dropped (it acknowledges nothing, 127.0.0.50:"),
            std::string::npos)
      << relay.LogText();
  EXPECT_TRUE(relay.process().Running()) << relay.process().Err();
}

}  // namespace
