/*
 * Takes one pass of the program from bare process to running game, then winds it down and may set
 * up the next pass. Runner_StartUp runs StartUpSteps, which brings up graphics through
 * Runner_InitGraphics and then hands over to Runner_StartGame and, inside it, PrepareGame. A false
 * result from any of these travels back up to StartUpSteps and is kept in s_startFailed, because
 * Runner_StartUp itself returns nothing. Runner_EarlyInit has to run first in a pass, since it
 * clears that flag.
 */
#include "runtime/boot/startup.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "runtime/audio/audio.h"
#include "runtime/audio/audio_tick.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/entry.h"
#include "runtime/boot/load_game.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/input_state.h"
#include "runtime/input/input_frames.h"
#include "runtime/net/network_lifecycle.h"
#include "runtime/net/wallpaper/wallpaper_link.h"
#include "runtime/particle/particle_lifecycle.h"
#include "runtime/platform/builtin_images.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/display.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/value/code_error.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/exception.h"
#include "runtime/script/script_table.h"
#include "runtime/sprite/sprite.h"
#include "runtime/script/variable_access.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/value/object_def.h"
#include "runtime/value/ref_string.h"
#include "runtime/world/timeline.h"
#include "runtime/world/background.h"

namespace {

constexpr size_t kRestartCommandLineSize = 4096;

bool s_startFailed = false;

// The line goes through "%s", so a percent sign in it is printed and not read as a format.
void Trace(const char* line) { g_DebugConsole->Output("%s", line); }
void ConsoleTrace(const char* line) { g_Console->Output("%s", line); }

// A script exception that leaves a start-up or shutdown sequence has no script
// catch left to take it.
template <class Fn>
auto RunGuarded(Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (QkKwLException& caught) {
    Code_HandleUnhandledException(&caught.value);
  }
}

// The window takes its size, flags and caption from the loaded game header.
void ApplyHeaderToWindow() {
  // Without a loaded header the settings keep the values they already had.
  if (!g_GameHeader.loaded) return;
  // A zero size in the header leaves the present setting alone; flags and caption are taken over
  // even when they are zero or empty.
  if (g_GameHeader.windowWidth > 0) g_WindowSettings.windowWidth = static_cast<int32_t>(g_GameHeader.windowWidth);
  if (g_GameHeader.windowHeight > 0) g_WindowSettings.windowHeight = static_cast<int32_t>(g_GameHeader.windowHeight);
  g_WindowSettings.windowFlags = g_GameHeader.windowFlags;
  g_WindowSettings.displayName = g_GameHeader.displayName;
}

void StartUpSteps() {
  Thread_MarkMainThread();
  Trace("Create Error Form\n");
  // Non-null here means an earlier pass of the restart loop left its manager behind.
  if (g_pJobManager != nullptr) {
    // The previous pass's workers end before the new manager starts.
    g_pJobManager->StopAll();
    delete g_pJobManager;
  }
  g_pJobManager = new JobManager();
  g_pJobManager->Init();
  TextureLoadManager_Create();
  MemoryManager::Init();
  StringMutex_Create();
  RunnerLoadGame();
  Trace("Get Resolution\n");
  LoadGameData_PreScan(GameData_Block(), GameData_Size());
  Trace("Create Window\n");
  // Has to precede Display_Open, which is given the size these settings hold.
  ApplyHeaderToWindow();
  Display_Open(g_WindowSettings.windowWidth, g_WindowSettings.windowHeight);
  Trace("Init Graphics\n");
  // Without a device the remaining steps are skipped, so neither the particle textures nor the
  // game start is tried.
  if (!Runner_InitGraphics()) {
    s_startFailed = true;
    return;
  }
  Trace("IO Init\n");
  IO_Init();
  Trace("Process Messages\n");
  Platform_EmptyHook();
  Trace("Splash!\n");
  Runner_ShowSplash();
  Trace("Start Frame\n");
  GR_D3D_StartFrame();
  Trace("Part Create Textures\n");
  Particle_CreateTextures();
  Trace("Debug Init Remote Interface\n");
  Trace("VM Init\n");
  Breakpoints_Clear();
  if (g_CommandLine.wallpaper) {
    Trace("Wallpaper Network\n");
    LiveWallpaper_Start();
  }
  Trace("Create Load Form\n");
  Trace("Do The Work\n");
  if (!Runner_StartGame()) s_startFailed = true;
}

}  // namespace

