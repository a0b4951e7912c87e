#include "runtime/debug/debugger_link.h"

#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/debug/debug_lifecycle_stub.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_game_data.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/debugger_modal_thread.h"
#include "runtime/debug/debugger_ping.h"
#include "runtime/debug/profiler.h"
#include "runtime/net/kws_framing.h"
#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/run/frame.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/vm_interpreter.h"

namespace {

constexpr int32_t kMaxEvents = 4096;
constexpr size_t kFrameRateSamples = 128;
// The console block holds this much text between two answers; a text that
// would not fit is dropped whole.
constexpr size_t kConsoleTextMax = 32766;

struct DebugEvent {
  int32_t kind;
  std::string text;
};

struct LinkState {
  qkServer* server = nullptr;
  int64_t lastTick = 0;
  bool connected = false;
  bool paused = false;
  int32_t stepKind = kDebugStepNone;
  bool quitRequested = false;
  std::string pendingError;
  bool hasPendingError = false;
  std::vector<DebugEvent> events;
  bool eventsOverflowed = false;
  std::vector<float> frameRates;  // reserved on first use, at most 128
  std::string consoleText;
};

LinkState s_link;

ConsoleLogHook s_previousLogHook = nullptr;

// Console output goes to the debugger while one is logged in.
void CaptureConsoleText(const char* text) {
  if (s_previousLogHook != nullptr) s_previousLogHook(text);
  if (!s_link.connected || text == nullptr) return;
  const size_t length = std::strlen(text);
  if (s_link.consoleText.size() + length > kConsoleTextMax) return;
  s_link.consoleText.append(text, length);
}

// The real frame rate of the frame just ended (the run loop's frame delta).
float CurrentFrameRate() { return g_RunDeltaTime > 0 ? float(1e6 / double(g_RunDeltaTime)) : 0.0f; }

// A logged-in debugger needs no more announcing.
void OnConnected(qkSocket*) {
  DebuggerDestroyIPSocket();
  Debug_SetConnected(true);
}

// The client went: its breakpoints go, the game runs on.
void OnDisconnected(qkSocket*) {
  Breakpoints_Clear();
  Debug_SetPaused(false);
  Debug_SetConnected(false);
}

void OnPacket(qkSocket* client, const uint8_t* data, int32_t count) { ProcessDebugPacket(client, data, count); }

// The interpreter met an armed breakpoint (or finished a step): hold the game.
void OnBreakpoint(const uint32_t*, int32_t) {
  if (!s_link.connected) return;
  s_link.stepKind = kDebugStepNone;
  g_Profiler.SetPaused(true);
  Debug_WaitWhilePaused();
  g_Profiler.SetPaused(false);
  // A step asks the interpreter to stop again at the next instruction.
  VM_RequestStep(s_link.stepKind != kDebugStepNone);
}

void PollServer() {
  s_link.lastTick = Timing_GetMicroseconds();
  if (s_link.server != nullptr) s_link.server->Process();
}

}  // namespace

bool DebugLink_Start(int32_t port, bool anyAddress) {
  DebugLink_Stop();
  auto* server = new qkServer(false);
  if (server->Start(0, port, 1, true, !anyAddress) < 0) {
    g_Console->Output("Debugger link: cannot listen on port %d\n", port);
    delete server;
    return false;
  }
  s_link.server = server;
  // A new link starts without breakpoints (a debugger sets its own).
  Breakpoints_Clear();
  g_DebuggerServerHooks.connected = OnConnected;
  g_DebuggerServerHooks.disconnected = OnDisconnected;
  g_DebuggerServerHooks.packet = OnPacket;
  g_VMBreakpointHook = OnBreakpoint;
  Debugger_InstallModalHooks();
  static bool consoleHooked = false;
  if (!consoleHooked) {
    consoleHooked = true;
    s_previousLogHook = g_ConsoleLogHook;
    g_ConsoleLogHook = CaptureConsoleText;
  }
  return true;
}

void DebugLink_Stop() {
  DebuggerDestroyIPSocket();
  if (Debugger_ModalThreadRunning()) Debugger_StopModalThread();
  if (s_link.server != nullptr) {
    s_link.server->DropDebuggerClients();
    delete s_link.server;
  }
  if (g_VMBreakpointHook == OnBreakpoint) g_VMBreakpointHook = nullptr;
  VM_SetDebuggerAttached(false);
  VM_RequestStep(false);
  std::vector<DebugEvent> none;
  s_link.events.swap(none);
  s_link = LinkState{};
}

