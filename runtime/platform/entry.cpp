/*
 * Runs the game in passes, each a full cycle of start-up, play and shutdown. Runner_Main joins the
 * process arguments into one block; RunPass parses it, settles the game path and bundle root,
 * starts the engine, shows the splash and repeats Runner_MainLoopPass until g_GameRunning clears.
 * Another pass follows when g_RunnerRestart has been set again by then. g_PendingGameFile carries
 * the next game across the shutdown.
 */
#include "runtime/platform/entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/audio/audio_stub.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/dialog.h"
#include "runtime/platform/display.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/startup.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"

char* g_CommandLineText = nullptr;
bool g_CommandLineInCHeap = false;
bool g_RunnerRestart = false;
bool g_FirstPass = true;
bool g_SplashActive = false;
char* g_PendingGameFile = nullptr;

namespace {
// With a swap that waits for a 60 Hz refresh, 180 frames last 3 seconds; at 144 Hz, 1.25 seconds.
constexpr int kSplashFrames = 180;

char* s_splashData = nullptr;
size_t s_splashSize = 0;
Texture* s_splashTexture = nullptr;

// First pass without "-game": the default game beside the program itself.
void ApplyDefaultGamePath() {
  g_Console->Output("-game not provided, defaulting to game.unx\n");
  // This relative path is resolved only after the chdir below, so it is looked up beside the
  // program rather than in the caller's working directory.
  EngineString_Set(g_CommandLine.gamePath, "assets/game.unx", __FILE__, __LINE__);
  const char* exe = Platform_GetExeName();
  const char* slash = std::strrchr(exe, '/');
  if (slash == nullptr) return;
  // The slash is kept: "/opt/game/runner" has its last one at index 9, so the 10 bytes
  // "/opt/game/" are copied, and a program in the root directory still gives "/".
  size_t length = static_cast<size_t>(slash - exe) + 1;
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
  // The full path is copied before the cut below shortens resolved to its directory:
  // "/opt/game/assets/game.unx" leaves "/opt/game/assets/" as the bundle root.
  EngineString_Set(g_CommandLine.gamePath, resolved, __FILE__, __LINE__);
  // A resolved path is absolute, so it always holds a slash.
  char* slash = std::strrchr(resolved, '/');
  slash[1] = '\0';
  LoadSave_SetBundleRoot(resolved);
  // realpath allocated this with malloc, so it goes back to the C heap and not to the memory
  // manager.
  std::free(resolved);
}

void ShowSplashFrames() {
  if (!LoadSave_BundleFileExists("splash.png")) return;
  g_SplashActive = true;
  // Paced only by the buffer swap of each frame.
  for (int frame = 0; frame < kSplashFrames; ++frame) {
    GR_D3D_StartFrame();
    Runner_LoadSplash(1);
    GR_D3D_EndFrame(true);
    Window_ProcessEvents();
  }
  Runner_LoadSplash(-1);
  g_SplashActive = false;
}

void RunPass() {
  // Comes before the path handling below, which allocates engine memory.
  MemoryManager::Init();
  g_Console->Output("MemoryManager allocated: %d\n", static_cast<int>(MemoryManager::GetBytesInUse()));
  Runner_ParseCommandLine(g_CommandLineText);
  if (g_FirstPass && g_CommandLine.gamePath == nullptr) ApplyDefaultGamePath();
  ResolveGamePath();
  // Cleared before the game starts, so a restart requested during play is still set when
  // Runner_Main tests it.
  g_RunnerRestart = false;

  Runner_EarlyInit();
  Runner_StartUp();
  ShowSplashFrames();
  if (Clipboard_AtomsExist()) Clipboard_RequestText();

  while (g_GameRunning) Runner_MainLoopPass();

  Run_End();
  Runner_EndGame();
  Audio_Quit();
  Runner_Shutdown();
  Window_Destroy();

  // The "-exit" file becomes the next game; it replaces any game already pending.
  if (g_CommandLine.exitFile != nullptr) {
    EngineString_Free(g_PendingGameFile);
    g_PendingGameFile = g_CommandLine.exitFile;
    // The text changes owner without a copy; left set, this holder would share one block with
    // g_PendingGameFile.
    g_CommandLine.exitFile = nullptr;
  }
  Runner_PrepareRestart();
  Runner_ResetGlobals();
  g_FirstPass = false;
}
}  // namespace

