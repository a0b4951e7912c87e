#include "runtime/debug/debugger_link.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstring>
#include <exception>
#include <map>
#include <string>

#include "runtime/debug/dbg_server.h"
#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_feed.h"
#include "runtime/debug/debugger_game_data.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/debugger_modal_thread.h"
#include "runtime/debug/debugger_ping.h"
#include "runtime/debug/debugger_start.h"
#include "runtime/debug/debugger_token.h"
#include "runtime/debug/debugger_watch.h"
#include "runtime/debug/profiler.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_interpreter.h"

namespace {

// A client past the handshake proving that it holds the token (the server
// drops it when it takes too long).
struct LogIn {
  bool nonceSeen = false;  // its first packet came: the game has answered it
  DebugNonce debugger{};
  DebugNonce game{};
  DebugEndpoint debuggerEnd{};
  DebugEndpoint gameEnd{};
};

struct LinkState {
  DbgServer* server = nullptr;
  int64_t lastTick = 0;
  std::map<qkSocket*, LogIn> loggingIn;
  qkSocket* debugger = nullptr;  // the client let in
  bool connected = false;
  bool paused = false;
  bool quitRequested = false;
  std::string pendingError;
  bool hasPendingError = false;
};

LinkState s_link;

void PollServer() {
  s_link.lastTick = Timing_GetMicroseconds();
  if (s_link.server != nullptr) s_link.server->Poll();
}

// The handshake is done; the client proves that it holds the token next.
void OnConnected(qkSocket* client) { s_link.loggingIn[client] = LogIn{}; }

// Acts on nothing more from the client; the server notices the closed socket
// on its next poll and lets it go.
void RefuseLogIn(qkSocket* client, const char* why) {
  g_Console->Output("ERROR: debugger log-in refused (%s)\n", why);
  s_link.loggingIn.erase(client);
  if (client->m_descriptor >= 0) shutdown(client->m_descriptor, SHUT_RDWR);
}

// The one debugger: the clients still logging in are let go, the server
// keeps its place for it, and it needs no more announcing.
void OnLoggedIn(qkSocket* client) {
  s_link.loggingIn.erase(client);
  for (auto& [other, state] : s_link.loggingIn) {
    if (other->m_descriptor >= 0) shutdown(other->m_descriptor, SHUT_RDWR);
  }
  s_link.loggingIn.clear();
  client->m_debuggerAdmitted = true;
  s_link.debugger = client;
  DebuggerDestroyIPSocket();
  Debug_SetConnected(true);
}

// The client went: its breakpoints go, the game runs on.
void OnDisconnected(qkSocket* client) {
  s_link.loggingIn.erase(client);
  if (client != s_link.debugger) return;
  s_link.debugger = nullptr;
  if (!s_link.connected) return;
  Debug_ClearBreakpoints();
  Debug_SetPaused(false);
  Debug_SetConnected(false);
}

bool Endpoints(const qkSocket* client, DebugEndpoint* debuggerEnd, DebugEndpoint* gameEnd) {
  sockaddr_storage peer{}, local{};
  socklen_t peerLength = sizeof peer, localLength = sizeof local;
  if (getpeername(client->m_descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
      getsockname(client->m_descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
    return false;
  *debuggerEnd = DebugToken_Endpoint(peer);
  *gameEnd = DebugToken_Endpoint(local);
  return true;
}

// The debugger's nonce: the game answers with its own and its proof.
void AnswerNonce(qkSocket* client, LogIn& state, const uint8_t* data) {
  std::memcpy(state.debugger.data(), data + 16, state.debugger.size());
  if (!DebugToken_Nonce(&state.game) || !Endpoints(client, &state.debuggerEnd, &state.gameEnd)) {
    RefuseLogIn(client, "no proof can be made");
    return;
  }
  const DebugProof proof =
      DebugToken_GameProof(DebugToken_Current(), state.debugger, state.game, state.debuggerEnd, state.gameEnd);
  uint8_t answer[kDebugLogInAnswerSize];
  const uint32_t words[3] = {kDebugPacketMagic, uint32_t(kDebugLogInAnswerSize), kDebugCmdLogIn};
  for (int w = 0; w < 3; w++)
    for (int b = 0; b < 4; b++) answer[w * 4 + b] = uint8_t(words[w] >> (8 * b));
  std::memcpy(answer + 12, state.game.data(), state.game.size());
  std::memcpy(answer + 12 + kDebugNonceBytes, proof.data(), proof.size());
  state.nonceSeen = true;
  if (client->Send(answer, kDebugLogInAnswerSize) != kDebugLogInAnswerSize) RefuseLogIn(client, "the answer did not go");
}

void OnLogInPacket(qkSocket* client, LogIn& state, const uint8_t* data, int32_t count) {
  if (s_link.debugger != nullptr) return RefuseLogIn(client, "a debugger is attached already");
  const uint32_t command = count >= 16 ? Kws_ReadU32(data + 12) : 0;
  if (!state.nonceSeen) {
    if (command != kDebugCmdLogIn || count < kDebugLogInPacketSize) return RefuseLogIn(client, "no log-in");
    return AnswerNonce(client, state, data);
  }
  if (command != kDebugCmdLogInProof || count < kDebugLogInPacketSize) return RefuseLogIn(client, "no proof");
  const DebugProof expected =
      DebugToken_DebuggerProof(DebugToken_Current(), state.debugger, state.game, state.debuggerEnd, state.gameEnd);
  if (!DebugToken_SameProof(expected.data(), data + 16)) return RefuseLogIn(client, "a wrong proof");
  OnLoggedIn(client);
}

void OnPacket(qkSocket* client, const uint8_t* data, int32_t count) {
  if (client == s_link.debugger) {
    if (!s_link.connected) return;
    DbgTCPServer_Socket socket(client);
    ProcessDebugPacket(&socket, data, count);
    return;
  }
  const auto found = s_link.loggingIn.find(client);
  if (found != s_link.loggingIn.end()) OnLogInPacket(client, found->second, data, count);
}

// Holds the game where the interpreter stands until the debugger resumes or
// steps. The break words are lifted meanwhile, so breakpoints the debugger
// adds or removes see the real instructions.
void HoldInInterpreter() {
  g_Profiler.SetPaused(true);
  Breakpoints_Lift();
  Debug_WaitWhilePaused();
  Breakpoints_Arm();
}

// The interpreter met an armed breakpoint, or a step ended (entry -1).
void OnBreakpoint(const uint32_t*, int32_t entry) {
  if (!s_link.connected) return;
  if (entry >= 0 && !Debug_BreakpointConditionHolds(entry)) return;
  g_VMStepRequest.kind = kVMStepNone;
  HoldInInterpreter();
}

// Long-running code keeps the link answered; a pause asked for meanwhile holds
// the game where the code stands, as a breakpoint would.
void ServiceFromInterpreter() {
  if (s_link.server == nullptr) return;
  if (Timing_GetMicroseconds() - s_link.lastTick <= kVMDebuggerServiceMicroseconds) return;
  Debug_Tick();
  if (s_link.connected && s_link.paused) HoldInInterpreter();
}

}  // namespace

bool DebugLink_Start(int32_t port, bool anyAddress) {
  DebugLink_Stop();
  try {
    DebugLink_Attach(new DbgTCPServer_Server(port, false, !anyAddress));
  } catch (const std::exception& e) {
    g_Console->Output("%s\n", e.what());
    return false;
  }
  return true;
}

void DebugLink_Attach(DbgServer* server) {
  DebugLink_Stop();
  s_link.server = server;
  s_link.lastTick = Timing_GetMicroseconds();
  // A new link starts without breakpoints (a debugger sets its own); none is
  // armed, as the last link took its own out.
  Breakpoints_Clear();
  g_DebuggerServerHooks.connected = OnConnected;
  g_DebuggerServerHooks.disconnected = OnDisconnected;
  g_DebuggerServerHooks.packet = OnPacket;
  g_VMBreakpointHook = OnBreakpoint;
  g_VMDebuggerServiceHook = ServiceFromInterpreter;
  g_RunGameRestartedHook = Debug_OnGameRestarted;
  // game_end runs no game-end code while the restart this link asked for is under way.
  g_DebuggerRestartPending = Debug_RestartPending;
  g_RunWaitForDebugger = Debug_WaitForDebuggerRequested;
  Debugger_InstallModalHooks();
  Debug_HookConsole();
  const int32_t port = server->Port();
  std::string error;
  if (DebugToken_Create(port, &error)) {
    g_Console->Output("Debugger token in %s\n", DebugToken_Path(port).c_str());
  } else {
    // Never printed: the console may go where others read.
    g_Console->Output("Debugger token: none could be left for a debugger (%s); no debugger can log in\n",
                      error.c_str());
  }
}

void DebugLink_Stop() {
  DebuggerDestroyIPSocket();
  if (Debugger_ModalThreadRunning()) Debugger_StopModalThread();
  if (s_link.server != nullptr) Debug_ClearBreakpoints();
  delete s_link.server;
  if (g_VMBreakpointHook == OnBreakpoint) g_VMBreakpointHook = nullptr;
  if (g_VMDebuggerServiceHook == ServiceFromInterpreter) g_VMDebuggerServiceHook = nullptr;
  if (g_RunGameRestartedHook == Debug_OnGameRestarted) g_RunGameRestartedHook = nullptr;
  if (g_DebuggerRestartPending == Debug_RestartPending) g_DebuggerRestartPending = nullptr;
  if (g_RunWaitForDebugger == Debug_WaitForDebuggerRequested) g_RunWaitForDebugger = nullptr;
  VM_SetDebuggerAttached(false);
  g_VMStepRequest = VMStepRequest{};
  Debug_ResetFeed();
  Debug_ResetBreakpointState();
  Debug_FreeWatchInstance();
  DebugToken_Remove();
  s_link = LinkState{};
}

DbgServer* DebugLink_Server() { return s_link.server; }

void Debug_Tick() {
  if (s_link.server == nullptr) return;
  Breakpoints_Lift();
  PollServer();
  Breakpoints_Arm();
  // The debugger released a game that waited for it.
  if (g_DebugWaitForDebugger && !s_link.paused) g_DebugWaitForDebugger = false;
  if (Debug_PingEnabled()) Debug_PingIP();
  if (!s_link.paused) Debug_SampleFrameRate();
  if (!s_link.connected && s_link.quitRequested) {
    g_Console->Output("Killing debug server\n");
    s_link.quitRequested = false;
    delete s_link.server;
    s_link.server = nullptr;
    // Its clients went with it.
    s_link.loggingIn.clear();
    s_link.debugger = nullptr;
  }
}

void Debug_SetConnected(bool connected) {
  s_link.connected = connected;
  g_Console->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
  VM_SetDebuggerAttached(connected);
  if (!connected) {
    // A debugger that turned frame pacing off no longer holds the game.
    g_RunTiming.pacingEnabled = true;
    g_Profiler.SetEnabled(false);
  }
}

bool Debug_IsConnected() { return s_link.connected; }
bool Debug_IsPaused() { return s_link.paused; }

void Debug_SetPaused(bool paused) {
  g_Profiler.SetPaused(paused);
  s_link.paused = paused;
  g_VMStepRequest = VMStepRequest{};
}

int32_t Debug_StepKind() { return g_VMStepRequest.kind; }

void Debug_Step(int32_t kind) {
  // Kept as sent: a kind the interpreter does not know never stops it.
  VM_RecordStep(kind);
  s_link.paused = false;
}

bool Debug_QuitRequested() { return s_link.quitRequested; }

int Debug_WaitWhilePaused() {
  s_link.paused = true;
  for (;;) {
    PollServer();
    if (g_VMStepRequest.kind >= 0) return 1;
    if (!s_link.paused) return 0;
    if (s_link.server == nullptr) {
      s_link.paused = false;
      return 0;
    }
    // Wait for the debugger's next packet rather than spin.
    poll(nullptr, 0, 1);
  }
}

const char* Debug_PendingErrorText() { return s_link.hasPendingError ? s_link.pendingError.c_str() : nullptr; }

void Debug_ClearPendingErrorText() {
  s_link.pendingError.clear();
  s_link.hasPendingError = false;
}

void Debug_RunModalLoop(const char* text) {
  s_link.pendingError = text != nullptr ? text : "";
  s_link.hasPendingError = true;
  g_VMStepRequest.kind = kVMStepNone;
  Breakpoints_Lift();
  Debug_WaitWhilePaused();
  Breakpoints_Arm();
  Debug_ClearPendingErrorText();
}

void ProcessDebugPacket(DbgSocket* client, const uint8_t* data, int32_t length) {
  if (length < 16) return;
  const uint32_t command = Kws_ReadU32(data + 12);
  switch (command) {
    case kDebugCmdPause:
      Debug_SetPaused(true);
      break;
    case kDebugCmdResume:
      Debug_SetPaused(false);
      break;
    case kDebugCmdStep:
      // A step without its kind steps into.
      Debug_Step(length >= 20 ? int32_t(Kws_ReadU32(data + 16)) : kDebugStepInto);
      break;
    case kDebugCmdBreakpoints:
      Debug_SetBreakpoints(data, length);
      break;
    case kDebugCmdRestart:
      Debug_Restart();
      break;
    case kDebugCmdQuit:
      g_Console->Output("Got Debugger quit command\n");
      s_link.quitRequested = true;
      break;
    case kDebugCmdGameData:
      Debug_SendGameData(client);
      break;
    case kDebugCmdDebugInformation:
      Debug_SendQkDebug(client);
      break;
    // Read commands, alone or in a batch, answered in one packet.
    case kDebugReadUpdate:
    case kDebugReadInstances:
    case kDebugReadStructs:
    case kDebugReadWatches:
    case kDebugReadState:
    case kDebugReadArrays:
    case kDebugReadDsContents:
    case kDebugReadNotSupported:
    case kDebugReadBufferPages:
    case kDebugWriteDsValue:
    case kDebugReadPixels:
    case kDebugBatch:
      Debug_HandleCommandPacket(command, client, data, length);
      break;
    default:
      g_Console->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
      break;
  }
}
