// The game data file is outside input: any bytes given as the game file must be
// pre-scanned, dispatched to every area's chunk reader and freed again by the
// areas' own shutdown, without reading outside the block, running away or
// allocating out of proportion to the file. Each input is one pass of the areas'
// life: start, load, shutdown, reset between games.
#include <cstdint>
#include <cstring>

#include "runtime/boot/area_table.h"
#include "runtime/boot/chunk_dispatch.h"
#include "runtime/boot/command_line_apply.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_chunks.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_link.h"

namespace {

// An unresolvable name ends the runner; here the load goes on with the next input.
void KeepGoing(const char*) {}

bool SetUp() {
  static DummyConsole quiet;
  g_Console = &quiet;
  // Not headless: the collector's shutdown then frees what each input made, so
  // every input ends with the memory it started with.
  Runner_ParseCommandLine("");
  Boot_ApplyCommandLine();
  g_GameDataFatal = KeepGoing;
  // Script errors raised while loading (a background list, a bad size) are noted, not thrown.
  g_CodeErrorSwallow = true;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  // The readers patch the block in place, as they do the file read from disk.
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size > 0 ? size : 1, __FILE__, __LINE__, false));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  CompiledCodeLink link;
  CompiledCode_InitLink(&link);
  GameData_SetLink(&link);

  Boot_StartAreas();
  LoadGameData_PreScan(block, size);
  LoadGameData_ProcessChunks(block, size);
  Boot_ShutdownAreas();
  Boot_ResetAreas();

  GameData_SetLink(nullptr);
  MemoryManager::Free(block);
  return 0;
}