// The flag picks the matching allocator, since neither heap can free the other's blocks. Both
// globals are then reset, leaving no pointer to the freed block.
void CommandLine_FreeBlock() {
  if (g_CommandLineInCHeap) {
    std::free(g_CommandLineText);
  } else {
    MemoryManager::Free(g_CommandLineText);
  }
  g_CommandLineText = nullptr;
  g_CommandLineInCHeap = false;
}

int Runner_Main(int argc, char** argv) {
  g_Console->Output(
      "\n***************************************\n*     Orvolith Linux Runner V1.3    *\n"
      "***************************************\t \n");

  // Taken from the C heap because MemoryManager::Init first runs later, in RunPass.
  g_CommandLineText = static_cast<char*>(std::malloc(kCommandLineBlockSize));
  if (g_CommandLineText == nullptr) {
    std::fprintf(stderr, "Unable to allocate the command line\n");
    return 1;
  }
  g_CommandLineInCHeap = true;
  int leftOut = CommandLine_Join(argc, argv, g_CommandLineText, kCommandLineBlockSize);
  g_Console->Output("CommandLine: %s\n", g_CommandLineText);
  if (leftOut > 0) {
    g_Console->Output("CommandLine: %d argument(s) ignored, the command line is limited to %d bytes\n",
                      leftOut, static_cast<int>(kCommandLineBlockSize));
  }

  g_RunnerRestart = true;
  while (g_RunnerRestart) RunPass();
  // 0 unless the game ended with a status of its own (game_end).
  return g_ExitStatus;
}

void Runner_MainLoopPass() {
  bool monitorsChanged = Window_DispatchEvents();
  if (Dialog_IsOpen()) Dialog_ProcessOnce();
  if (monitorsChanged) Display_UpdateMonitors(false);
  Run_Frame();
  if (Window_IsDoubleBuffered() && g_GR_SwapLeftToMainLoop) Window_SwapBuffers();
}

// s_splashData doubles as the loaded mark: while it is set the file is not read again, and -1
// clears it so that a later call loads afresh. The frame number itself changes nothing in what is
// drawn.
void Runner_LoadSplash(int frame) {
  if (frame == -1) {
    MemoryManager::Free(s_splashData);
    s_splashData = nullptr;
    s_splashSize = 0;
    return;
  }
  if (frame < 0) return;

  if (s_splashData == nullptr) {
    s_splashData = LoadSave_ReadBundleFile("splash.png", &s_splashSize);
    if (s_splashData == nullptr) {
      std::fputs("Unable to load the splash file\n", stderr);
      std::exit(1);
    }
    Texture::CreateFromFile(s_splashData, s_splashSize, &s_splashTexture, 0, 1);
  }

  int width = 0;
  int height = 0;
  Window_GetSize(&width, &height);
  GR_Draw_Clear(0xFF000000u);
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetView(0, 0, width, height, 0.0f);

  // Two triangles over the whole window, white, the texture stretched across.
  auto* v = static_cast<VertexTCP*>(Graphics::AllocVerts(4, s_splashTexture, sizeof(VertexTCP), 6));
  if (v == nullptr) return;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // Each row pairs a texture coordinate from 0 to 1 with a window pixel: at 1280 x 720 the third
  // vertex maps (1, 1) to (1280, 720).
  const VertexTCP quad[6] = {
      {0, 0, 0xFFFFFFFFu, 0, 0, 0}, {1, 0, 0xFFFFFFFFu, w, 0, 0}, {1, 1, 0xFFFFFFFFu, w, h, 0},
      {1, 1, 0xFFFFFFFFu, w, h, 0}, {0, 1, 0xFFFFFFFFu, 0, h, 0}, {0, 0, 0xFFFFFFFFu, 0, 0, 0},
  };
  std::memcpy(v, quad, sizeof quad);
}
