// The unlockables file "2.bson" and its backup "2.bson.bak". A file is read
// whole and checked before any variable changes, so a damaged file leaves the
// record as it was; every write replaces a file whole (flushed, then renamed
// over it), so a write cut short leaves the previous main file and backup as
// they were. A save keeps the main file it replaces as the backup, a damaged
// one too (after a recovery the backup's record is the new main file).
#include <string>

#include "game/globals/save_files.h"
#include "game/unlockables/unlockables.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/arguments.h"

using namespace kwl;

namespace game::unlockables {

namespace {

constexpr int kMapKind = 1;  // ds_exists: a map

// The document map's text; the empty object when it holds none.
std::string DocumentText(const Unlockables& self) {
  const Value document = self.buffer.value();
  if (!Call(kFn<"is_numeric">, document).truthy() || !Call(kFn<"ds_exists">, document, kMapKind).truthy()) return "{}";
  const Value text = Call(kFn<"json_encode">, document, false);
  return QkGetString(&text, 0);
}

// Writes a record over the document and then to the files; false (the message
// shown) when a write fails.
bool Write(const Unlockables& self, const Record& record, bool keepPrevious = true) {
  const std::string document = WriteDocument(DocumentText(self), record);
  std::string reason;
  if (WriteUnlockablesFiles(EncodeText(document), &reason, keepPrevious)) {
    SetDocument(self, document);
    return true;
  }
  ReportToPlayer("Failed to save file (2.bson) (report to dev):\n" + reason);
  return false;
}

// The first run's record in the variables, written straight to the main file
// when `write` (the backup is left as it is).
void TakeFirstRun(const Unlockables& self, bool write) {
  const Record first = FirstRunRecord();
  RecordToVariables(self, first, WriteDocument("{}", first));
  if (write) Write(self, first, false);
}

}  // namespace

bool WriteUnlockablesFiles(const std::string& bytes, std::string* reason, bool keepPrevious) {
  static const RecordFiles files = {
      kMainFile,
      kBackupFile,
      [](const std::string&) { return true; },
      "the unlockables file could not be read to keep it as the backup",
      "the backup copy (2.bson.bak) could not be written",
      "the unlockables file could not be written (no space left, or no permission)",
  };
  static const RecordFiles mainOnly = {
      kMainFile, kBackupFile, [](const std::string&) { return false; }, files.mainUnreadable, files.backupFailed,
      files.mainFailed,
  };
  return WriteRecordFiles(keepPrevious ? files : mainOnly, bytes, reason);
}

bool LoadUnlockables(const Unlockables& self, const char* file, std::string* error) {
  std::string bytes;
  if (!ReadWholeSaveFile(file, &bytes)) {
    *error = std::string(file) + " cannot be read";
    return false;
  }
  Record record;
  std::string why;
  const std::string text = DecodeBytes(bytes);
  if (!ParseDocument(text, &record, &why)) {
    *error = std::string(file) + " " + why;
    return false;
  }
  RecordToVariables(self, record, text);
  return true;
}

bool SaveUnlockables(const Unlockables& self) { return Write(self, RecordFromVariables(self)); }

void RecoverUnlockables(const Unlockables& self) {
  std::string error;
  if (!LoadSave_SaveFileExists(kMainFile)) {
    // A main file lost between two writes leaves the last record in the
    // backup; without one this is the first run, and its record is written.
    if (LoadSave_SaveFileExists(kBackupFile) && LoadUnlockables(self, kBackupFile, &error)) {
      SaveUnlockables(self);
      return;
    }
    TakeFirstRun(self, true);
    return;
  }
  if (LoadUnlockables(self, kMainFile, &error)) return;
  // The error itself in a box the player closes, then what the game does about it.
  Call(kFn<"show_debug_message">, error.c_str());
  Call(kFn<"show_message">, error.c_str());
  ReportToPlayer("Save file (2.bson) appears to be corrupted (due to blackout or game's crash)\n"
                 "The game will now load a backup save.");
  std::string backupError;
  if (LoadSave_SaveFileExists(kBackupFile)) {
    if (LoadUnlockables(self, kBackupFile, &backupError)) {
      SaveUnlockables(self);
      return;
    }
    Call(kFn<"show_debug_message">, backupError.c_str());
    ReportToPlayer("Backup file (2.bson.bak) seems to be corrupted too. Loading default configuration then!");
    TakeFirstRun(self, true);
    return;
  }
  // No backup: the shops and the palettes need entries, so the first run's
  // record is taken, in memory only; the damaged file stays on disk until the
  // next save.
  TakeFirstRun(self, false);
}

}  // namespace game::unlockables
