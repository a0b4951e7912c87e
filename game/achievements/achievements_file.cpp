// The achievements file "3.bin" and its backup "3.bin.bak". The bytes are read
// whole and checked before any variable changes, so a damaged file leaves the
// record as it was; every write replaces a file whole, so a write cut short
// leaves the previous main file and backup as they were. Only a file that reads
// as a record becomes the backup, so a damaged main file never replaces a good one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "game/achievements/achievements.h"
#include "game/globals/save_files.h"
#include "runtime/script/arguments.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::achievements {

namespace {

void PutLe(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(char((v >> (8 * i)) & 0xFF));
}

// Reads the record's fields in order; every read checks the bytes left.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
  bool Le(int bytes, uint64_t* v) {
    if (m_bytes.size() - m_pos < size_t(bytes)) return false;
    *v = 0;
    for (int i = 0; i < bytes; ++i) *v |= uint64_t(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
    m_pos += size_t(bytes);
    return true;
  }
  // A flag byte as the buffer's bool reads it: anything but 0 is set.
  bool Flag(bool* flag) {
    uint64_t v = 0;
    if (!Le(1, &v)) return false;
    *flag = v != 0;
    return true;
  }
  bool Text(std::string* text) {
    const size_t end = m_bytes.find('\0', m_pos);
    if (end == std::string::npos) return false;
    text->assign(m_bytes, m_pos, end - m_pos);
    m_pos = end + 1;
    return true;
  }
  size_t Left() const { return m_bytes.size() - m_pos; }

 private:
  const std::string& m_bytes;
  size_t m_pos = 0;
};

bool Refuse(std::string* error, const char* why) {
  *error = why;
  return false;
}

Value NewArray() { return Call(kFn<"array_create">, 0); }

// A number variable as a whole number; anything else counts as 0.
double WholeOf(const Value& v) {
  const uint32_t k = v.kindOf();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL) return 0;
  return v.num().real();
}

// The balance is a script number (a double): beyond 2^53 it is no longer a
// whole number of coins, and beyond 2^63 it does not fit the file's field.
constexpr int64_t kMostCoins = int64_t(1) << 53;

int64_t ClampedWhole(double v, int64_t low, int64_t high) {
  if (std::isnan(v)) return 0;
  if (v <= double(low)) return low;
  if (v >= double(high)) return high;
  return int64_t(v);
}

// The ten character flags in the file's order: survivors, then killers.
void SetCharacters(const Achievements& self, const bool (&flags)[kCharacterCount]) {
  self.tails = flags[0];
  self.knux = flags[1];
  self.eggman = flags[2];
  self.amy = flags[3];
  self.cream = flags[4];
  self.sally = flags[5];
  self.exe = flags[6];
  self.chaos = flags[7];
  self.exetior = flags[8];
  self.exeller = flags[9];
}

// The variables the Create event leaves to the file, at the default record's values.
void SetUnreadCounters(const Achievements& self) {
  self.survStuns = 0;
  self.changedCount = 0;
  self.mapCount = 0;
}

}  // namespace

std::string EncodeRecord(const Record& record) {
  std::string out;
  PutLe(&out, uint64_t(record.pelcoins), 8);
  for (uint32_t v : {record.survWins, record.exeWins, record.exeKills, record.survStuns}) PutLe(&out, v, 4);
  for (bool flag : record.characters) out.push_back(flag ? 1 : 0);
  const size_t changed = std::min(record.changed.size(), kMaxListLength);
  out.push_back(char(changed));
  for (size_t i = 0; i < changed; ++i) out.push_back(char(record.changed[i]));
  for (bool flag : record.achievements) out.push_back(flag ? 1 : 0);
  const size_t maps = std::min(record.maps.size(), kMaxListLength);
  out.push_back(char(maps));
  for (size_t i = 0; i < maps; ++i) {
    // A name holds no 0 byte: the first one ends it.
    out.append(record.maps[i].c_str());
    out.push_back('\0');
  }
  return out;
}

