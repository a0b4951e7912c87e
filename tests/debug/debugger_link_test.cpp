// The debugger link driven by a test client over loopback TCP: log in, pause,
// step, resume, quit; the interpreter's breakpoint wait serviced by the link.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/debugger_modal_thread.h"
#include "runtime/debug/debugger_ping.h"
#include "runtime/debug/debugger_token.h"
#include "runtime/debug/profiler.h"
#include "runtime/input/modal_dialog_hooks.h"
#include "runtime/net/kws_handshake.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/net/socket_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/frame.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_interpreter.h"
#include "debugger_client.h"
#include "support/capture_console.h"

namespace {

class DebuggerLink : public ::testing::Test {
 protected:
  void SetUp() override {
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
  }
  void TearDown() override { DebugLink_Stop(); }
  int port = 0;
  CaptureConsole console;
};

// Both loopback addresses, so that no other program can answer on either in
// the game's place.
TEST_F(DebuggerLink, ListensOnLoopbackOnly) {
  const qkServer* server = static_cast<DbgTCPServer_Server*>(DebugLink_Server())->Server();
  for (const qkSocket* listener : {server->m_listener, server->m_loopback6}) {
    ASSERT_NE(listener, nullptr) << "this machine has ::1";
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(listener->m_descriptor, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    char text[64];
    inet_ntop(AF_INET6, &bound.sin6_addr, text, sizeof text);
    EXPECT_STREQ(text, listener == server->m_listener ? "::ffff:127.0.0.1" : "::1");
    EXPECT_EQ(ntohs(bound.sin6_port), port);
  }
  // A debugger reaches the link on ::1 as well.
  const int fd = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  a.sin6_port = htons(uint16_t(port));
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  char greeting[kKwsGreetingSize] = {};
  EXPECT_TRUE(TickUntil([&] { return recv(fd, greeting, sizeof greeting, MSG_DONTWAIT) == kKwsGreetingSize; }));
  EXPECT_STREQ(greeting, kKwsGreeting);
  close(fd);
}

TEST_F(DebuggerLink, PauseStepResumeAndDisconnect) {
  DebuggerClient client(port);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Login());
  EXPECT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  EXPECT_NE(console.text.find("Debugger connected\n"), std::string::npos);

  client.Command(kDebugCmdPause);
  EXPECT_TRUE(TickUntil([] { return Debug_IsPaused(); }));
  client.Command(kDebugCmdStep, kDebugStepOver);
  EXPECT_TRUE(TickUntil([] { return Debug_StepKind() == kDebugStepOver; }));
  client.Command(kDebugCmdResume);
  EXPECT_TRUE(TickUntil([] { return !Debug_IsPaused(); }));

  // A command the link does not know is named on the console; 15 is answered.
  client.Command(99);
  EXPECT_TRUE(TickUntil([&] { return console.text.find("unknown command 99") != std::string::npos; }));
  client.Command(kDebugCmdNotSupported);
  const std::string answer = client.Receive(16, true);
  ASSERT_EQ(answer.size(), 16u);
  uint32_t words[4];
  std::memcpy(words, answer.data(), 16);
  EXPECT_EQ(words[0], 0xBE11C0DEu);
  EXPECT_EQ(words[1], 16u);
  EXPECT_EQ(words[2], 15u);
  EXPECT_EQ(words[3], 0xFFFFFFFFu);

  // Leaving while paused frees the game.
  client.Command(kDebugCmdPause);
  EXPECT_TRUE(TickUntil([] { return Debug_IsPaused(); }));
  client.Close();
  EXPECT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_NE(console.text.find("Debugger disconnected\n"), std::string::npos);
}

TEST_F(DebuggerLink, WrongLoginIsNotADebugger) {
  DebuggerClient client(port);
  ASSERT_EQ(client.Receive(kKwsGreetingSize, true).size(), size_t(kKwsGreetingSize));
  // Sixteen bytes that are not the proof (a packet where the login belongs).
  client.Command(0x77777777);
  TickUntil([&] { return console.text.find("ERROR: login failed\n") != std::string::npos; });
  EXPECT_NE(console.text.find("ERROR: login failed\n"), std::string::npos);
  EXPECT_FALSE(Debug_IsConnected());
}

TEST_F(DebuggerLink, TheHandshakeAloneIsNoLogIn) {
  // The handshake's proof is the same for everyone: a client that knows only
  // that, or proves a token of its own, gets nothing acted on and is let go.
  const std::string wrong(size_t(kDebugTokenChars), 'a');
  const uint8_t zeros[32] = {};
  const struct {
    const char* name;
    std::function<void(DebuggerClient&)> logIn;
    const char* why;
  } cases[] = {
      {"a command instead", [](DebuggerClient&) {}, "no log-in"},
      {"a proof without a nonce", [&](DebuggerClient& c) { c.SendLogIn(kDebugCmdLogInProof, zeros); }, "no log-in"},
      {"another token", [&](DebuggerClient& c) { EXPECT_TRUE(c.Prove(wrong, true, false)); }, "a wrong proof"},
      {"a nonce, then a command", [&](DebuggerClient& c) { c.SendLogIn(kDebugCmdLogIn, zeros); }, "no proof"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    console.text.clear();
    DebuggerClient client(port);
    ASSERT_TRUE(client.Handshake());
    c.logIn(client);
    client.Command(kDebugCmdPause);
    for (int i = 0; i < 50; i++) Debug_Tick();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_TRUE(TickUntil([&] { return client.Receive(1, false).empty(); }));  // closed by the link
    EXPECT_NE(console.text.find(std::string("ERROR: debugger log-in refused (") + c.why + ")"), std::string::npos)
        << console.text;
  }
  // The right token, after clients that were refused.
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  EXPECT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
}

TEST_F(DebuggerLink, TheTokenIsInAFileOnlyTheUserCanRead) {
  const std::string path = DebugToken_Path(port);
  struct stat st {};
  ASSERT_EQ(lstat(path.substr(0, path.rfind('/')).c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may enter its directory";
  EXPECT_EQ(st.st_uid, getuid());
  ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, getuid());
  std::string token, error;
  ASSERT_TRUE(DebugToken_Read(port, &token, &error)) << error;
  EXPECT_EQ(token, DebugToken_Current());
  EXPECT_EQ(token.size(), size_t(kDebugTokenChars));
  EXPECT_NE(console.text.find("Debugger token in " + path), std::string::npos);
  // A new run draws another token; stopping the link removes the file.
  DebugLink_Stop();
  EXPECT_NE(lstat(path.c_str(), &st), 0);
  ASSERT_TRUE(DebugLink_Start(port, false));
  std::string again;
  ASSERT_TRUE(DebugToken_Read(port, &again, &error)) << error;
  EXPECT_NE(again, token);
}

TEST_F(DebuggerLink, BreakpointWaitIsServicedUntilResume) {
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  ASSERT_NE(g_VMBreakpointHook, nullptr);

  // The debugger answers from its own thread while the game waits in the
  // breakpoint: first a step (the wait ends, the game runs to the next stop),
  // then at that stop a resume.
  std::atomic<int> phase{0};
  std::thread debugger([&] {
    while (phase.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client.Command(kDebugCmdStep, kDebugStepInto);
    while (phase.load() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client.Command(kDebugCmdResume);
  });
  phase = 1;
  uint32_t word = 0;
  g_VMBreakpointHook(&word, 0);  // as the interpreter's debug loop calls it
  EXPECT_FALSE(Debug_IsPaused());  // a step lets the game run to the next stop
  EXPECT_EQ(Debug_StepKind(), kDebugStepInto);
  phase = 2;
  g_VMBreakpointHook(&word, -1);  // the stop after the step
  debugger.join();
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_EQ(Debug_StepKind(), kDebugStepNone);
}

TEST_F(DebuggerLink, QuitDeletesTheServerOnceTheClientHasGone) {
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  client.Command(kDebugCmdQuit);
  ASSERT_TRUE(TickUntil([] { return Debug_QuitRequested(); }));
  for (int i = 0; i < 5; ++i) Debug_Tick();
  EXPECT_NE(DebugLink_Server(), nullptr);  // still connected: kept
  client.Close();
  EXPECT_TRUE(TickUntil([] { return DebugLink_Server() == nullptr; }));
  EXPECT_NE(console.text.find("Killing debug server\n"), std::string::npos);
}

TEST_F(DebuggerLink, ADebuggerLeavingTurnsFramePacingBackOn) {
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  client.Packet(kDebugCmdUpdate, {1, 1 | 2});  // profiler on, frame-rate limit off
  client.Answer();
  ASSERT_FALSE(g_RunTiming.pacingEnabled);
  client.Close();
  ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  EXPECT_TRUE(g_RunTiming.pacingEnabled);
  g_Profiler.BeginFrame();
  EXPECT_FALSE(g_ProfilerActive);  // and the profiler off
  g_Profiler.EndFrame();
}

TEST_F(DebuggerLink, PauseHoldsTheProfilerAndResumeDropsAStep) {
  if (!g_Profiler.Initialised()) g_Profiler.Init(nullptr, 0);
  Debug_SetPaused(true);
  EXPECT_TRUE(g_Profiler.IsPaused());
  Debug_Step(kDebugStepOver);
  EXPECT_FALSE(Debug_IsPaused());
  EXPECT_TRUE(g_Profiler.IsPaused());  // stepping keeps it held
  EXPECT_EQ(Debug_StepKind(), kDebugStepOver);
  Debug_SetPaused(false);
  EXPECT_FALSE(g_Profiler.IsPaused());
  EXPECT_EQ(Debug_StepKind(), kDebugStepNone);
  Debug_Step(kDebugStepInto);
  Debug_SetPaused(true);  // a pause drops a step too
  EXPECT_EQ(Debug_StepKind(), kDebugStepNone);
  Debug_SetPaused(false);
}

TEST_F(DebuggerLink, TheRunLoopsEventsCarryTheirKinds) {
  const uint8_t savedFlags = g_GameHeader.flagByte;
  g_GameHeader.flagByte = 0;
  const struct {
    const char* text;
    int kind;
  } cases[] = {{"Room switch from rm_a to rm_b", 2}, {"Save game", 2},  {"Load game", 2},
               {"Game restarted", 2},                {"Show error", 1}, {"Show modal dialog", 1}};
  Debug_ClearEvents();
  for (const auto& c : cases) Run_DebuggerEvent(c.text);
  ASSERT_EQ(Debug_EventCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_STREQ(Debug_EventText(i), cases[i].text);
    EXPECT_EQ(Debug_EventKind(i), cases[i].kind) << cases[i].text;
  }
  Debug_ClearEvents();
  g_GameHeader.flagByte = savedFlags;
}

TEST_F(DebuggerLink, EventsAreCappedAtFourThousandNinetySix) {
  for (int i = 0; i < 4097; ++i) Debug_AddEvent(2, "Room switch from %s to %s", "a", "b");
  EXPECT_EQ(Debug_EventCount(), 4096);
  EXPECT_TRUE(Debug_EventsOverflowed());
}


TEST_F(DebuggerLink, FrameRateIsSampledOnUnpausedTicks) {
  // The samples are fps_real: the rate of the last ended frame's work, not of
  // the paced frame loop.
  const float savedRate = OverlayFrameRate;
  const int64_t savedDelta = g_RunDeltaTime;
  g_RunDeltaTime = 1000000 / 60;
  OverlayFrameRate = 480;
  float samples[200];
  Debug_ClearFrameRateSamples();
  for (int i = 0; i < 3; ++i) Debug_Tick();
  ASSERT_EQ(Debug_FrameRateSamples(samples, 200), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(samples[i], 480.0f);
  Debug_SetPaused(true);  // a held game has no frame rate to report
  for (int i = 0; i < 3; ++i) Debug_Tick();
  EXPECT_EQ(Debug_FrameRateSamples(samples, 200), 3);
  Debug_SetPaused(false);
  OverlayFrameRate = 25;
  for (int i = 0; i < 200; ++i) Debug_Tick();
  ASSERT_EQ(Debug_FrameRateSamples(samples, 200), 128);  // the rest wait for the answer
  EXPECT_FLOAT_EQ(samples[3], 25.0f);
  EXPECT_EQ(Debug_FrameRateSamples(samples, 2), 2);  // never beyond the caller's room
  Debug_ClearFrameRateSamples();
  Debug_Tick();
  EXPECT_EQ(Debug_FrameRateSamples(samples, 200), 1);
  OverlayFrameRate = savedRate;
  g_RunDeltaTime = savedDelta;
}

TEST_F(DebuggerLink, ConsoleTextIsCapturedWhileConnected) {
  ASSERT_NE(g_ConsoleLogHook, nullptr);
  g_ConsoleLogHook("before the debugger\n");
  EXPECT_EQ(Debug_ConsoleText(), "");
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  g_ConsoleLogHook("hello ");
  g_ConsoleLogHook("debugger\n");
  EXPECT_EQ(Debug_ConsoleText(), "hello debugger\n");
  // A text that does not fit in what is left is dropped whole; one that fits
  // exactly is kept, and nothing fits after it.
  const size_t used = Debug_ConsoleText().size();
  const struct {
    size_t length;
    size_t total;
  } cases[] = {{40000, used}, {32766 - used + 1, used}, {32766 - used, 32766}, {1, 32766}};
  for (const auto& c : cases) {
    g_ConsoleLogHook(std::string(c.length, 'x').c_str());
    EXPECT_EQ(Debug_ConsoleText().size(), c.total) << c.length;
  }
  Debug_ClearConsoleText();
  g_ConsoleLogHook("after the answer\n");
  EXPECT_EQ(Debug_ConsoleText(), "after the answer\n");
  client.Close();
  ASSERT_TRUE(TickUntil([] { return !Debug_IsConnected(); }));
  Debug_ClearConsoleText();
  g_ConsoleLogHook("nobody listens\n");
  EXPECT_EQ(Debug_ConsoleText(), "");
}

// Any thread may print (the console hands every text on) while the link
// takes the text for an answer: every line arrives once and whole.
TEST_F(DebuggerLink, ConsoleTextFromOtherThreadsArrivesWhole) {
  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  Debug_ClearConsoleText();
  constexpr int kThreads = 4, kLines = 500;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> printers;
  for (int t = 0; t < kThreads; ++t) {
    printers.emplace_back([&] {
      for (int k = 0; k < kLines; ++k) Debug_AppendConsoleText("line\n");
      --running;
    });
  }
  std::string taken;
  while (running > 0) taken += Debug_TakeConsoleText();
  for (std::thread& t : printers) t.join();
  taken += Debug_TakeConsoleText();
  EXPECT_EQ(taken.size(), size_t(kThreads * kLines * 5));
  for (size_t at = 0; at + 5 <= taken.size(); at += 5) {
    ASSERT_EQ(taken.compare(at, 5, "line\n"), 0) << at;
  }
}


// While a modal dialog blocks the main thread (nothing ticks the link), the
// debugger's requests are still answered by the link's own thread.
TEST_F(DebuggerLink, ModalDialogKeepsTheDebuggerAnswered) {
  // No debugger: a dialog starts nothing.
  ASSERT_NE(g_ModalDialogHooks.begin, nullptr);
  g_ModalDialogHooks.begin();
  EXPECT_FALSE(Debugger_ModalThreadRunning());
  g_ModalDialogHooks.end();

  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  for (int round = 0; round < 2; ++round) {
    {
      ModalDialogScope dialog;  // as show_message opens its box
      ASSERT_TRUE(Debugger_ModalThreadRunning());
      EXPECT_TRUE(g_Profiler.IsPaused());
      client.Command(round == 0 ? kDebugCmdPause : kDebugCmdResume);
      client.Command(kDebugCmdNotSupported);
      // Only the link's thread can answer: the main thread does not tick the link here.
      EXPECT_EQ(client.Receive(16, false).size(), 16u) << round;
    }
    EXPECT_FALSE(Debugger_ModalThreadRunning());
    EXPECT_FALSE(g_Profiler.IsPaused());
    EXPECT_EQ(Debug_IsPaused(), round == 0);
  }
  // A second start keeps one thread; one stop ends it.
  Debugger_StartModalThread();
  Debugger_StartModalThread();
  Debugger_StopModalThread();
  EXPECT_FALSE(Debugger_ModalThreadRunning());
  Debugger_StopModalThread();  // nothing running: harmless
}


// With a ping target the link announces the game by UDP until a debugger
// logs in; a ping socket freed behind the link's back is skipped, not used.
TEST_F(DebuggerLink, PingAnnouncesTheGameUntilADebuggerLogsIn) {
  Debug_SetPingTarget("127.0.0.1", 9);
  DebuggerCreateIPSocket();
  ASSERT_TRUE(Debug_PingEnabled());
  for (int32_t i = 0; i < kSocketTableSize; ++i) {
    const SocketEntry* entry = SocketTable_Entry(i);
    if (entry != nullptr && entry->socket != nullptr && entry->socket->m_kind == eSocketType_udp) FreeSocket(i);
  }
  Debug_Tick();
  EXPECT_NE(console.text.find("PingIP 127.0.0.1 Port:9\n"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("---sent="), std::string::npos) << console.text;
  DebuggerDestroyIPSocket();
  EXPECT_FALSE(Debug_PingEnabled());

  const int peer = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  getsockname(peer, reinterpret_cast<sockaddr*>(&a), &length);
  Debug_SetPingTarget("127.0.0.1", ntohs(a.sin_port));
  DebuggerCreateIPSocket();
  ASSERT_TRUE(Debug_PingEnabled());
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) Debug_Tick();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  auto receive = [peer](int waitMs) {
    pollfd p{peer, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return std::string();
    char buffer[64];
    const ssize_t got = recv(peer, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, size_t(got)) : std::string();
  };
  const std::string ping = receive(5000);
  ASSERT_EQ(ping.size(), 20u);
  uint32_t header[3];
  std::memcpy(header, ping.data(), 12);
  EXPECT_EQ(header[0], 0xDEADC0DEu);
  EXPECT_EQ(header[1], 12u);
  EXPECT_EQ(header[2], 8u);
  EXPECT_EQ(ping.substr(12), "KWS:Ping");
  // Ticks within half a second send one ping between them.
  if (elapsed < std::chrono::milliseconds(400)) {
    EXPECT_EQ(receive(100), "");
  }

  DebuggerClient client(port);
  ASSERT_TRUE(client.Login());
  ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  EXPECT_FALSE(Debug_PingEnabled());
  EXPECT_NE(console.text.find("DebuggerDestroyIPSocket"), std::string::npos);
  close(peer);
  Debug_SetPingTarget("", 0);
}

}  // namespace
