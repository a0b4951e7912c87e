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

// Writes a record over the document and then to the files; raises the reason
// when a write fails (the document is then as it was).
void WriteOrRaise(const Unlockables& self, const Record& record, bool keepPrevious) {
  const std::string document = WriteDocument(DocumentText(self), record);
  std::string reason;
  if (!WriteUnlockablesFiles(EncodeText(document), &reason, keepPrevious)) {
    RaiseReason(reason);
    return;
  }
  SetDocument(self, document);
}

// The same, a failure shown to the player; false then.
bool Write(const Unlockables& self, const Record& record, bool keepPrevious = true) {
  return RunOrReport(kSaveFailed, [&] { WriteOrRaise(self, record, keepPrevious); });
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

void LoadOrRaise(const Unlockables& self, const char* file) {
  std::string error;
  if (!LoadUnlockables(self, file, &error)) Call(kFn<"show_error">, ("Unlockables: " + error).c_str(), false);
}

bool SaveUnlockables(const Unlockables& self) {
  return RunOrReport(kSaveFailed, [&] { WriteOrRaise(self, RecordFromVariables(self), true); });
}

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
  Value raised;
  if (CatchRaised([&] { LoadOrRaise(self, kMainFile); }, &raised)) return;
  // The error itself, as the load raised it, in a box the player closes; then
  // what the game does about it.
  Call(kFn<"show_message">, raised);
  ReportToPlayer("Save file (2.bson) appears to be corrupted (due to blackout or game's crash)\n"
                 "The game will now load a backup save.");
  if (LoadSave_SaveFileExists(kBackupFile)) {
    std::string backupError;
    if (LoadUnlockables(self, kBackupFile, &backupError)) {
      SaveUnlockables(self);
      return;
    }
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