bool DecodeRecord(const std::string& bytes, Record* out, std::string* error) {
  Record r;
  Reader in(bytes);
  uint64_t v = 0;
  if (!in.Le(8, &v)) return Refuse(error, "cut short in the balance");
  r.pelcoins = std::clamp(int64_t(v), -kMostCoins, kMostCoins);
  uint32_t* counters[] = {&r.survWins, &r.exeWins, &r.exeKills, &r.survStuns};
  for (uint32_t* c : counters) {
    if (!in.Le(4, &v)) return Refuse(error, "cut short in the counters");
    *c = uint32_t(v);
  }
  for (bool& flag : r.characters) {
    if (!in.Flag(&flag)) return Refuse(error, "a character flag is cut short");
  }
  uint64_t count = 0;
  if (!in.Le(1, &count)) return Refuse(error, "cut short before the new achievements");
  for (uint64_t i = 0; i < count; ++i) {
    // Any number loads: the list only marks rows of the achievements page and
    // nothing indexes by it.
    if (!in.Le(1, &v)) return Refuse(error, "cut short in the new achievements");
    r.changed.push_back(uint8_t(v));
  }
  for (bool& flag : r.achievements) {
    if (!in.Flag(&flag)) return Refuse(error, "an achievement flag is cut short");
  }
  if (!in.Le(1, &count)) return Refuse(error, "cut short before the maps");
  for (uint64_t i = 0; i < count; ++i) {
    std::string name;
    if (!in.Text(&name)) return Refuse(error, "a map name is cut short");
    r.maps.push_back(std::move(name));
  }
  // Whatever follows the last map name is not read.
  *out = std::move(r);
  return true;
}

void SetDefaults(const Achievements& self) {
  self.depth = -9999;
  self.pelcoins = 0;
  self.exeWins = 0;
  self.survWins = 0;
  self.exeKills = 0;
  SetCharacters(self, Record().characters);
  self.achivements = Call(kFn<"array_create">, kAchievementCount, false);
  self.prevAchivements = Call(kFn<"array_create">, kAchievementCount, false);
  self.changed = NewArray();
  self.maps = NewArray();
}

void RecordToVariables(const Achievements& self, const Record& r) {
  self.pelcoins = double(r.pelcoins);
  self.survWins = double(r.survWins);
  self.exeWins = double(r.exeWins);
  self.exeKills = double(r.exeKills);
  self.survStuns = double(r.survStuns);
  SetCharacters(self, r.characters);
  Value changed = NewArray();
  for (uint8_t index : r.changed) Call(kFn<"array_push">, changed, double(index));
  self.changed = changed;
  self.changedCount = double(r.changed.size());
  Value flags = Call(kFn<"array_create">, kAchievementCount, false);
  Value previous = Call(kFn<"array_create">, kAchievementCount, false);
  for (int i = 0; i < kAchievementCount; ++i) {
    array_set(flags, i, r.achievements[i]);
    array_set(previous, i, r.achievements[i]);
  }
  self.achivements = flags;
  self.prevAchivements = previous;
  Value maps = NewArray();
  for (const std::string& name : r.maps) Call(kFn<"array_push">, maps, name.c_str());
  self.maps = maps;
  self.mapCount = double(r.maps.size());
}

