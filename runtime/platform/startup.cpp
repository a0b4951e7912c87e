#include "runtime/platform/startup.h"

#include <cstdio>

#include "runtime/audio/audio_stub.h"
#include "runtime/debug/debug_overlay_stub.h"
#include "runtime/gfx/graphics_stub.h"
#include "runtime/input/input_stub.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/entry.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/load_game.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/thread.h"
#include "runtime/run/run_loop_stub.h"

namespace {
constexpr size_t kRestartCommandLineSize = 4096;
}

// Stub until the start-up sequence lands: only the platform hooks run.
bool Runner_EarlyInit() {
  Platform_EarlyInitHook();
  Platform_EmptyHook();
  return true;
}

// Stub until the start-up sequence lands: the game file is read and the game is
// started; window, graphics, jobs and the chunk walk come with their areas.
void Runner_StartUp() {
  Thread_MarkMainThread();
  g_DebugConsole->Output("Create Error Form\n");
  RunnerLoadGame();
  g_DebugConsole->Output("Get Resolution\n");
  LoadGameData_PreScan(GameData_Block(), GameData_Size());
  g_DebugConsole->Output("IO Init\n");
  IO_Init();
  g_DebugConsole->Output("Process Messages\n");
  Platform_EmptyHook();
  g_DebugConsole->Output("Splash!\n");
  Runner_ShowSplash();
  g_DebugConsole->Output("Start Frame\n");
  GR_D3D_StartFrame();
  g_DebugConsole->Output("Create Load Form\n");
  g_DebugConsole->Output("Do The Work\n");
  Runner_StartGame();
}

// Stub until the start-up sequence lands: there is no game data to prepare yet.
bool Runner_StartGame() {
  if (!LoadGameData()) {
    g_Console->Output("Failed to load the game\n");
    return false;
  }
  g_Console->Output("Run_Start\n");
  Run_Start();
  return true;
}

void Runner_ShowSplash() {}

// Stub until the start-up sequence lands: input and profiler end steps only.
void Runner_EndGame() {
  IO_End();
  Profiler_DumpReport();
}

// Stub until the start-up sequence lands: frees what this pass made so far.
void Runner_Shutdown() {
  UnloadGameData();
  Audio_Quit();
  Platform_Shutdown();
}

void Runner_PrepareRestart() {
  if (g_PendingGameFile == nullptr) return;
  char* block = static_cast<char*>(
      EngineMemory_Alloc(kRestartCommandLineSize, "Corvantis", 1054, false));
  if (block == nullptr) {
    // No command line for the next game: the process ends after this pass.
    EngineString_Free(g_PendingGameFile);
    return;
  }
  std::snprintf(block, kRestartCommandLineSize, "-game \"%s\"", g_PendingGameFile);
  CommandLine_FreeBlock();
  g_CommandLineText = block;
  g_CommandLineInCHeap = false;
  g_RunnerRestart = true;
  EngineString_Free(g_PendingGameFile);
}
