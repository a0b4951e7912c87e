// The record files' shared reading and reporting (game/globals/save_files.h).
#include "game/globals/save_files.h"

#include "game/kwl/kwl.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"

using namespace kwl;

namespace game {

// On failure `out` keeps what it held, since it is assigned only after the read has succeeded.
bool ReadWholeSaveFile(const char* name, std::string* out) {
  size_t size = 0;
  char* data = LoadSave_ReadSaveFile(name, &size);
  if (data == nullptr) return false;
  // The size is passed because the data may hold zero bytes, and the copy must be made before the
  // buffer is freed.
  out->assign(data, size);
  MemoryManager::Free(data);
  return true;
}

bool WriteRecordFiles(const RecordFiles& files, const std::string& bytes, std::string* reason) {
  // With no main file yet, as on a first save, there is nothing to keep and the backup is left
  // alone.
  if (LoadSave_SaveFileExists(files.main)) {
    std::string previous;
    if (!ReadWholeSaveFile(files.main, &previous)) {
      *reason = files.mainUnreadable;
      return false;
    }
    // The backup is written before the main file is touched, so a failure here returns with the
    // main file still in place.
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

void ReportToPlayer(const std::string& message) { Call(kFn<"show_message_async">, message.c_str()); }

void RaiseReason(const std::string& reason) { Code_ErrorText(reason.c_str()); }

bool CatchRaised(const std::function<void()>& steps, Value* raised) {
  // A swallowed error would let the steps go on past the one that failed.
  struct Raising {
    // Saved by the member initialiser, which runs before the constructor's body clears the flag.
    // The destructor puts it back on a normal return and during unwinding, so it is restored
    // before the catch block runs.
    bool swallow = g_CodeErrorSwallow;
    Raising() { g_CodeErrorSwallow = false; }
    ~Raising() { g_CodeErrorSwallow = swallow; }
  };
  try {
    const Raising raising;
    steps();
    return true;
  } catch (QkKwLException& e) {
    *raised = Value::Of(*Code_GetCaughtValue(e));
    // The value is handed to `raised` first, as this releases the one the exception holds.
    RValue_Free(&e.value);
    return false;
  }
}

bool RunOrReport(const char* notice, const std::function<void()>& steps) {
  Value error;
  if (CatchRaised(steps, &error)) return true;
  // A thrown value that is no error struct has no report: its own text stands in.
  const Value longMessage = Call(kFn<"is_struct">, error).truthy()
                                ? Call(kFn<"variable_struct_get">, error, "longMessage")
                                : Call(kFn<"string">, error);
  const Value text = Call(kFn<"string">, notice, longMessage);
  ReportToPlayer(QkGetString(&text, 0));
  return false;
}

}  // namespace game