bool Runner_EarlyInit() {
  // The flag is a global and outlives a restart, so a failed pass would otherwise mark the next
  // one as failed too.
  s_startFailed = false;
  return RunGuarded([] {
    BuiltinImages_Register();
    Boot_StartAreas();
    Platform_EmptyHook();
    return true;
  });
}

void Runner_StartUp() { RunGuarded(StartUpSteps); }

bool Runner_InitGraphics() {
  Trace("GR_D3D_Init()\n");
  // The texture steps below need the device, so its failure returns before either of them runs.
  if (!GR_D3D_Init(g_Window.display, g_WindowSettings.windowWidth, g_WindowSettings.windowHeight,
                   g_GameHeader.windowFlags)) {
    return false;
  }
  Trace("Tileset_InitTextures()\n");
  Tileset_InitTextures();
  Trace("Sprite_InitTextures()\n");
  Sprite_InitTextures();
  return true;
}

bool Runner_StartGame() {
  // The seed has a resolution of one second: two starts within the same second get the same rand
  // sequence.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  CRC32_InitTable();
  if (!LoadGameData()) {
    g_Console->Output("Failed to load the game\n");
    return false;
  }
  ConsoleTrace("Variable_Global_Init()\n");
  Variable_Global_Init();
  ConsoleTrace("PrepareGame()\n");
  // PrepareGame has already shown its own message on failure, so nothing is printed here.
  if (!PrepareGame()) return false;
  ConsoleTrace("Run_Start\n");
  Run_Start();
  Audio_PostSystemStatus();
  return true;
}

// Stops at the first step that reports failure, and the steps before it are not undone here.
// Object_Prepare and Room_Prepare give no result to test.
bool PrepareGame() {
  ConsoleTrace("Audio_Init()\n");
  Audio_Init();
  Gamepad_InitLinux();
  ConsoleTrace("Game_Prepare()\n");
  Game_Prepare();
  ConsoleTrace("Script_Prepare() \n");
  if (!Script_Prepare()) {
    ShowMessage("Failed to compile the scripts.");
    return false;
  }
  ConsoleTrace("TimeLine_Prepare() \n");
  if (!TimeLine_Prepare()) {
    ShowMessage("Failed to compile the actions in the time lines.");
    return false;
  }
  ConsoleTrace("Object_Prepare() \n");
  Object_Prepare();
  ConsoleTrace("Room_Prepare() \n");
  Room_Prepare();
  if (!Sequence_Prepare()) {
    ShowMessage("Failed to prepare Sequences");
    return false;
  }
  g_States.SaveStates();  // the render state PrepareGame leaves
  ConsoleTrace("Finished PrepareGame() \n");
  return true;
}

void Runner_ShowSplash() {}

void Runner_EndGame() {
  RunGuarded([] {
    IO_End();
    Profiler_DumpReport();
  });
}

void Runner_Shutdown() { RunGuarded(Boot_ShutdownAreas); }

bool Runner_StartFailed() { return s_startFailed; }

void Runner_PrepareRestart() {
  // With no pending file the restart flag and the command line stay as they are.
  if (g_PendingGameFile == nullptr) return;
  char* block = static_cast<char*>(MemoryManager::Alloc(kRestartCommandLineSize, "Corvantis", 1054, false));
  if (block == nullptr) {
    // No command line for the next game: the process ends after this pass.
    EngineString_Free(g_PendingGameFile);
    return;
  }
  // The block fits a path of 4087 characters: 4096 less seven for -game, the space and the opening
  // quote, one for the closing quote and one for the terminator.
  std::snprintf(block, kRestartCommandLineSize, "-game \"%s\"", g_PendingGameFile);
  // The old block goes after the new text is complete, so a failed allocation above leaves the old
  // command line in place.
  CommandLine_FreeBlock();
  g_CommandLineText = block;
  // Records that this block came from MemoryManager and not from the C heap.
  g_CommandLineInCHeap = false;
  g_RunnerRestart = true;
  // The next game starts with errors shown again: an error of this one must
  // not silence its start-up, its Clean Up or its dialogs.
  g_CodeErrorAbort = false;
  EngineString_Free(g_PendingGameFile);
}
