// The achievements object in the started game: the first run's defaults and
// file, save and load, the start-up recovery from damaged files, the room
// start that clears the per-match counters, and random records of every field
// written by the game's save and loaded back equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../record_files.h"
#include "../round_trip.h"
#include "support/pending_messages.h"
#include "game/achievements/achievements.h"
#include "runtime/script/arguments.h"

// Runs the achievements object over chosen contents of `3.bin` and `3.bin.bak` and compares its
// script variables with the bytes on disk. StartWith comes first in each test: it puts the two
// files in place and starts the game, and RecordInstance then finds the object that an
// Achievements view wraps. The fixed cases build files with EncodeRecord, call the object's own
// save and load or one of its events, and read the result through the view or DecodeRecord. The
// second half sends seeded Progress records through Put, save, load and Get. The two files and the
// one object are the state that each step hands to the next.
void kwl_Object_obj_achivements_Other_3(CInstance* self, CInstance* other);
void kwl_Object_obj_achivements_Other_4(CInstance* self, CInstance* other);

namespace {

using game::achievements::Achievements;
using game::achievements::EncodeRecord;
using game::achievements::Record;
using kwl::Num;

using gametest::ReadFile;
using gametest::WriteFile;

// Resolves the instance on every call instead of keeping a pointer, so it can be used again after
// a further StartWith in the same test.
CInstance* RecordInstance() { return Instance_Resolve(game::achievements::obj_achivements); }

int Length(const kwl::Value& array) { return int(kwl::array_length(array).real()); }

// Turns a script array of numbers into a vector, so that a failed comparison prints whole lists
// and a wrong length shows up as well as a wrong element.
std::vector<double> ArrayNumbers(const kwl::Value& array) {
  std::vector<double> out;
  for (int i = 0; i < Length(array); ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}

// Unlock 13 is both set in the flags and listed in `changed`, as a finished save leaves it. A load
// followed by a save then finds nothing new to add, and the file can be compared byte for byte.
// Character 4 is the one the object calls `cream`.
Record SampleSavedRecord() {
  Record r;
  r.pelcoins = 777;
  r.exeKills = 12;
  r.survStuns = 5;
  r.characters[4] = true;
  r.achievements[13] = true;
  r.changed = {13};
  r.maps = {"Act9"};
  return r;
}

// Expects the object's variables to be the Create event's defaults.
void ExpectDefaults(const Achievements& a) {
  EXPECT_EQ(Num(a.pelcoins), 0);
  EXPECT_EQ(Num(a.exeKills), 0);
  EXPECT_EQ(Num(a.survStuns), 0);
  EXPECT_FALSE(bool(a.cream));
  EXPECT_EQ(Length(a.achivements.value()), 50);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(kwl::array_get(a.achivements.value(), i).truthy()) << i;
  EXPECT_EQ(Length(a.changed.value()), 0);
  EXPECT_EQ(Length(a.maps.value()), 0);
}

class AchievementsRecordTest : public gametest::RecordFileTest {
 protected:
  AchievementsRecordTest() : RecordFileTest("3.bin", game::achievements::obj_achivements) {}
  // Calls a script method with the achievements object as both self and other. The frame has to be
  // opened before the call and stays open until this function returns. Without an argument the
  // method gets none at all, which is how save is called; load gets its file name.
  void CallMethod(const kwl::Value& method, const char* argument = nullptr) {
    kwl::Frame frame("achievements test", RecordInstance(), RecordInstance());
    if (argument) {
      kwl::CallMethod(method, argument);
    } else {
      kwl::CallMethod(method);
    }
  }
};

TEST_F(AchievementsRecordTest, FirstRunHasTheDefaultsAndWritesThemOnce) {
  StartWith("", "");
  const Achievements a(RecordInstance());
  ExpectDefaults(a);
  EXPECT_EQ(Num(a.depth), -9999);
  EXPECT_EQ(Num(a.changedCount), 0);
  EXPECT_EQ(Num(a.mapCount), 0);
  EXPECT_FALSE(bool(a.boxSide));
  EXPECT_EQ(Num(a.boxX), 0);
  EXPECT_EQ(ReadFile(MainPath()), std::string(86, '\0'));
  // A missing backup shows that start-up wrote the file a single time: a second write would have
  // turned the first one into the backup.
  EXPECT_EQ(ReadFile(BackupPath()), "<missing>");
}

TEST_F(AchievementsRecordTest, SaveThenLoadGivesEveryFieldBackAndFoldsNewUnlocksOnce) {
  StartWith("", "");
  const Achievements a(RecordInstance());
  a.pelcoins = 300;
  a.exeKills = 3;
  a.survStuns = 9;
  a.cream = true;
  a.achivements[7] = true;
  // The array is not assigned back to the object. The pushes have to reach the array its variable
  // already holds, which the count of 2 after the load confirms.
  kwl::Value maps = a.maps.value();
  kwl::Call(kwl::kFn<"array_push">, maps, "Act9");
  kwl::Call(kwl::kFn<"array_push">, maps, "NotPerfect");
  CallMethod(a.save.value());
  // The first save sees flag 7 set but not yet in the previous flags, and lists it as new. The
  // second save must find the two alike and leave the list at one entry. It also makes both files
  // equal, since after one save the backup would still hold the start-up record.
  EXPECT_EQ(ArrayNumbers(a.changed.value()), std::vector<double>{7});
  CallMethod(a.save.value());
  EXPECT_EQ(ArrayNumbers(a.changed.value()), std::vector<double>{7});
  // The previous save became the backup.
  EXPECT_EQ(ReadFile(BackupPath()), ReadFile(MainPath()));

  // Every value changed here differs from the saved one, so the checks after the load can't pass
  // on leftovers in the object.
  a.pelcoins = 1;
  a.survStuns = 0;
  a.cream = false;
  a.achivements[7] = false;
  a.maps = kwl::Call(kwl::kFn<"array_create">, 0);
  CallMethod(a.load.value(), "3.bin");
  EXPECT_EQ(Num(a.pelcoins), 300);
  EXPECT_EQ(Num(a.exeKills), 3);
  EXPECT_EQ(Num(a.survStuns), 9);
  EXPECT_TRUE(bool(a.cream));
  EXPECT_FALSE(bool(a.tails));
  EXPECT_TRUE(bool(a.achivements[7]));
  EXPECT_TRUE(bool(a.prevAchivements[7]));
  EXPECT_EQ(ArrayNumbers(a.changed.value()), std::vector<double>{7});
  EXPECT_EQ(Num(a.mapCount), 2);
  ASSERT_EQ(Length(a.maps.value()), 2);
  const kwl::Value second = kwl::array_get(a.maps.value(), 1);
  EXPECT_STREQ(QkGetString(&second, 0), "NotPerfect");
  // The game's end saves the record too.
  a.pelcoins = 555;
  // Other_3 is called directly, with no save before it, so the 555 can reach the file only through
  // the event.
  kwl_Object_obj_achivements_Other_3(RecordInstance(), RecordInstance());
  Record saved;
  std::string error;
  ASSERT_TRUE(game::achievements::DecodeRecord(ReadFile(MainPath()), &saved, &error)) << error;
  EXPECT_EQ(saved.pelcoins, 555);
}

// Damaged main files, each with a good backup: the backup's record is taken and
// written at once; the good backup stays the backup.
TEST_F(AchievementsRecordTest, ADamagedFileTakesTheBackupAndKeepsItAsTheBackup) {
  const std::string good = EncodeRecord(SampleSavedRecord());
  // A record takes at least 86 bytes, plus one for each new achievement announced in byte 34. The
  // 1, the 85 and the 68 bytes of text fall short of that. The 300 bytes of 0xFF are long enough,
  // but announce 255 entries and so need at least 86 + 255 = 341.
  const std::string cases[] = {
      std::string(1, '\0'),                 // nearly empty
      std::string(85, '\0'),                // cut after the achievement flags
      std::string(300, char(0xFF)),         // no record at all
      "not a save file, just some text that was written over it by mistake\n",
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.size());
    StartWith(damaged, good);
    // The view is made inside the loop, after StartWith, because each case starts the game anew
    // and needs that game's instance.
    const Achievements a(RecordInstance());
    EXPECT_EQ(Num(a.pelcoins), 777);
    EXPECT_EQ(Num(a.survStuns), 5);
    EXPECT_TRUE(bool(a.cream));
    EXPECT_FALSE(bool(a.amy));
    EXPECT_TRUE(bool(a.achivements[13]));
    // Recovery can't go through the ordinary backup step: a save turns the previous main file into
    // the backup, which here would replace the good copy with the damaged one.
    EXPECT_EQ(ReadFile(MainPath()), good);
    EXPECT_EQ(ReadFile(BackupPath()), good);
    const std::vector<std::string> messages = testsupport::PendingMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Save file (3.bin) appears to be corrupted (due to blackout or game's crash)\n"
                        "The game will now load a backup save."),
              messages.end())
        << testing::PrintToString(messages);
  }
}

