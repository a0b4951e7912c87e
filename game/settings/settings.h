// The settings object (obj_config) and the controls object (obj_controls): the
// player's settings record, its file and the variables the rest of the game
// reads (window mode, nickname, server address, HUD read-outs, key bindings and
// the placements of the on-screen controls).
#pragma once

#include <string>

#include "game/kwl/kwl.h"

namespace game::settings {

using game::object::obj_config;
using game::object::obj_controls;
using game::object::obj_menu;

// The settings file and its backup, in the save area.
inline constexpr const char* kMainFile = "1.bson";
inline constexpr const char* kBackupFile = "1.bson.bak";
// What a failed save shows, filled with the error's report.
inline constexpr const char* kSaveFailed = "Failed to save file (1.bson) (report to dev):\n{0}";
// The byte every stored byte is combined with (shared with the unlockables file).
constexpr unsigned char kFileKey = 0x5A;

// The settings object's variables (the mirror of the record).
struct Config : kwl::View {
  using View::View;
  Field<"_buffer"> buffer{*this};
  Field<"screenMode"> screenMode{*this};
  Field<"nickname"> nickname{*this};
  Field<"ip"> ip{*this};
  Field<"showFps"> showFps{*this};
  Field<"showPing"> showPing{*this};
  Field<"load"> load{*this};
  Field<"save"> save{*this};
  Field<"applyRes"> applyRes{*this};
};

// One on-screen control's placement (a struct of the record).
struct Placement : kwl::View {
  using View::View;
  Field<"xx"> xx{*this};
  Field<"yy"> yy{*this};
  Field<"scale"> scale{*this};
  Field<"opacity"> opacity{*this};
};

// A fresh default record (the nickname drawn anew).
kwl::Value MakeDefaultRecord();
// Whether a parsed value is a settings record: every member present and of its
// kind, except the two members older files lack ("idle" and "wTouch"); false
// with the reason otherwise.
bool CheckRecord(const kwl::Value& record, std::string* error);
// Record to variables. The record is checked first (CheckRecord): a foreign one
// is refused before anything is set; the members older files lack get their
// defaults in the record.
bool RecordToVariables(const Config& config, const kwl::Value& record, std::string* error);
// Variables to record; a placement struct missing from the record is made anew.
void VariablesToRecord(const Config& config);

// The file's bytes for a JSON text (each byte combined with the key; zero-padded
// to the power-of-two capacity of a growing buffer) and the text they hold.
std::string EncodeSettingsText(const std::string& text);
std::string DecodeSettingsBytes(const std::string& bytes);

// The file layer of a save: the current main file copied to the backup when it
// reads as settings (a damaged one never replaces the backup), then the main
// file replaced by the bytes, each file replaced whole. False with the reason
// when a step fails; the files are then as they were before that step.
bool WriteSettingsFiles(const std::string& bytes, std::string* reason);
// Writes the settings file: the record brought up to date, the current main file
// kept as the backup (see WriteSettingsFiles), then the main file replaced whole.
// False (the message reported) when a write fails; the files on disk are then
// the previous ones.
bool SaveSettings(const Config& config);
// Whether a file's bytes hold a settings record that a load would take.
bool ReadsAsSettings(const std::string& bytes, std::string* error);
// Reads a settings file into the record and the variables; false with the reason
// (nothing changed) when it cannot be read, parsed or holds a foreign record.
bool LoadSettings(const Config& config, const char* file, std::string* error);
// The start-up recovery: main file, else backup, else the defaults.
void RecoverSettings(const Config& config);

}  // namespace game::settings
