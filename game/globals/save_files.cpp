// The record files' shared reading and reporting (game/globals/save_files.h).
#include "game/globals/save_files.h"

#include "game/kwl/kwl.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

using namespace kwl;

namespace game {

bool ReadWholeSaveFile(const char* name, std::string* out) {
  size_t size = 0;
  char* data = LoadSave_ReadSaveFile(name, &size);
  if (data == nullptr) return false;
  out->assign(data, size);
  MemoryManager::Free(data);
  return true;
}

bool WriteRecordFiles(const RecordFiles& files, const std::string& bytes, std::string* reason) {
  if (LoadSave_SaveFileExists(files.main)) {
    std::string previous;
    if (!ReadWholeSaveFile(files.main, &previous)) {
      *reason = files.mainUnreadable;
      return false;
    }
    if (files.readsAsRecord(previous) && !LoadSave_WriteSaveFile(files.backup, previous.data(), previous.size())) {
      *reason = files.backupFailed;
      return false;
    }
  }
  if (!LoadSave_WriteSaveFile(files.main, bytes.data(), bytes.size())) {
    *reason = files.mainFailed;
    return false;
  }
  return true;
}

void ReportToPlayer(const std::string& message) {
  Call(kFn<"show_debug_message">, message.c_str());
  Call(kFn<"show_message_async">, message.c_str());
}

}  // namespace game
