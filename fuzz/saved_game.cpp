// A saved game is outside input (a file of the save area, or any buffer a script
// fills). The game (its default data file beside this program, with its
// compiled code) is started once in its first room; each input is put in a
// buffer and loaded as game_load_buffer loads one: damage must be refused with
// the reason, never crash or overrun, and a snapshot that is accepted must
// replace the running game cleanly.
//
// ORV_SAVED_GAME_SEED=<file> writes the running game's own snapshot there at
// start-up: the seed corpus's whole snapshot is made this way.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/data/buffer.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/thread.h"
#include "runtime/run/frame.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/value/gc.h"
#include "tests/support/loaded_game.h"

namespace {

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string p(path);
  return p.substr(0, p.rfind('/'));
}

LoadedGame* g_game = nullptr;
// The first room's own snapshot: an input that replaced the game is followed by
// it, so that every input meets the same game.
SavedGame* g_start = nullptr;

bool StartGame() {
  g_CommandLine.headless = true;
  g_CommandLine.codeExecution = true;
  g_CommandLine.trace = false;
  g_RunTiming.pacingEnabled = false;
  Thread_MarkMainThread();
  Boot_StartAreas();
  IO_Init();
  const std::string assets = ProgramDir() + "/assets/";
  LoadSave_SetBundleRoot(assets.c_str());
  std::ifstream in(assets + "game.unx", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  g_game = new LoadedGame;
  return g_game->Load(std::move(bytes)) && PrepareGame() && g_game->Start();
}

void EndGame() {
  delete g_start;
  g_start = nullptr;
  if (g_game == nullptr) return;
  // The game's own end events would run its code on a loaded snapshot, whose
  // struct variables came back undefined (the format carries only their kind):
  // the rooms go without them.
  g_game->started = false;
  g_game->EndPass();
  Extension_Free();
  DLL_FreeAll();
  delete g_game;
  g_game = nullptr;
}

// Without a head the collector never runs by itself (and a full collection
// is skipped): what an accepted input made, its arrays above all, is collected
// before the next input, or the run holds every input's garbage until it runs
// out of memory and can no longer tell a real fault of that kind.
void CollectWhatTheInputMade() {
  const bool every = g_GCSettings.collectEveryTick;
  g_GCSettings.collectEveryTick = true;
  GC_Collect(GC_GENERATION_COUNT - 1);
  GC_DrainThread();
  g_GCSettings.collectEveryTick = every;
}

// The running game's snapshot; the seed file gets it too when one is asked for.
bool TakeStart(const char* seedPath) {
  std::unique_ptr<IBuffer> b(Buffer_NewObject(131072, BUFFER_GROW, 1));
  if (!GameSave_Write(b.get())) return false;
  if (seedPath != nullptr) {
    std::ofstream(seedPath, std::ios::binary).write(reinterpret_cast<const char*>(b->data), std::streamsize(b->position));
  }
  g_start = new SavedGame;
  std::string error;
  return GameSave_Read(b.get(), g_start, &error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!StartGame()) {
    std::fprintf(stderr, "fuzz_saved_game: the game's data file could not be started\n");
    std::abort();
  }
  if (!TakeStart(std::getenv("ORV_SAVED_GAME_SEED"))) {
    std::fprintf(stderr, "fuzz_saved_game: the game's own snapshot does not load\n");
    std::abort();
  }
  std::atexit(EndGame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > size_t(INT32_MAX)) return 0;
  std::unique_ptr<IBuffer> buffer(Buffer_NewObject(int32_t(size), BUFFER_GROW, 1));
  if (size > 0) std::memcpy(buffer->data, data, size);
  SavedGame game;
  std::string error;
  if (GameSave_Read(buffer.get(), &game, &error)) {
    GameSave_Apply(game);
    GameSave_Apply(*g_start);
    CollectWhatTheInputMade();
  }
  return 0;
}