Record FoldAndRecord(const Achievements& self) {
  Record r;
  r.pelcoins = ClampedWhole(WholeOf(self.pelcoins.value()), -kMostCoins, kMostCoins);
  r.survWins = uint32_t(ClampedWhole(WholeOf(self.survWins.value()), 0, UINT32_MAX));
  r.exeWins = uint32_t(ClampedWhole(WholeOf(self.exeWins.value()), 0, UINT32_MAX));
  r.exeKills = uint32_t(ClampedWhole(WholeOf(self.exeKills.value()), 0, UINT32_MAX));
  r.survStuns = uint32_t(ClampedWhole(WholeOf(self.survStuns.value()), 0, UINT32_MAX));
  const Value characters[kCharacterCount] = {self.tails.value(),  self.knux.value(),    self.eggman.value(),
                                             self.amy.value(),    self.cream.value(),   self.sally.value(),
                                             self.exe.value(),    self.chaos.value(),   self.exetior.value(),
                                             self.exeller.value()};
  for (int i = 0; i < kCharacterCount; ++i) r.characters[i] = characters[i].truthy();
  Value flags = self.achivements.value();
  Value previous = self.prevAchivements.value();
  Value changed = self.changed.value();
  if (flags.kindOf() != VALUE_ARRAY) flags = Call(kFn<"array_create">, kAchievementCount, false);
  if (previous.kindOf() != VALUE_ARRAY) {
    previous = Call(kFn<"array_create">, kAchievementCount, false);
    self.prevAchivements = previous;
  }
  if (changed.kindOf() != VALUE_ARRAY) {
    changed = NewArray();
    self.changed = changed;
  }
  const int32_t n = Real_ToInt32(array_length(flags).real());
  for (int32_t i = 0; i < n; ++i) {
    const Value now = array_get(flags, i);
    if (array_get(previous, i).truthy() != now.truthy()) Call(kFn<"array_push">, changed, double(i));
    array_set(previous, i, now);
  }
  for (int i = 0; i < kAchievementCount; ++i) r.achievements[i] = i < n && array_get(flags, i).truthy();
  const int32_t changedLength = Real_ToInt32(array_length(changed).real());
  for (int32_t i = 0; i < changedLength; ++i) {
    // Every number a file's byte holds goes back out as it came in.
    const double index = WholeOf(array_get(changed, i));
    if (index >= 0 && index <= 255) r.changed.push_back(uint8_t(index));
  }
  const Value maps = self.maps.value();
  if (maps.kindOf() == VALUE_ARRAY) {
    const int32_t mapsLength = Real_ToInt32(array_length(maps).real());
    for (int32_t i = 0; i < mapsLength; ++i) {
      const Value name = array_get(maps, i);
      if (name.kindOf() == VALUE_STRING) r.maps.push_back(QkGetString(&name, 0));
    }
  }
  return r;
}

bool LoadAchievements(const Achievements& self, const char* file, std::string* error) {
  std::string bytes;
  if (!ReadWholeSaveFile(file, &bytes)) {
    *error = std::string(file) + " cannot be read";
    return false;
  }
  Record record;
  std::string why;
  if (!DecodeRecord(bytes, &record, &why)) {
    *error = std::string(file) + ": " + why;
    return false;
  }
  RecordToVariables(self, record);
  return true;
}

bool SaveAchievements(const Achievements& self) {
  static const RecordFiles files = {
      kMainFile,
      kBackupFile,
      [](const std::string& previous) {
        Record kept;
        std::string damage;
        return DecodeRecord(previous, &kept, &damage);
      },
      "the achievements file could not be read to keep it as the backup",
      "the backup copy (3.bin.bak) could not be written",
      "the achievements file could not be written (no space left, or no permission)",
  };
  return RunOrReport(kSaveFailed, [&] {
    std::string reason;
    if (!WriteRecordFiles(files, EncodeRecord(FoldAndRecord(self)), &reason)) RaiseReason(reason);
  });
}

void RecoverAchievements(const Achievements& self) {
  std::string error;
  if (!LoadSave_SaveFileExists(kMainFile)) {
    // A main file lost between two writes leaves the last record in the backup;
    // without one this is the first run, and the default record is written.
    SetUnreadCounters(self);
    if (LoadSave_SaveFileExists(kBackupFile) && LoadAchievements(self, kBackupFile, &error)) {
      SaveAchievements(self);
      return;
    }
    SaveAchievements(self);
    return;
  }
  if (LoadAchievements(self, kMainFile, &error)) return;
  ReportToPlayer("Save file (3.bin) appears to be corrupted (due to blackout or game's crash)\n"
                 "The game will now load a backup save.");
  // Until a file is read, the counters only a file sets hold the default
  // record's values, so a later save writes whole numbers.
  SetUnreadCounters(self);
  if (!LoadSave_SaveFileExists(kBackupFile)) return;
  std::string backupError;
  if (LoadAchievements(self, kBackupFile, &backupError)) {
    SaveAchievements(self);
    return;
  }
  ReportToPlayer("Backup file (3.bin.bak) seems to be corrupted too. Loading default configuration then!");
  SetDefaults(self);
  SetUnreadCounters(self);
}

}  // namespace game::achievements