qkServer* DebugLink_Server() { return s_link.server; }

void Debug_Tick() {
  if (s_link.server == nullptr) return;
  Breakpoints_Lift();
  PollServer();
  Breakpoints_Arm();
  if (Debug_PingEnabled()) Debug_PingIP();
  if (!s_link.paused) {
    if (s_link.frameRates.capacity() == 0) s_link.frameRates.reserve(kFrameRateSamples);
    if (s_link.frameRates.size() < kFrameRateSamples) s_link.frameRates.push_back(CurrentFrameRate());
  }
  if (!s_link.connected && s_link.quitRequested) {
    g_Console->Output("Killing debug server\n");
    s_link.quitRequested = false;
    delete s_link.server;
    s_link.server = nullptr;
  }
}

void Debug_SetConnected(bool connected) {
  s_link.connected = connected;
  g_Console->Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
  VM_SetDebuggerAttached(connected);
  if (!connected) g_Profiler.SetEnabled(false);
}

bool Debug_IsConnected() { return s_link.connected; }
bool Debug_IsPaused() { return s_link.paused; }
void Debug_SetPaused(bool paused) {
  s_link.paused = paused;
  if (paused) s_link.stepKind = kDebugStepNone;
}
int32_t Debug_StepKind() { return s_link.stepKind; }
void Debug_Step(int32_t kind) {
  s_link.stepKind = kind >= kDebugStepInto && kind <= kDebugStepOut ? kind : kDebugStepInto;
}
bool Debug_QuitRequested() { return s_link.quitRequested; }

int Debug_WaitWhilePaused() {
  s_link.paused = true;
  for (;;) {
    PollServer();
    if (s_link.stepKind >= 0) return 1;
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

void Debug_RunModalLoop(const char* text) {
  s_link.pendingError = text != nullptr ? text : "";
  s_link.hasPendingError = true;
  s_link.stepKind = kDebugStepNone;
  Debug_WaitWhilePaused();
  s_link.pendingError.clear();
  s_link.hasPendingError = false;
}

void Debug_AddEvent(int32_t kind, const char* format, ...) {
  if (int32_t(s_link.events.size()) >= kMaxEvents) {
    s_link.eventsOverflowed = true;
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[sizeof text - 1] = '\0';
  s_link.events.push_back(DebugEvent{kind, text});
}

void Debug_PostText(int kind, const char* text) { Debug_AddEvent(kind, "%s", text != nullptr ? text : ""); }

int32_t Debug_EventCount() { return int32_t(s_link.events.size()); }
int32_t Debug_EventKind(int32_t index) { return s_link.events[size_t(index)].kind; }
const char* Debug_EventText(int32_t index) { return s_link.events[size_t(index)].text.c_str(); }
void Debug_ClearPendingErrorText() {
  s_link.pendingError.clear();
  s_link.hasPendingError = false;
}
bool Debug_EventsOverflowed() { return s_link.eventsOverflowed; }
void Debug_ClearEvents() {
  s_link.events.clear();
  s_link.eventsOverflowed = false;
}

int32_t Debug_FrameRateSamples(float* out, int32_t capacity) {
  const int32_t count = std::min(int32_t(s_link.frameRates.size()), capacity);
  for (int32_t i = 0; i < count; ++i) out[i] = s_link.frameRates[size_t(i)];
  return count;
}
void Debug_ClearFrameRateSamples() { s_link.frameRates.clear(); }
const std::string& Debug_ConsoleText() { return s_link.consoleText; }
void Debug_ClearConsoleText() { s_link.consoleText.clear(); }

void ProcessDebugPacket(qkSocket* client, const uint8_t* data, int32_t length) {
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
      Debug_Step(length >= 20 ? int32_t(Kws_ReadU32(data + 16)) : kDebugStepInto);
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
    case kDebugCmdUpdate:
    case 7:
    case 8:
    case 10:
    case kDebugReadState:
    case 12:
    case 13:
    case kDebugCmdNotSupported:
    case 16:
    case 17:
    case 18:
    case kDebugBatch:
      Debug_HandleCommandPacket(command, client, data, length);
      break;
    default:
      g_Console->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
      break;
  }
}