// A balance beyond what a script number holds whole (edited, or written by
// another build) comes in clamped, from the file or from its backup alone, and
// goes back out as the same number: never wrapped to a negative one.
TEST_F(AchievementsRecordTest, AHugeBalanceIsClampedOnReadAndWrittenBackWhole) {
  // 2^53 is the limit up to which a double holds every whole number. INT64_MAX turned into a
  // double becomes 2^63, one more than int64_t can hold, so converting it back without a clamp
  // would overflow.
  constexpr int64_t kMost = int64_t(1) << 53;
  struct Case {
    int64_t stored;
    int64_t read;
  } cases[] = {{INT64_MAX, kMost}, {INT64_MAX - 1000, kMost}, {INT64_MIN, -kMost}, {kMost + 1, kMost}, {1234, 1234}};
  for (const Case& c : cases) {
    for (bool backupOnly : {false, true}) {
      SCOPED_TRACE(std::to_string(c.stored) + (backupOnly ? " in the backup only" : ""));
      Record r = SampleSavedRecord();
      r.pelcoins = c.stored;
      const std::string bytes = EncodeRecord(r);
      // The same bytes go into one file or the other, so both ways of reading a record at start-up
      // have to clamp.
      StartWith(backupOnly ? "" : bytes, backupOnly ? bytes : "");
      const Achievements a(RecordInstance());
      EXPECT_EQ(Num(a.pelcoins), double(c.read));
      EXPECT_EQ(Num(a.survStuns), 5);
      // Saving straight after the load shows that the clamped number is what goes to disk:
      // INT64_MAX comes in, 9007199254740992 goes out.
      CallMethod(a.save.value());
      Record written;
      std::string error;
      ASSERT_TRUE(game::achievements::DecodeRecord(ReadFile(MainPath()), &written, &error)) << error;
      EXPECT_EQ(written.pelcoins, c.read);
    }
  }
  // A balance a script pushed beyond any file value is written clamped too.
  StartWith("", "");
  const Achievements a(RecordInstance());
  // None of these fits int64_t, infinity included, so the limit must be applied while the value is
  // still a double. The sign is kept: -1e30 is written as -2^53.
  for (double huge : {1e30, -1e30, std::numeric_limits<double>::infinity()}) {
    a.pelcoins = huge;
    CallMethod(a.save.value());
    Record written;
    std::string error;
    ASSERT_TRUE(game::achievements::DecodeRecord(ReadFile(MainPath()), &written, &error)) << error;
    EXPECT_EQ(written.pelcoins, huge > 0 ? kMost : -kMost);
  }
}

