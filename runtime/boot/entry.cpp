#include "runtime/boot/entry.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/audio/audio.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/command_line_apply.h"
#include "runtime/boot/startup.h"
#include "runtime/debug/debugger_start.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/dialog.h"
#include "runtime/platform/display.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/stop_signals.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"

bool g_RunnerRestart = false;
bool g_FirstPass = true;
bool g_SplashActive = false;

namespace {

int s_exitStatus = 0;

// First pass without "-game": the default game beside the program itself.
void ApplyDefaultGamePath() {
  g_Console->Output("-game not provided, defaulting to game.unx\n");
  EngineString_Set(g_CommandLine.gamePath, "assets/game.unx", __FILE__, __LINE__);
  const char* exe = Platform_GetExeName();
  const char* slash = std::strrchr(exe, '/');
  if (slash == nullptr) return;
  const size_t length = static_cast<size_t>(slash - exe) + 1;
  char* directory = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
  if (directory == nullptr) return;
  std::memcpy(directory, exe, length);
  directory[length] = '\0';
  if (::chdir(directory) != 0) {
    g_Console->Output("Error changing directory to %s: %s\n", directory, std::strerror(errno));
  }
  MemoryManager::Free(directory);
}

// Makes the game path absolute and puts the bundle root beside it.
void ResolveGamePath() {
  const char* gamePath = g_CommandLine.gamePath != nullptr ? g_CommandLine.gamePath : "";
  char* resolved = ::realpath(gamePath, nullptr);
  if (resolved == nullptr) {
    g_Console->Output("Error resolving game path: %s\n", std::strerror(errno));
    LoadSave_SetBundleRoot("assets/");
    return;
  }
  g_Console->Output("Game path: %s\n", resolved);
  EngineString_Set(g_CommandLine.gamePath, resolved, __FILE__, __LINE__);
  // A resolved path is absolute, so it always holds a slash.
  char* slash = std::strrchr(resolved, '/');
  slash[1] = '\0';
  LoadSave_SetBundleRoot(resolved);
  std::free(resolved);
}

// The "-exit" file becomes the next game; it replaces any game already pending.
// A game that could not start still hands over to it, and the process keeps
// status 1 for its end.
void ChooseNextGame() {
  if (Platform_StopSignal() != 0) {
    // Asked to stop: the process ends after this game, whatever was to follow.
    EngineString_Free(g_CommandLine.exitFile);
    EngineString_Free(g_PendingGameFile);
    return;
  }
  if (Runner_StartFailed()) s_exitStatus = 1;
  if (g_CommandLine.exitFile != nullptr) {
    EngineString_Free(g_PendingGameFile);
    g_PendingGameFile = g_CommandLine.exitFile;
    g_CommandLine.exitFile = nullptr;
  }
  Runner_PrepareRestart();
}

void RunPass() {
  MemoryManager::Init();
  g_Console->Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::GetBytesInUse()));
  Runner_ParseCommandLine(g_CommandLineText);
  Boot_ApplyCommandLine();
  if (g_FirstPass && g_CommandLine.gamePath == nullptr) ApplyDefaultGamePath();
  ResolveGamePath();
  g_RunnerRestart = false;

  Runner_EarlyInit();
  Runner_StartUp();
  // A development run's debugger link ("-debugger"), once the game has started;
  // one that waits for its debugger opened it in that wait.
  if (!Runner_StartFailed() && !g_CommandLine.waitForDebugger) Debug_StartRequestedLink();
  Runner_ShowSplashFrames();
  if (Clipboard_AtomsExist()) Clipboard_RequestText();

  while (g_GameRunning) Runner_MainLoopPass();

  Run_End();
  Runner_EndGame();
  Audio_Quit();
  Runner_Shutdown();
  Window_Destroy();

  ChooseNextGame();
  // The next game starts from the state a new process would have.
  Boot_ResetAreas();
  Runner_ResetGlobals();
  g_FirstPass = false;
}

}  // namespace

int Runner_Main(int argc, char** argv) {
  Platform_InstallStopSignals();
  g_Console->Output(
      "\n***************************************\n*     Orvolith Linux Runner V1.3    *\n"
      "***************************************\t \n");

  g_CommandLineText = static_cast<char*>(std::malloc(kCommandLineBlockSize));
  if (g_CommandLineText == nullptr) {
    std::fprintf(stderr, "Unable to allocate the command line\n");
    return 1;
  }
  g_CommandLineInCHeap = true;
  const int leftOut = CommandLine_Join(argc, argv, g_CommandLineText, kCommandLineBlockSize);
  g_Console->Output("CommandLine: %s\n", g_CommandLineText);
  if (leftOut > 0) {
    g_Console->Output("CommandLine: %d argument(s) ignored, the command line is limited to %d bytes\n", leftOut,
                      static_cast<int>(kCommandLineBlockSize));
  }

  s_exitStatus = 0;
  g_RunnerRestart = true;
  while (g_RunnerRestart) RunPass();
  CommandLine_FreeBlock();
  // 1 when a game could not start; otherwise the status the game ended with (game_end), 0 by default.
  return s_exitStatus != 0 ? s_exitStatus : g_ExitStatus;
}

void Runner_MainLoopPass() {
  // SIGINT or SIGTERM: the game ends as if its window had been closed.
  if (const int signal = Platform_TakeStopSignal()) {
    g_Console->Output("%s received: ending the game\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
  }
  if (Platform_StopSignal() != 0) g_PlatformHooks.closeRequested();
  const bool monitorsChanged = Window_DispatchEvents();
  if (Dialog_IsOpen()) Dialog_ProcessOnce();
  if (monitorsChanged) Display_UpdateMonitors(false);
  Run_Frame();
  if (Window_IsDoubleBuffered() && g_GR_SwapLeftToMainLoop) Window_SwapBuffers();
  // Not before the first frame: opening it costs start-up milliseconds.
  if (g_RunTiming.framesDrawn >= 1) Display_OpenInputMethod();
}
