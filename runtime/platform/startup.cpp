/*
 * Takes the game process through its life: early initialisation, start-up, preparation of the
 * loaded game, end of game, shutdown and the hand-over to a next game. Start-up runs from the job
 * manager and memory through game file, window and graphics to Runner_StartGame, which loads the
 * data, calls PrepareGame and starts the run. The sequences are fixed lists of calls working on
 * global state, so the order of steps matters. The outer ones run under a guard that gives an
 * escaped script exception to the unhandled-exception handler, and step names go to an optional
 * log.
 */
#include "runtime/platform/startup.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "runtime/audio/audio_lifecycle_stub.h"
#include "runtime/audio/audio_stub.h"
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/data/ds_builtins.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/debug/debug_lifecycle_stub.h"
#include "runtime/debug/debug_overlay_stub.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gfx_lifecycle_stub.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/input/input_lifecycle_stub.h"
#include "runtime/input/input_stub.h"
#include "runtime/io/file_handles.h"
#include "runtime/net/network_lifecycle_stub.h"
#include "runtime/particle/particle_lifecycle_stub.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/display.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/entry.h"
#include "runtime/platform/file_locations.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/job_manager.h"
#include "runtime/platform/load_game.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/room_stub.h"
#include "runtime/run/run_lifecycle_stub.h"
#include "runtime/script/breakpoints.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/sequence/sequence_lifecycle_stub.h"
#include "runtime/ui/ui_lifecycle_stub.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_thread.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/struct.h"
#include "runtime/world/object_lists.h"
#include "runtime/world/world_lifecycle_stub.h"

