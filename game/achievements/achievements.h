// The achievements object (obj_achivements): the player's lasting progress (the
// currency, win and kill counters, the characters won with, the fifty
// achievement flags, the achievements not yet acknowledged and the maps won on)
// and its binary file "3.bin" with the previous copy "3.bin.bak".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/kwl/kwl.h"

namespace game::achievements {

using game::object::obj_achivements;
constexpr int kAchievementCount = 50;
constexpr int kCharacterCount = 10;
// A list count is one byte in the file.
constexpr size_t kMaxListLength = 255;

// The file and its backup, in the save area.
inline constexpr const char* kMainFile = "3.bin";
inline constexpr const char* kBackupFile = "3.bin.bak";
// What a failed save shows, filled with the error's report.
inline constexpr const char* kSaveFailed = "Failed to save file (3.bin) (report to dev):\n{0}";

// The record as the file holds it (a packed little-endian sequence, no header):
// u64 currency, u32 survivor wins, killer wins, killer kills and the stored stun
// counter, ten character flags, u8 count and u8 achievement indices, fifty
// achievement flags, u8 count and zero-terminated map names.
struct Record {
  int64_t pelcoins = 0;
  uint32_t survWins = 0;
  uint32_t exeWins = 0;
  uint32_t exeKills = 0;
  uint32_t survStuns = 0;
  bool characters[kCharacterCount] = {};
  std::vector<uint8_t> changed;
  bool achievements[kAchievementCount] = {};
  std::vector<std::string> maps;
};

// The file's bytes for a record (lists longer than a count byte holds keep their
// first 255 elements).
std::string EncodeRecord(const Record& record);
// Reads the file's bytes; false with the reason for bytes that are not a whole
// record (cut short, or a map name without its 0 byte). What follows the last
// map name is not read, a flag byte other than 0 reads as set, and any number
// in the list of new achievements loads.
bool DecodeRecord(const std::string& bytes, Record* out, std::string* error);

// The object's variables.
struct Achievements : kwl::View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"survWins"> survWins{*this};
  Field<"exeWins"> exeWins{*this};
  Field<"exeKills"> exeKills{*this};
  Field<"survStuns"> survStuns{*this};
  Field<"tails"> tails{*this};
  Field<"knux"> knux{*this};
  Field<"eggman"> eggman{*this};
  Field<"amy"> amy{*this};
  Field<"cream"> cream{*this};
  Field<"sally"> sally{*this};
  Field<"exe"> exe{*this};
  Field<"chaos"> chaos{*this};
  Field<"exetior"> exetior{*this};
  Field<"exeller"> exeller{*this};
  Field<"achivements"> achivements{*this};
  Field<"prevAchivements"> prevAchivements{*this};
  Field<"changed"> changed{*this};
  Field<"changedCount"> changedCount{*this};
  Field<"maps"> maps{*this};
  Field<"mapCount"> mapCount{*this};
  Field<"show"> show{*this};
  Field<"load"> load{*this};
  Field<"save"> save{*this};
  Field<"boxX"> boxX{*this};
  Field<"boxSide"> boxSide{*this};
};

// The Create event's values of the persistent variables (fresh lists).
void SetDefaults(const Achievements& self);
// The per-match counters back to their values at the start of a room.
void ResetMatchCounters(const Achievements& self);
// Record to variables (every persistent variable replaced, fresh lists).
void RecordToVariables(const Achievements& self, const Record& record);
// Variables to record, after folding the achievements unlocked since the last
// save into `changed`.
Record FoldAndRecord(const Achievements& self);

// Reads a file into the variables; false with the reason (nothing changed) when
// it is missing or not a whole record.
bool LoadAchievements(const Achievements& self, const char* file, std::string* error);
// Writes the record: the current main file copied to the backup when it reads
// as a record (a damaged one never replaces the backup), then the main file
// replaced whole. False when a step raises (the error's report shown to the
// player); the files on disk are then the previous ones.
bool SaveAchievements(const Achievements& self);
// The start-up recovery: main file, else backup, else the defaults; without a
// main file the backup's record (or on a first run the defaults) is written.
void RecoverAchievements(const Achievements& self);

}  // namespace game::achievements
