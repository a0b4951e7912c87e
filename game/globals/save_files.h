// What the game's three record files (settings, unlockables, achievements)
// share: reading a save-area file whole, replacing the main file while keeping
// the one it replaces as the backup, and telling the player what went wrong.
#pragma once

#include <functional>
#include <string>

#include "game/kwl/kwl.h"

namespace game {

// The whole content of a save-area file; false when it cannot be read.
bool ReadWholeSaveFile(const char* name, std::string* out);

// A record's main file and backup, what takes a file as the record, and the
// reasons a write gives when one of its steps fails.
struct RecordFiles {
  const char* main;
  const char* backup;
  bool (*readsAsRecord)(const std::string& bytes);
  const char* mainUnreadable;  // the main file could not be read to keep it
  const char* backupFailed;
  const char* mainFailed;
};

// Writes `bytes` as the main file, first keeping the file it replaces as the
// backup when that reads as the record (so a damaged main file never replaces a
// good backup); false with the reason when a step fails. Each write replaces a
// file whole, so one cut short leaves both files as they were.
bool WriteRecordFiles(const RecordFiles& files, const std::string& bytes, std::string* reason);

// Shows a message to the player in a box that does not stop the game.
void ReportToPlayer(const std::string& message);

// Raises `reason` as a script error: its message, and the body of its report.
void RaiseReason(const std::string& reason);

// Runs `steps`; true when they finish, false with the value they raised (a
// script error raised inside always ends them, even where errors are
// otherwise swallowed).
bool CatchRaised(const std::function<void()>& steps, kwl::Value* raised);

// Runs `steps`; when they raise, the player is shown `notice` (a format with
// "{0}") filled with the error's longMessage, and the result is false.
bool RunOrReport(const char* notice, const std::function<void()>& steps);

}  // namespace game
