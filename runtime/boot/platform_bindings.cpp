// The hooks through which lower layers reach the ones above them, installed once
// when the program starts: platform errors become script errors, a closed window
// or a fatal error ends the game, an exposed window draws a frame, and an
// unhandled script exception shuts the runner down.
#include "runtime/audio/audio.h"
#include "runtime/boot/entry.h"
#include "runtime/boot/startup.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/stop_signals.h"
#include "runtime/run/frame.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"

namespace {

void ReportAsScriptError(const char* message) { Code_Error("%s", message); }
void EndTheGame() { g_GameRunning = false; }
void DrawAFrame() { Run_Frame(); }
// A stop signal leaves a modal loop too, so that the main loop can end the game.
bool EventLoopGoesOn() {
  return (g_GameRunning || g_SplashActive) && !g_CodeErrorAbort && Platform_StopSignal() == 0;
}

bool Bind() {
  g_PlatformHooks.reportError = ReportAsScriptError;
  g_PlatformHooks.quitAudio = Audio_Quit;
  g_PlatformHooks.windowExposed = DrawAFrame;
  g_PlatformHooks.closeRequested = EndTheGame;
  g_PlatformHooks.keepProcessingEvents = EventLoopGoesOn;
  g_UnhandledExceptionShutdown = Runner_Shutdown;
  return true;
}

const bool s_bound = Bind();

}  // namespace