TEST_F(AchievementsRecordTest, DamagedFilesWithoutAGoodBackupGiveTheDefaultsAndStayOnDisk) {
  struct Case {
    const char* name;
    std::string main;
    std::string backup;
    bool backupMessage;
  };
  // Each file is too short for what it announces. 40 bytes are below the minimum of 86; 90 bytes
  // of 7 announce seven new achievements and need at least 93; 86 bytes of 2 announce two and need
  // at least 88. The second message is expected only where a backup file exists to be refused.
  const Case cases[] = {
      {"no backup", std::string(40, '\1'), "", false},
      {"damaged backup", std::string(40, '\1'), std::string(90, '\7'), true},
      {"empty-looking backup", std::string(86, '\2'), std::string(2, '\0'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith(c.main, c.backup);
    ExpectDefaults(Achievements(RecordInstance()));
    // Nothing is written at start-up: the files are there to look at.
    EXPECT_EQ(ReadFile(MainPath()), c.main);
    // A case with an empty backup text has no backup file, and ReadFile reports that as
    // "<missing>". Start-up must not create one either.
    EXPECT_EQ(ReadFile(BackupPath()), c.backup.empty() ? "<missing>" : c.backup);
    const std::vector<std::string> messages = testsupport::PendingMessages();
    EXPECT_EQ(std::find(messages.begin(), messages.end(),
                        "Backup file (3.bin.bak) seems to be corrupted too. Loading default configuration then!") !=
                  messages.end(),
              c.backupMessage);
  }
}

TEST_F(AchievementsRecordTest, RoomStartClearsTheMatchCountersOnly) {
  StartWith(EncodeRecord(SampleSavedRecord()), "");
  const Achievements a(RecordInstance());
  CInstance* self = RecordInstance();
  const Achievements& view = a;
  // The counters are first given values unlike their cleared ones, so that the event has something
  // to clear.
  kwl::Value three(3.0), yes(true);
  view.place().Set(kwl::kVar<"revivals">, &three);
  view.place().Set(kwl::kVar<"rHealPlayer">, &three);
  view.place().Set(kwl::kVar<"wasHurt">, &yes);
  view.place().Set(kwl::kVar<"rExeInvis">, &yes);
  a.boxX = 120;
  a.boxSide = true;
  kwl_Object_obj_achivements_Other_4(self, self);
  KwlValue scratch;
  EXPECT_EQ(kwl::Value::Of(*view.place().Peek(kwl::kVar<"revivals">, &scratch)).num(), 0);
  // This one is cleared to -1, not to 0 like `revivals`.
  EXPECT_EQ(kwl::Value::Of(*view.place().Peek(kwl::kVar<"rHealPlayer">, &scratch)).num(), -1);
  EXPECT_FALSE(kwl::Value::Of(*view.place().Peek(kwl::kVar<"wasHurt">, &scratch)).truthy());
  EXPECT_FALSE(kwl::Value::Of(*view.place().Peek(kwl::kVar<"rExeInvis">, &scratch)).truthy());
  // The pop-up's position and direction outlast the room change, so a box caught halfway out goes
  // on from 120.
  EXPECT_EQ(Num(a.boxX), 120);
  EXPECT_TRUE(bool(a.boxSide));
  EXPECT_EQ(Num(a.pelcoins), 777);
}

}  // namespace

namespace achievements_round_trip {

using game::achievements::Achievements;
using game::achievements::kAchievementCount;
using game::achievements::kCharacterCount;

CInstance* RecordInstance() { return Instance_Resolve(game::achievements::obj_achivements); }

// A record as the object's variables hold it.
struct Progress {
  // A default Progress equals the object's defaults: zero numbers, all flags off, empty lists. The
  // round trip uses it to wipe the object between save and load. The flag vectors get their full
  // size here, so they can be indexed at once.
  double pelcoins = 0, survWins = 0, exeWins = 0, exeKills = 0, survStuns = 0;
  std::vector<bool> characters = std::vector<bool>(kCharacterCount);
  std::vector<bool> achievements = std::vector<bool>(kAchievementCount);
  std::vector<double> changed;
  std::vector<std::string> maps;
  // Exact comparison of the doubles is right here, because every number drawn is whole and within
  // what a double holds exactly.
  bool operator==(const Progress&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it stands in
// the namespace of Progress. It is a summary: the flags, the counters' names in full and the map
// names are left out.
std::ostream& operator<<(std::ostream& out, const Progress& p) {
  out << "{pelcoins " << p.pelcoins << ", wins " << p.survWins << "/" << p.exeWins << ", kills " << p.exeKills
      << ", stuns " << p.survStuns << ", changed";
  for (double c : p.changed) out << " " << c;
  out << ", " << p.maps.size() << " maps}";
  return out;
}

// All values come from one seeded sequence. Adding, removing or reordering a draw changes
// everything drawn after it, and so every later record of the test.
Progress Draw(gametest::Draws& d) {
  Progress p;
  // The bound is the same 2^53 at which the game clamps a balance; a larger one would not come
  // back equal. The other counters are bounded by the 32 bits each has in the file.
  p.pelcoins = double(d.Count(int64_t(1) << 53));
  for (double* counter : {&p.survWins, &p.exeWins, &p.exeKills, &p.survStuns}) *counter = double(d.Count(UINT32_MAX));
  for (size_t i = 0; i < p.characters.size(); ++i) p.characters[i] = d.Bool();
  for (size_t i = 0; i < p.achievements.size(); ++i) p.achievements[i] = d.Bool();
  // Unlocks give the numbers 0 to 49; a file may bring any byte back.
  const int64_t changed = d.Int(0, 60);
  // When the first draw gives 0 the entry may be any byte, otherwise it is a real achievement
  // number. Repeats are allowed, and the entries need not match the flags.
  for (int64_t i = 0; i < changed; ++i) p.changed.push_back(double(d.Int(0, 3) == 0 ? d.Int(0, 255) : d.Int(0, 49)));
  const int64_t maps = d.Int(0, 21);
  for (int64_t i = 0; i < maps; ++i) p.maps.push_back(d.Name(24));
  return p;
}

kwl::Value Numbers(const std::vector<double>& numbers) {
  kwl::Value array = kwl::Call(kwl::kFn<"array_create">, 0);
  for (double n : numbers) kwl::Call(kwl::kFn<"array_push">, array, n);
  return array;
}

// Sets every variable that Get reads, so nothing of an earlier record stays behind. The two counts
// are left alone, because they come from the load.
void Put(const Achievements& a, const Progress& p) {
  a.pelcoins = p.pelcoins;
  a.survWins = p.survWins;
  a.exeWins = p.exeWins;
  a.exeKills = p.exeKills;
  a.survStuns = p.survStuns;
  // The order must be that of the record's character flags and of the list in Get. If Put and Get
  // were changed alike the round trip would still pass; the fixed tests tie index 4 to `cream`.
  a.tails = bool(p.characters[0]);
  a.knux = bool(p.characters[1]);
  a.eggman = bool(p.characters[2]);
  a.amy = bool(p.characters[3]);
  a.cream = bool(p.characters[4]);
  a.sally = bool(p.characters[5]);
  a.exe = bool(p.characters[6]);
  a.chaos = bool(p.characters[7]);
  a.exetior = bool(p.characters[8]);
  a.exeller = bool(p.characters[9]);
  kwl::Value flags = kwl::Call(kwl::kFn<"array_create">, kAchievementCount, false);
  // The previous flags equal the current ones, or save would take every set flag for a new unlock
  // and append it to `changed`. They are an array of their own, so that a later change to one does
  // not show in the other.
  kwl::Value previous = kwl::Call(kwl::kFn<"array_create">, kAchievementCount, false);
  for (int i = 0; i < kAchievementCount; ++i) {
    kwl::array_set(flags, i, bool(p.achievements[size_t(i)]));
    kwl::array_set(previous, i, bool(p.achievements[size_t(i)]));
  }
  a.achivements = flags;
  a.prevAchivements = previous;
  a.changed = Numbers(p.changed);
  kwl::Value maps = kwl::Call(kwl::kFn<"array_create">, 0);
  for (const std::string& name : p.maps) kwl::Call(kwl::kFn<"array_push">, maps, name.c_str());
  a.maps = maps;
}

Progress Get(const Achievements& a) {
  Progress p;
  p.pelcoins = a.pelcoins.num().real();
  p.survWins = a.survWins.num().real();
  p.exeWins = a.exeWins.num().real();
  p.exeKills = a.exeKills.num().real();
  p.survStuns = a.survStuns.num().real();
  const bool characters[kCharacterCount] = {bool(a.tails), bool(a.knux),  bool(a.eggman),  bool(a.amy),
                                            bool(a.cream), bool(a.sally), bool(a.exe),     bool(a.chaos),
                                            bool(a.exetior), bool(a.exeller)};
  for (int i = 0; i < kCharacterCount; ++i) p.characters[size_t(i)] = characters[i];
  const kwl::Value flags = a.achivements.value(), previous = a.prevAchivements.value();
  for (int i = 0; i < kAchievementCount; ++i) {
    p.achievements[size_t(i)] = kwl::array_get(flags, i).truthy();
    // EXPECT and not ASSERT, since GoogleTest's ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(kwl::array_get(previous, i).truthy(), p.achievements[size_t(i)]) << "the previous flags follow the load";
  }
  const kwl::Value changed = a.changed.value();
  for (int i = 0; i < int(kwl::array_length(changed).real()); ++i) p.changed.push_back(kwl::array_get(changed, i).num().real());
  const kwl::Value maps = a.maps.value();
  for (int i = 0; i < int(kwl::array_length(maps).real()); ++i) {
    const kwl::Value name = kwl::array_get(maps, i);
    // The text is copied into the vector while `name` still holds it.
    p.maps.push_back(QkGetString(&name, 0));
  }
  return p;
}

// What a load gives besides the record: the counts read from the file.
void ExpectCountsOf(const Achievements& a, const Progress& p) {
  // Kept out of Get because Put doesn't set these counts: they match the record only after a load.
  EXPECT_EQ(a.changedCount.num().real(), double(p.changed.size()));
  EXPECT_EQ(a.mapCount.num().real(), double(p.maps.size()));
}

class AchievementsRoundTrip : public gametest::RecordFileTest {
 protected:
  AchievementsRoundTrip() : RecordFileTest("3.bin", game::achievements::obj_achivements) {}
};

TEST_F(AchievementsRoundTrip, EveryRecordTheGameWritesLoadsBackEqual) {
  // A fixed seed draws the same records on every run, and the traces name the seed and the record
  // where a check failed.
  constexpr uint32_t kSeed = 3101;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  gametest::Draws draws(kSeed);
  StartWith("", "");
  const Achievements a(RecordInstance());
  Progress previous;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    const Progress p = Draw(draws);
    kwl::Frame frame("round trip", RecordInstance(), RecordInstance());
    Put(a, p);
    kwl::CallMethod(a.save.value());
    // The previous flags were set equal to the current ones, so save has no unlock to fold in and
    // must leave all variables as they were. ASSERT stops the test here, because the checks on the
    // files would mean nothing after this.
    ASSERT_EQ(Get(a), p) << "a save changes nothing it holds";
    // Wipes the object, so that what Get finds next can have come only from the file.
    Put(a, Progress());
    kwl::CallMethod(a.load.value(), "3.bin");
    EXPECT_EQ(Get(a), p);
    ExpectCountsOf(a, p);
    // On the first pass the backup is the record written at start-up, not a drawn one. Loading the
    // backup leaves the older record in the object, which does no harm: the next pass begins with
    // Put.
    if (k > 0) {
      kwl::CallMethod(a.load.value(), "3.bin.bak");
      EXPECT_EQ(Get(a), previous) << "the backup holds the save before";
    }
    previous = p;
  }
  EXPECT_EQ(testsupport::PendingMessagesWith("Failed to save"), std::vector<std::string>());
  // A restart over the last two files takes the main file as it stands.
  const std::string main = gametest::ReadFile(MainPath()), backup = gametest::ReadFile(BackupPath());
  StartWith(main, backup);
  // `previous` is now the last record drawn, the one in the main file. The object itself last held
  // the backup's record, so this also shows that the restart read the main file.
  EXPECT_EQ(Get(Achievements(RecordInstance())), previous);
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  EXPECT_EQ(gametest::ReadFile(MainPath()), main);
  EXPECT_EQ(gametest::ReadFile(BackupPath()), backup);
}

}  // namespace achievements_round_trip
