#include "runtime/run/saved_game/saved_game_queue.h"

#include <memory>
#include <string>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/console.h"
#include "runtime/run/frame.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/value/code_error.h"

namespace {

constexpr int32_t kSaveBufferSize = 131072;

// The waiting load: a script's buffer by index, or a file's own buffer.
int32_t g_PendingIndex = -1;
std::unique_ptr<IBuffer> g_PendingFile;

void NoteLoadQueued() {
  Run_DebuggerEvent("Load game");
}

// The file a load of the name reads: the save area's, else the bundle's; the
// save-area path when neither has it (the name itself when it is refused).
std::string LoadPathOf(const char* name) {
  char path[kLoadSavePathSize];
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name) && LoadSave_GetBundlePath(path, name) == 0) {
    return path;
  }
  return LoadSave_GetSavePath(path, name) == 0 ? std::string(path) : std::string(name);
}

}  // namespace

bool GameLoad_Pending() { return g_PendingIndex >= 0 || g_PendingFile != nullptr; }

void GameLoad_Reset() {
  g_PendingIndex = -1;
  g_PendingFile.reset();
}

bool GameLoad_QueueBuffer(int32_t bufferIndex) {
  if (g_PendingFile != nullptr) {
    g_Console->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  if (Buffer_Get(bufferIndex) == nullptr) {
    g_Console->Output("WARNING: No buffer available for %d\n", bufferIndex);
    return false;
  }
  g_PendingIndex = bufferIndex;
  NoteLoadQueued();
  return true;
}

bool GameLoad_QueueFile(const char* name) {
  if (name == nullptr) {
    g_Console->Output("WARNING: Game load failed, null filename passed\n");
    return false;
  }
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  if (!Buffer_ReadWholeFile(name, &bytes, &length)) {
    g_Console->Output("WARNING: Game load failed, %s not found\n", LoadPathOf(name).c_str());
    return false;
  }
  std::unique_ptr<IBuffer> buffer(Buffer_NewObject(0, BUFFER_GROW, 1));
  buffer->InitFromMemory(bytes, length, BUFFER_GROW, 1, true);
  if (g_PendingFile != nullptr) {
    g_Console->Output("WARNING: Load game being ignored due to load game already queued\n");
    return false;
  }
  g_PendingIndex = -1;
  g_PendingFile = std::move(buffer);
  NoteLoadQueued();
  return true;
}

bool GameLoad_RunQueued() {
  if (!GameLoad_Pending()) return false;
  std::unique_ptr<IBuffer> file = std::move(g_PendingFile);
  const int32_t index = g_PendingIndex;
  g_PendingIndex = -1;
  IBuffer* buffer = file != nullptr ? file.get() : Buffer_Get(index);
  if (buffer == nullptr) {
    g_Console->Output("WARNING: No buffer available for %d\n", index);
    return false;
  }
  SavedGame game;
  std::string error;
  if (!GameSave_Read(buffer, &game, &error)) {
    // A snapshot of another build of the game is a script error; damaged or
    // foreign bytes change nothing and the load reports false.
    if (error == kSaveFormatChanged) Code_Error("%s", kSaveFormatChanged);
    return false;
  }
  // Globals made or dropped since the save: raised, and the load goes on when
  // the error is swallowed.
  if (game.globals.variableCount != SavedGlobals_CurrentCount()) Code_Error("%s", kSaveFormatChanged);
  GameSave_Apply(game);
  return true;
}

bool GameSave_ToFile(const char* name) {
  std::unique_ptr<IBuffer> buffer(Buffer_NewObject(kSaveBufferSize, BUFFER_GROW, 1));
  if (!GameSave_Write(buffer.get())) return false;
  return name != nullptr && LoadSave_WriteSaveFile(name, buffer->data, buffer->position);
}
