// The settings file "1.bson" and its backup "1.bson.bak": the record as pretty
// JSON, zero-padded and combined byte by byte with the key. Every write replaces
// a file whole (a temporary file renamed over it), so a write cut short leaves
// the previous main file and backup as they were. Only a file that reads as
// settings becomes the backup, so a damaged main file never replaces a good one.
#include <string>

#include "game/globals/save_files.h"
#include "game/settings/settings.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/arguments.h"

using namespace kwl;

namespace game::settings {

namespace {

// The parsed record a file's bytes hold; false with the reason.
bool ParseSettings(const std::string& bytes, Value* record, std::string* error) {
  const std::string text = DecodeSettingsBytes(bytes);
  if (text.empty()) {
    *error = "is empty";
    return false;
  }
  if (!Json_Parse(record, text.c_str())) {
    *error = std::string("is not a settings file (") + Json_LastError() + ")";
    return false;
  }
  return true;
}

}  // namespace

std::string EncodeSettingsText(const std::string& text) {
  // The capacity a growing buffer reaches holding the text and its 0 byte.
  size_t capacity = 4;
  while (capacity < text.size() + 1) capacity *= 2;
  std::string bytes(capacity, '\0');
  text.copy(bytes.data(), text.size());
  for (char& c : bytes) c = char(static_cast<unsigned char>(c) ^ kFileKey);
  return bytes;
}

std::string DecodeSettingsBytes(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    const char plain = char(static_cast<unsigned char>(c) ^ kFileKey);
    if (plain == '\0') break;
    text.push_back(plain);
  }
  return text;
}

bool WriteSettingsFiles(const std::string& bytes, std::string* reason) {
  static const RecordFiles files = {
      kMainFile,
      kBackupFile,
      [](const std::string& previous) {
        std::string damage;
        return ReadsAsSettings(previous, &damage);
      },
      "the settings file could not be read to keep it as the backup",
      "the backup copy (1.bson.bak) could not be written",
      "the settings file could not be written (no space left, or no permission)",
  };
  return WriteRecordFiles(files, bytes, reason);
}

bool SaveSettings(const Config& config) {
  // Outside the handler: a record that cannot take the settings raises to the
  // caller (the Game End event reports it).
  VariablesToRecord(config);
  return RunOrReport(kSaveFailed, [&] {
    const Value json = Call(kFn<"json_stringify">, config.buffer.value(), true);
    std::string reason;
    if (!WriteSettingsFiles(EncodeSettingsText(QkGetString(&json, 0)), &reason)) RaiseReason(reason);
  });
}

bool ReadsAsSettings(const std::string& bytes, std::string* error) {
  Value record;
  return ParseSettings(bytes, &record, error) && CheckRecord(record, error);
}

bool LoadSettings(const Config& config, const char* file, std::string* error) {
  std::string bytes;
  if (!ReadWholeSaveFile(file, &bytes)) {
    *error = std::string(file) + " cannot be read";
    return false;
  }
  Value record;
  std::string why;
  if (!ParseSettings(bytes, &record, &why)) {
    *error = std::string(file) + " " + why;
    return false;
  }
  if (!RecordToVariables(config, record, &why)) {
    *error = std::string(file) + ": " + why;
    return false;
  }
  return true;
}

void RecoverSettings(const Config& config) {
  if (!LoadSave_SaveFileExists(kMainFile)) {
    // A main file lost between the two writes of an older version: the backup
    // holds the last settings.
    std::string error;
    if (LoadSave_SaveFileExists(kBackupFile) && LoadSettings(config, kBackupFile, &error)) {
      SaveSettings(config);
      return;
    }
    SaveSettings(config);
    return;
  }
  std::string error;
  if (LoadSettings(config, kMainFile, &error)) return;
  ReportToPlayer("Save file (1.bson) appears to be corrupted (due to blackout or game's crash)\n"
                 "The game will now load a backup save.");
  if (!LoadSave_SaveFileExists(kBackupFile)) return;
  std::string backupError;
  if (LoadSettings(config, kBackupFile, &backupError)) {
    SaveSettings(config);
    return;
  }
  ReportToPlayer("Backup file (1.bson.bak) seems to be corrupted too. Loading default configuration then!");
}

}  // namespace game::settings
