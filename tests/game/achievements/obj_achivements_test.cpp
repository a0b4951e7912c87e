// The achievements object in the started game: the first run's defaults and
// file, save and load, the start-up recovery from damaged files, and the room
// start that clears the per-match counters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../record_files.h"
#include "game/achievements/achievements.h"
#include "runtime/script/arguments.h"

void kwl_Object_obj_achivements_Other_3(CInstance* self, CInstance* other);
void kwl_Object_obj_achivements_Other_4(CInstance* self, CInstance* other);

namespace {

using game::achievements::Achievements;
using game::achievements::EncodeRecord;
using game::achievements::Record;
using kwl::Num;

using gametest::ReadFile;
using gametest::WriteFile;

CInstance* RecordInstance() { return Instance_Resolve(game::achievements::kObjAchievements); }

int Length(const kwl::Value& array) { return int(kwl::array_length(array).real()); }

std::vector<double> ArrayNumbers(const kwl::Value& array) {
  std::vector<double> out;
  for (int i = 0; i < Length(array); ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}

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
  AchievementsRecordTest() : RecordFileTest("3.bin", game::achievements::kObjAchievements) {}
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
  kwl::Value maps = a.maps.value();
  kwl::Call(kwl::kFn<"array_push">, maps, "Act9");
  kwl::Call(kwl::kFn<"array_push">, maps, "NotPerfect");
  CallMethod(a.save.value());
  EXPECT_EQ(ArrayNumbers(a.changed.value()), std::vector<double>{7});
  CallMethod(a.save.value());
  EXPECT_EQ(ArrayNumbers(a.changed.value()), std::vector<double>{7});
  // The previous save became the backup.
  EXPECT_EQ(ReadFile(BackupPath()), ReadFile(MainPath()));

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
  const std::string cases[] = {
      std::string(1, '\0'),                 // nearly empty
      std::string(85, '\0'),                // cut after the achievement flags
      std::string(300, char(0xFF)),         // no record at all
      "not a save file, just some text that was written over it by mistake\n",
  };
  for (const std::string& damaged : cases) {
    SCOPED_TRACE(damaged.size());
    StartWith(damaged, good);
    const Achievements a(RecordInstance());
    EXPECT_EQ(Num(a.pelcoins), 777);
    EXPECT_EQ(Num(a.survStuns), 5);
    EXPECT_TRUE(bool(a.cream));
    EXPECT_FALSE(bool(a.amy));
    EXPECT_TRUE(bool(a.achivements[13]));
    EXPECT_EQ(ReadFile(MainPath()), good);
    EXPECT_EQ(ReadFile(BackupPath()), good);
    EXPECT_NE(m_session->ConsoleText().find("Save file (3.bin) appears to be corrupted (due to blackout or game's crash)\n"
                                            "The game will now load a backup save.\n"),
              std::string::npos)
        << m_session->ConsoleText();
  }
}

// A balance beyond what a script number holds whole (edited, or written by
// another build) comes in clamped, from the file or from its backup alone, and
// goes back out as the same number: never wrapped to a negative one.
TEST_F(AchievementsRecordTest, AHugeBalanceIsClampedOnReadAndWrittenBackWhole) {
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
      StartWith(backupOnly ? "" : bytes, backupOnly ? bytes : "");
      const Achievements a(RecordInstance());
      EXPECT_EQ(Num(a.pelcoins), double(c.read));
      EXPECT_EQ(Num(a.survStuns), 5);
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
    EXPECT_EQ(ReadFile(BackupPath()), c.backup.empty() ? "<missing>" : c.backup);
    EXPECT_EQ(m_session->ConsoleText().find("Backup file (3.bin.bak) seems to be corrupted too. Loading default "
                                       "configuration then!\n") != std::string::npos,
              c.backupMessage);
  }
}

TEST_F(AchievementsRecordTest, RoomStartClearsTheMatchCountersOnly) {
  StartWith(EncodeRecord(SampleSavedRecord()), "");
  const Achievements a(RecordInstance());
  CInstance* self = RecordInstance();
  const Achievements& view = a;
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
  EXPECT_EQ(kwl::Value::Of(*view.place().Peek(kwl::kVar<"rHealPlayer">, &scratch)).num(), -1);
  EXPECT_FALSE(kwl::Value::Of(*view.place().Peek(kwl::kVar<"wasHurt">, &scratch)).truthy());
  EXPECT_FALSE(kwl::Value::Of(*view.place().Peek(kwl::kVar<"rExeInvis">, &scratch)).truthy());
  EXPECT_EQ(Num(a.boxX), 120);
  EXPECT_TRUE(bool(a.boxSide));
  EXPECT_EQ(Num(a.pelcoins), 777);
}

}  // namespace