namespace {

constexpr size_t kRestartCommandLineSize = 4096;

// Not owned: the caller of Runner_SetStepLog keeps the vector alive until it sets another log or
// null.
std::vector<std::string>* s_stepLog = nullptr;
bool s_releaseMode = false;

// Names the step for the tests' step log; the steps themselves are plain calls.
void Step(const char* name) {
  if (s_stepLog != nullptr) s_stepLog->emplace_back(name);
}

void Trace(const char* line) { g_DebugConsole->Output("%s", line); }
void ConsoleTrace(const char* line) { g_Console->Output("%s", line); }

// A script exception that leaves a start-up or shutdown sequence has no script
// catch left to take it.
template <class Fn>
auto RunGuarded(Fn&& fn) -> decltype(fn()) {
  // One guard covers the whole sequence, so an exception skips every step after the one that
  // threw; nothing is resumed or rolled back here.
  try {
    return fn();
  } catch (QkKwLException& caught) {
    Code_HandleUnhandledException(&caught.value);
  }
}

// The window takes its size, flags and caption from the loaded game header.
void ApplyHeaderToWindow() {
  if (!g_GameHeader.loaded) return;
  // A size of 0 in the header keeps the present setting; width and height are decided separately.
  if (g_GameHeader.windowWidth > 0) g_WindowSettings.windowWidth = static_cast<int32_t>(g_GameHeader.windowWidth);
  if (g_GameHeader.windowHeight > 0) g_WindowSettings.windowHeight = static_cast<int32_t>(g_GameHeader.windowHeight);
  g_WindowSettings.windowFlags = g_GameHeader.windowFlags;
  g_WindowSettings.displayName = g_GameHeader.displayName;
}

// -headless without an X server to talk to: the runner goes on without a window
// instead of ending at the display (a window could not be used anyway).
bool RunWithoutWindow() {
  // Without -headless the answer is no even when DISPLAY is unset, so Display_Open is still tried.
  if (!g_CommandLine.headless) return false;
  const char* display = std::getenv("DISPLAY");
  return display == nullptr || display[0] == '\0';
}

bool EarlyInitSteps() {
  Step("BuiltinImages_Register");
  BuiltinImages_Register();
  Step("Timing_Init");
  Timing_Init();
  Step("CRC32_InitTable");
  CRC32_InitTable();
  Platform_EarlyInitHook();
  Step("Platform_CreateTempDirectory");
  Platform_CreateTempDirectory();
  Step("GR_Draw_InitCircleTable");
  GR_Draw_InitCircleTable();
  Step("setlocale");
  // ".UTF8" is the form other platforms know; glibc needs a language part.
  if (std::setlocale(LC_CTYPE, ".UTF8") == nullptr) std::setlocale(LC_CTYPE, "C.UTF-8");
  // Keeps the dot as decimal separator in printf and strtod; a locale with a comma would change
  // how numbers are written and parsed.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "");
  Step("ViewTable_Init");
  ViewTable_Init();
  Step("Particle_InitSystems");
  Particle_InitSystems();
  Step("Run_InitScoreCaptions");
  Run_InitScoreCaptions();
  Step("TimeSource_Init");
  TimeSource_Init();
  Step("BuiltinVariable_Init");
  BuiltinVariable_Init();
  Step("Path_ClearTable");
  Path_ClearTable();
  Step("HighScore_ResetNames");
  HighScore_ResetNames();
  Step("Run_ResetCounters");
  Run_ResetCounters();
  Step("Camera_RegisterBuiltins");
  Camera_RegisterBuiltins();
  Platform_EmptyHook();
  return true;
}

void StartUpSteps() {
  Thread_MarkMainThread();
  Trace("Create Error Form\n");
  Step("JobManager");
  // Non-null on a restart, when start-up runs again in the same process.
  if (g_pJobManager != nullptr) {
    // The previous pass's workers end before the new manager starts.
    g_pJobManager->StopAll();
    delete g_pJobManager;
  }
  g_pJobManager = new JobManager();
  g_pJobManager->Init();
  Step("TextureLoadManager_Create");
  TextureLoadManager_Create();
  Step("MemoryManager_Init");
  MemoryManager::Init();
  StringMutex_Create();
  Step("RunnerLoadGame");
  RunnerLoadGame();
  Trace("Get Resolution\n");
  Step("LoadGameData_PreScan");
  LoadGameData_PreScan(GameData_Block(), GameData_Size());
  Trace("Create Window\n");
  Step("Display_Open");
  // Must come before Display_Open, which is given the width and height set here.
  ApplyHeaderToWindow();
  // Only the window is skipped; graphics, input and the game itself are still attempted below.
  if (RunWithoutWindow()) {
    g_Console->Output("No X display: running headless without a window\n");
  } else {
    Display_Open(g_WindowSettings.windowWidth, g_WindowSettings.windowHeight);
  }
  Trace("Init Graphics\n");
  // A graphics failure ends start-up here: no IO_Init, no first frame and no Runner_StartGame.
  if (!Runner_InitGraphics()) return;
  Trace("IO Init\n");
  Step("IO_Init");
  IO_Init();
  Trace("Process Messages\n");
  Platform_EmptyHook();
  Trace("Splash!\n");
  Runner_ShowSplash();
  Trace("Start Frame\n");
  Step("GR_D3D_StartFrame");
  GR_D3D_StartFrame();
  Trace("Part Create Textures\n");
  Step("Particle_CreateTextures");
  Particle_CreateTextures();
  Trace("Debug Init Remote Interface\n");
  Trace("VM Init\n");
  Step("Breakpoints_Clear");
  Breakpoints_Clear();
  if (g_CommandLine.wallpaper) {
    Trace("Wallpaper Network\n");
    Step("Wallpaper_StartNetwork");
    Wallpaper_StartNetwork();
  }
  Trace("Create Load Form\n");
  Trace("Do The Work\n");
  // The result is dropped because each way to fail has already put out its own message.
  Runner_StartGame();
}

// Runs in one fixed order and also before a restart, so state that a later start-up reuses must be
// reset here, not just freed.
void ShutdownSteps() {
  Step("Gesture_Shutdown");
  Gesture_Shutdown();
  Step("Network_FreeAllSockets");
  Network_FreeAllSockets();
  Step("Sequence_Shutdown");
  Sequence_Shutdown();
  Step("HighScore_Save");
  HighScore_Save();
  Step("Function_Reset");
  Function_Reset();
  Step("MPGrid_FreeAll");
  MPGrid_FreeAll();
  Step("Room_FreeAll");
  Room_FreeAll();
  Step("Instance_DeleteAll");
  Instance_DeleteAll();
  Step("Run_FreeInstances");
  Run_FreeInstances();
  Step("ObjectLists_Free");
  ObjectLists_Free();
  Step("Particle_Shutdown");
  Particle_Shutdown();
  Step("Sprite_FreeAll");
  Sprite_FreeAll();
  Step("Platform_RemoveTempDirectory");
  Platform_RemoveTempDirectory();
  Step("Graphics_Shutdown");
  VertexFormat_FreeAll();
  Graphics_Shutdown();
  Step("Texture_FreeAll");
  Background_FreeAll();
  Texture_FreeAll();
  Step("Script_Free");
  Script_Free();
  // The code table points at rows of this load; a restart builds its own.
  Code_FreeTable();
  BuiltinVariable_Reset();
  Step("Font_FreeAll");
  Font_FreeAll();
  Font_ResetDefault();
  Step("File_CloseAll");
  File_CloseAll();
  Step("TimeLine_FreeAll");
  TimeLine_FreeAll();
  TimeSource_Shutdown();
  Step("UnloadGameData");
  // Comes after Code_FreeTable, so the code table does not outlive the rows it points at.
  UnloadGameData();
  Step("FlexPanel_Shutdown");
  FlexPanel_Shutdown();
  Profiler_Free();
  Step("Audio_Quit");
  Audio_Quit();
  Step("Surface_FreeAll");
  Surface_FreeAll();
  GR_D3D_ForgetDisplay();
  Step("Platform_Shutdown");
  Platform_Shutdown();
  Step("DS_FreeAll");
  Buffer_FreeAll();
  DS_FreeAll();
  Step("GC_Shutdown");
  // The collector thread is stopped first, so the full collections below do not run beside it.
  GC_StopThread();
  GC_CollectAllAndDispose();
  Object_DeleteAll();
  // A second collection takes what only the object definitions deleted above had kept reachable.
  GC_CollectAllAndDispose();
  GC_ResetGenerations();
  GC_ReleaseRoots();
  // The prototypes went with the collection; the next pass makes its own.
  Struct_ResetPrototypes();
  Script_ForgetMethodPrototype();
}

}  // namespace

