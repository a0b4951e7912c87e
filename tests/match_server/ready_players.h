// Test helper: bare players brought into the server's match: each connects and
// enters the lobby, then each waits (20 s at most) until the server says it is
// ready. A failure names the step and carries the server's log.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace orvtest {

inline ::testing::AssertionResult JoinAndWaitReady(ServerProcess& server, std::initializer_list<RawPeer*> players) {
  for (RawPeer* p : players) {
    if (!p->Connect(server.port())) return ::testing::AssertionFailure() << "could not connect\n" << server.Log();
    if (p->JoinLobby("player") == 0) return ::testing::AssertionFailure() << "not in the lobby\n" << server.Log();
  }
  quelnet::Message m;
  for (RawPeer* p : players) {
    if (!p->WaitFor(quelnet::msg::kServerReady, &m, 20000))
      return ::testing::AssertionFailure() << "the server never said it was ready\n" << server.Log();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvtest
