#include "runtime/platform/load_game.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"

// The file is only read here; the container walk and the chunk readers, the
// options file and the debug side file are added with the game-data loader.

namespace {
char* s_gameData = nullptr;
size_t s_gameDataSize = 0;
}  // namespace

void RunnerLoadGame() {
  const char* gamePath = g_CommandLine.gamePath;
  g_DebugConsole->Output("RunnerLoadGame: %s\n", gamePath != nullptr ? gamePath : "(null)");

  // Without a game file there is nothing to run, and Linux offers no file picker.
  if (gamePath == nullptr || gamePath[0] == '\0') std::exit(1);

  char path[kLoadSavePathSize];
  if (LoadSave_BundleFileExists(gamePath)) {
    LoadSave_GetBundlePath(path, gamePath);
  } else {
    // Outside the bundle the name is used as given until save-area paths exist.
    std::snprintf(path, sizeof path, "%s", gamePath);
    g_DebugConsole->Output("not in bundle\n");
  }
  g_DebugConsole->Output("RunnerLoadGame() - %s\n", path);

  auto start = std::chrono::steady_clock::now();
  size_t size = 0;
  char* data = LoadSave_ReadFile(path, &size);
  if (data == nullptr) {
    g_Console->Output("FAILED to load File %s\n", path);
  } else {
    g_DebugConsole->Output("Loaded File %s(%d)\n", path, static_cast<int>(size));
  }
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  g_Console->Output("Reading File %s took %d ms\n", path, static_cast<int>(took.count()));

  if (data == nullptr) {
    char message[1024];
    std::snprintf(message, sizeof message, "Unable to find game!!: %s", gamePath);
    ShowMessage(message);
    std::exit(1);
  }
  UnloadGameData();
  s_gameData = data;
  s_gameDataSize = size;
}

void UnloadGameData() {
  EngineMemory_Free(s_gameData);
  s_gameData = nullptr;
  s_gameDataSize = 0;
}

const char* GameData_Block() { return s_gameData; }
size_t GameData_Size() { return s_gameDataSize; }
