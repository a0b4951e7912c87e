// What the game's three record files (settings, unlockables, achievements)
// share: reading a save-area file whole, replacing the main file while keeping
// the one it replaces as the backup, and telling the player what went wrong.
#pragma once

#include <string>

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

// Shows a message to the player and writes it to the console.
void ReportToPlayer(const std::string& message);

}  // namespace game
