// The run loop with a debugger on the link: a game started to wait for its
// debugger starts no room and ticks nothing until the debugger lets it go; a
// restart the debugger asked for is finished by the run loop; the frames the
// debugger profiles reach it.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../debug/debugger_client.h"
#include "run_fixture.h"
#include "runtime/debug/debugger_start.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/debug/profiler.h"
#include "support/capture_console.h"

using runtest::RunTrace;
using runtest::TheTrace;

namespace {

// Frames until done() holds, at most for ten seconds.
bool FramesUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Run_Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class RunWithDebugger : public RunTrace {
 protected:
  // Loads the game and enters the main loop as the runner does, with a
  // debugger connected; when waiting, none of the game's rooms has started.
  void StartWithDebugger(const orvbuild::GameFileBuilder& b, bool wait = true) {
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
    g_DebugWaitForDebugger = wait;
    ASSERT_TRUE(m_game.Load(b.build()));
    g_GameRunning = false;
    Run_Start();
    m_game.started = true;
    client = std::make_unique<DebuggerClient>(port);
    ASSERT_TRUE(client->Login());
    ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  }
  void TearDown() override {
    client.reset();
    DebugLink_Stop();
    g_DebugWaitForDebugger = false;
    g_Profiler.SetEnabled(false);
    RunTrace::TearDown();
  }
  int port = 0;
  std::unique_ptr<DebuggerClient> client;
  CaptureConsole console;
};

// How the debugger lets a waiting game go: it resumes it, or it leaves.
class DebuggerLetsGo : public RunWithDebugger, public ::testing::WithParamInterface<bool> {};

TEST_P(DebuggerLetsGo, TheFirstRoomWaitsUntilTheDebuggerLetsTheGameGo) {
  StartWithDebugger(runtest::DefaultGame());
  EXPECT_NE(console.text.find("...Waiting for debugger to connect...\n"), std::string::npos);
  EXPECT_EQ(console.text.find("About to startroom"), std::string::npos);
  EXPECT_TRUE(g_RunTiming.waitingForDebugger);
  EXPECT_TRUE(Debug_IsPaused());
  for (int i = 0; i < 5; ++i) Run_Frame();
  EXPECT_EQ(g_RunRoom, nullptr);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
  EXPECT_TRUE(Take().empty());

  if (GetParam()) {
    client->Command(kDebugCmdResume);
  } else {
    client->Close();
  }
  ASSERT_TRUE(FramesUntil([] { return g_RunRoom != nullptr; }));
  EXPECT_FALSE(g_RunTiming.waitingForDebugger);
  EXPECT_TRUE(g_GameRunning);
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  const std::vector<std::string> lines = Take();
  ASSERT_GE(lines.size(), 3u);
  // The creation pass, then the room's start, then ticks.
  EXPECT_EQ(lines[0], "a.precreate:100001");
  EXPECT_EQ(lines[1], "a.create:100001");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a.roomstart:100001"), lines.end());
}

INSTANTIATE_TEST_SUITE_P(ResumeOrLeave, DebuggerLetsGo, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Resumes" : "Leaves");
                         });

// A game that ended while it waited (its global scripts called game_end) ends
// when let go, without a room.
TEST_F(RunWithDebugger, AGameThatEndedWhileWaitingEndsWhenLetGo) {
  StartWithDebugger(runtest::DefaultGame());
  g_NewRoom = ROOM_PENDING_END;
  client->Command(kDebugCmdResume);
  ASSERT_TRUE(TickUntil([] { return !Debug_IsPaused(); }));
  EXPECT_EQ(Run_Frame(), 60);
  EXPECT_FALSE(g_GameRunning);
  EXPECT_EQ(g_RunRoom, nullptr);
  EXPECT_NE(console.text.find("Game ended before loading first room\n"), std::string::npos);
  g_NewRoom = ROOM_PENDING_NONE;
}

// The debugger's restart: game_end meanwhile runs no end code, and once the
// frame has restarted the game the link's restart is over.
TEST_F(RunWithDebugger, TheRunLoopFinishesARestartTheDebuggerAskedFor) {
  StartWithDebugger(runtest::DefaultGame(), false);
  ASSERT_NE(g_RunRoom, nullptr);
  Run_Frame();
  Take();
  client->Command(kDebugCmdRestart);
  ASSERT_TRUE(TickUntil([] { return Debug_RestartPending(); }));
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_RESTART);
  EXPECT_TRUE(Game_EndRequest());
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_RESTART);
  Run_Frame();
  EXPECT_FALSE(Debug_RestartPending());
  EXPECT_TRUE(g_GameRunning);
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  const std::vector<std::string> lines = Take();
  // The step of that frame, then the restarted game's first room.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "a.gamestart:100001"), lines.end());
}

// The frames a debugger profiles reach it: the frame's end closes the
// profiler's frame before the link answers the update request.
TEST_F(RunWithDebugger, AnUpdateAnsweredAtTheFramesEndCarriesTheProfiledFrames) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.header().debug = true;  // only a game built with debugging prepares the profiler
  StartWithDebugger(b, false);
  TheTrace().recordOff = true;
  // Answered by the link at the end of the next frame, once the request is
  // there to be read (a minute at the most).
  const qkServer* server = static_cast<DbgTCPServer_Server*>(DebugLink_Server())->Server();
  const auto requestWaits = [&] {
    for (int32_t i = 0; i < server->m_set->Count(); ++i) {
      const qkSocket* socket = server->m_set->SocketAt(i);
      if (socket == server->m_listener || socket == server->m_loopback6) continue;
      pollfd p{socket->m_descriptor, POLLIN, 0};
      if (poll(&p, 1, 0) == 1) return true;
    }
    return false;
  };
  auto updateAtFrameEnd = [&](uint32_t sequence) {
    client->Packet(kDebugCmdUpdate, {sequence, 1 | 2});  // profiler on, no pacing
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!requestWaits() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(requestWaits());
    Run_Frame();
    return Reader(client->Answer());
  };
  updateAtFrameEnd(1);
  for (int i = 0; i < 3; ++i) Run_Frame();
  Reader r = updateAtFrameEnd(2);
  r.Skip(12);  // header
  r.U32();
  EXPECT_EQ(r.U32(), 2u);
  const uint32_t samples = r.U32();
  for (uint32_t i = 0; i < samples; ++i) r.F32();
  r.S32();  // fps
  r.U32();  // used memory
  r.U64();  // free memory
  const uint16_t events = r.U16();
  for (uint16_t i = 0; i < events; ++i) {
    r.U16();
    r.String();
  }
  r.String();  // console text
  const int32_t frames = r.S32();
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(frames, 4);  // the three between the updates and the one answering
}

}  // namespace