bool Runner_EarlyInit() {
  return RunGuarded(EarlyInitSteps);
}

void Runner_StartUp() { RunGuarded(StartUpSteps); }

// Reads the sizes left by ApplyHeaderToWindow, so it belongs after that step.
bool Runner_InitGraphics() {
  Trace("GR_D3D_Init()\n");
  Step("GR_D3D_Init");
  // The texture steps below depend on an initialised device, so a failure here returns before
  // either of them.
  if (!GR_D3D_Init(g_Window.display, g_WindowSettings.windowWidth, g_WindowSettings.windowHeight,
                   g_GameHeader.windowFlags)) {
    return false;
  }
  Trace("Tileset_InitTextures()\n");
  Step("Tileset_InitTextures");
  Tileset_InitTextures();
  Trace("Sprite_InitTextures()\n");
  Step("Sprite_InitTextures");
  Sprite_InitTextures();
  return true;
}

bool Runner_StartGame() {
  // Seeds only the C library's rand; the Random_ functions keep a state of their own.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  CRC32_InitTable();
  Step("LoadGameData");
  // The steps below work on the loaded data, so a failed load returns before the globals are set
  // up.
  if (!LoadGameData()) {
    g_Console->Output("Failed to load the game\n");
    return false;
  }
  ConsoleTrace("Variable_Global_Init()\n");
  Step("Variable_Global_Init");
  Variable_Global_Init();
  ConsoleTrace("PrepareGame()\n");
  // Run_Start is reached only when every checked preparation step succeeded.
  if (!PrepareGame()) return false;
  ConsoleTrace("Run_Start\n");
  Step("Run_Start");
  Run_Start();
  Step("Audio_PostSystemStatus");
  Audio_PostSystemStatus();
  return true;
}

// Stops at the first step that reports failure, shows which one it was and returns false; steps
// already done are not undone here. Only the script, time line and sequence steps report a result
// that is checked.
bool PrepareGame() {
  ConsoleTrace("Audio_Init()\n");
  Step("Audio_Init");
  Audio_Init();
  Step("Gamepad_InitLinux");
  Gamepad_InitLinux();
  ConsoleTrace("Game_Prepare()\n");
  Step("Game_Prepare");
  Game_Prepare();
  ConsoleTrace("Script_Prepare() \n");
  Step("Script_Prepare");
  if (!Script_Prepare()) {
    ShowMessage("Failed to compile the scripts.");
    return false;
  }
  ConsoleTrace("TimeLine_Prepare() \n");
  Step("TimeLine_Prepare");
  if (!TimeLine_Prepare()) {
    ShowMessage("Failed to compile the actions in the time lines.");
    return false;
  }
  ConsoleTrace("Object_Prepare() \n");
  Step("Object_Prepare");
  Object_Prepare();
  ConsoleTrace("Room_Prepare() \n");
  Step("Room_Prepare");
  Room_Prepare();
  Step("Sequence_Prepare");
  if (!Sequence_Prepare()) {
    ShowMessage("Failed to prepare Sequences");
    return false;
  }
  Step("RenderStateManager_SaveStates");
  RenderStateManager_SaveStates();
  ConsoleTrace("Finished PrepareGame() \n");
  return true;
}

void Runner_ShowSplash() {}

void Runner_EndGame() {
  RunGuarded([] {
    Step("IO_End");
    IO_End();
    Step("Profiler_DumpReport");
    Profiler_DumpReport();
  });
}

void Runner_Shutdown() { RunGuarded(ShutdownSteps); }

// Turns a pending game file into the next command line and sets the restart flag; without one it
// changes nothing, and the flag stays as it was. On a failed allocation the pending name is
// released and the flag is not set.
void Runner_PrepareRestart() {
  if (g_PendingGameFile == nullptr) return;
  char* block = static_cast<char*>(
      MemoryManager::Alloc(kRestartCommandLineSize, "Corvantis", 1054, false));
  if (block == nullptr) {
    // No command line for the next game: the process ends after this pass.
    EngineString_Free(g_PendingGameFile);
    return;
  }
  // Copies the name before it is released below. The wrapper adds 8 characters, so with the
  // terminator a name of up to 4087 characters fits whole in the 4096 bytes.
  std::snprintf(block, kRestartCommandLineSize, "-game \"%s\"", g_PendingGameFile);
  // The old block goes before the pointer and the heap flag are replaced, as both still describe
  // it at this point.
  CommandLine_FreeBlock();
  g_CommandLineText = block;
  // This block came from MemoryManager, so it must not be released with the C library's free.
  g_CommandLineInCHeap = false;
  g_RunnerRestart = true;
  EngineString_Free(g_PendingGameFile);
}

// The data-structure builtins and the vertex writers rebind themselves when they
// land; until then the flag is only kept.
void Runner_SetReleaseMode(bool release) {
  s_releaseMode = release;
  // The sense is inverted: release true turns the grid checks off.
  DS_SetGridChecks(!release);
}
bool Runner_GetReleaseMode() { return s_releaseMode; }

void Runner_SetStepLog(std::vector<std::string>* log) { s_stepLog = log; }
