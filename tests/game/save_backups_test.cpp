// The game's save files that keep a backup (the settings "1.bson", the
// unlockables "2.bson" and the achievements "3.bin"): for every state the main
// file and its backup can be in (missing, damaged, good), what the game starts
// with and what is on disk after its next save. A good record is never lost to
// a damaged file: the settings and achievements never keep a file that failed to
// load as the backup; the unlockables keep any main file a save replaces, once
// its record is safe in the new main file. And what the player is told: the
// notices of damaged files go to the message boxes that do not stop the game,
// in order and once each, and nowhere else; a save that fails shows the report
// of the error its failed step raised.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/achievements/achievements.h"
#include "game/settings/settings.h"
#include "game/unlockables/unlockables.h"
#include "record_files.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "support/pending_messages.h"

namespace {

using game::achievements::Achievements;
using game::settings::Config;

constexpr const char* kMissing = "<missing>";
constexpr const char* kDamaged = "<damaged>";  // a file the game would not load

using gametest::ReadFile;  // "<missing>" (kMissing) for no file
using gametest::WriteFile;

std::string BackupText(const kwl::Value& v) { return QkGetString(&v, 0); }

// A file's state before the game starts: missing, damaged or good.
enum class Was { Missing, Damaged, Good };
// A file as the test sees it: missing, one of the damaged files it wrote (left
// as they were), or the value a good file holds: "main" and "backup" stand for
// the values of the good files it wrote, "default" for the kind's default.
constexpr const char* kDamagedMain = "<the damaged main file>";
constexpr const char* kDamagedBackup = "<the damaged backup>";
struct Case {
  Was main, backup;
  const char* loaded;  // the value in force after start-up
  const char* mainAtStart;
  const char* backupAtStart;
  const char* backupAfterSave;  // the main file then holds the value saved
};
const std::vector<Case> kCases = {
    {Was::Missing, Was::Missing, "default", "default", kMissing, "default"},
    {Was::Missing, Was::Damaged, "default", "default", kDamagedBackup, "default"},
    {Was::Missing, Was::Good, "backup", "backup", "backup", "backup"},
    {Was::Damaged, Was::Missing, "default", kDamagedMain, kMissing, kMissing},
    {Was::Damaged, Was::Damaged, "default", kDamagedMain, kDamagedBackup, kDamagedBackup},
    {Was::Damaged, Was::Good, "backup", "backup", "backup", "backup"},
    {Was::Good, Was::Missing, "main", "main", kMissing, "main"},
    {Was::Good, Was::Damaged, "main", "main", kDamagedBackup, "main"},
    {Was::Good, Was::Good, "main", "main", "backup", "main"},
};

// The unlockables keep the main file a save replaces as the backup whatever it
// holds: after a recovery from the backup, the damaged main file is the
// backup; with both damaged the first run's record is written as the main file.
const std::vector<Case> kUnlockablesCases = {
    {Was::Missing, Was::Missing, "default", "default", kMissing, "default"},
    {Was::Missing, Was::Damaged, "default", "default", kDamagedBackup, "default"},
    {Was::Missing, Was::Good, "backup", "backup", "backup", "backup"},
    {Was::Damaged, Was::Missing, "default", kDamagedMain, kMissing, kDamagedMain},
    {Was::Damaged, Was::Damaged, "default", "default", kDamagedBackup, "default"},
    {Was::Damaged, Was::Good, "backup", "backup", kDamagedMain, "backup"},
    {Was::Good, Was::Missing, "main", "main", kMissing, "main"},
    {Was::Good, Was::Damaged, "main", "main", kDamagedBackup, "main"},
    {Was::Good, Was::Good, "main", "main", "backup", "main"},
};

// One kind of save file, seen through one value it holds (the settings' server
// address, the achievements' coin balance).
struct SaveFile {
  const char* name;
  const char* main;
  const char* backup;
  std::string defaultValue;
  // The values of the good main file, the good backup and the change saved.
  std::string mainValue, backupValue, changedValue;
  // A good file holding the value (made in a running game).
  std::function<std::string(const std::string& value)> good;
  // The value a file holds, kDamaged when the game would not load it.
  std::function<std::string(const std::string& bytes)> valueIn;
  std::function<std::string()> inForce;
  // The value changed in the game and saved, as the game does after a change.
  std::function<void(const std::string& value)> changeAndSave;
  // What start-up and the next save make of each state of the two files.
  const std::vector<Case>& cases;
};

CInstance* ConfigInstance() { return Instance_Resolve(game::settings::obj_config); }
CInstance* RecordInstance() { return Instance_Resolve(game::achievements::obj_achivements); }

const SaveFile kSettings{
    "settings", "1.bson", "1.bson.bak", "localhost", "main.example:7000", "backup.example:7001", "changed.example:7002",
    [](const std::string& address) {
      // The game's default record with another address.
      kwl::Frame frame("save test", nullptr, nullptr);
      std::string text = BackupText(kwl::Call(kwl::kFn<"json_stringify">, Config(ConfigInstance()).buffer.value(), true));
      const std::string stored = "\"ip\":\"localhost\"";
      text.replace(text.find(stored), stored.size(), "\"ip\":\"" + address + "\"");
      return game::settings::EncodeSettingsText(text);
    },
    [](const std::string& bytes) -> std::string {
      kwl::Frame frame("save test", nullptr, nullptr);
      std::string error;
      if (!game::settings::ReadsAsSettings(bytes, &error)) return kDamaged;
      const std::string text = game::settings::DecodeSettingsBytes(bytes);
      const size_t at = text.find("\"ip\":\"") + 6;
      return text.substr(at, text.find('"', at) - at);
    },
    [] { return BackupText(Config(ConfigInstance()).ip.value()); },
    [](const std::string& address) {
      kwl::Frame frame("save test", ConfigInstance(), ConfigInstance());
      const Config config(ConfigInstance());
      config.ip = address.c_str();
      kwl::CallMethod(config.save.value());
    },
    kCases,
};

const SaveFile kAchievements{
    "achievements", "3.bin", "3.bin.bak", "0", "1234", "4321", "99",
    [](const std::string& coins) {
      game::achievements::Record r;
      r.pelcoins = std::stoll(coins);
      return game::achievements::EncodeRecord(r);
    },
    [](const std::string& bytes) -> std::string {
      game::achievements::Record r;
      std::string error;
      return game::achievements::DecodeRecord(bytes, &r, &error) ? std::to_string(r.pelcoins) : kDamaged;
    },
    [] { return std::to_string(int64_t(Achievements(RecordInstance()).pelcoins.num().real())); },
    [](const std::string& coins) {
      kwl::Frame frame("save test", RecordInstance(), RecordInstance());
      const Achievements record(RecordInstance());
      record.pelcoins = std::stod(coins);
      kwl::CallMethod(record.save.value());
    },
    kCases,
};

CInstance* UnlockablesInstance() { return Instance_Resolve(game::unlockables::obj_unlockables); }

const SaveFile kUnlockables{
    "unlockables", "2.bson", "2.bson.bak", "0", "12", "34", "56",
    [](const std::string& icon) {
      kwl::Frame frame("save test", nullptr, nullptr);
      game::unlockables::Record r = game::unlockables::FirstRunRecord();
      r.lobbyIcon = std::stod(icon);
      return game::unlockables::EncodeText(game::unlockables::WriteDocument("{}", r));
    },
    [](const std::string& bytes) -> std::string {
      game::unlockables::Record r;
      std::string error;
      if (!game::unlockables::ReadsAsUnlockables(bytes, &r, &error)) return kDamaged;
      return r.lobbyIcon ? std::to_string(int64_t(*r.lobbyIcon)) : "undefined";
    },
    [] {
      kwl::Frame frame("save test", UnlockablesInstance(), UnlockablesInstance());
      return std::to_string(int64_t(game::unlockables::Unlockables(UnlockablesInstance()).lobbyIcon.num().real()));
    },
    [](const std::string& icon) {
      kwl::Frame frame("save test", UnlockablesInstance(), UnlockablesInstance());
      const game::unlockables::Unlockables u(UnlockablesInstance());
      u.lobbyIcon = std::stod(icon);
      kwl::CallMethod(u.save.value());
    },
    kUnlockablesCases,
};

const char* Name(Was w) { return w == Was::Missing ? "missing" : w == Was::Damaged ? "damaged" : "good"; }

class SaveBackupsTest : public ::testing::TestWithParam<const SaveFile*> {};

TEST_P(SaveBackupsTest, EveryStateOfMainAndBackupLoadsTheBestFileAndKeepsAGoodBackup) {
  const SaveFile& file = *GetParam();
  // The good files, made by the game itself, and damaged ones: cut short, as a
  // crash while writing leaves a file.
  std::string mainGood, backupGood;
  {
    gametest::GameSession maker;
    ASSERT_TRUE(maker.Start()) << maker.ConsoleText();
    mainGood = file.good(file.mainValue);
    backupGood = file.good(file.backupValue);
    ASSERT_EQ(file.valueIn(mainGood), file.mainValue);
    ASSERT_EQ(file.valueIn(backupGood), file.backupValue);
    maker.End();
  }
  const std::string mainDamaged = mainGood.substr(0, mainGood.size() / 2);
  const std::string backupDamaged = backupGood.substr(0, backupGood.size() / 3);
  const auto expected = [&](const std::string& v) {
    return v == "main" ? file.mainValue : v == "backup" ? file.backupValue : v == "default" ? file.defaultValue : v;
  };
  const auto seen = [&](const std::string& path) {
    const std::string bytes = ReadFile(path);
    return bytes == kMissing ? kMissing : bytes == mainDamaged ? kDamagedMain
                                        : bytes == backupDamaged ? kDamagedBackup
                                                                 : file.valueIn(bytes);
  };

  for (const Case& c : file.cases) {
    SCOPED_TRACE(std::string(file.name) + ": main " + Name(c.main) + ", backup " + Name(c.backup));
    gametest::GameSession session;
    const std::string mainPath = session.SaveArea() + "/" + file.main;
    const std::string backupPath = session.SaveArea() + "/" + file.backup;
    if (c.main != Was::Missing) WriteFile(mainPath, c.main == Was::Good ? mainGood : mainDamaged);
    if (c.backup != Was::Missing) WriteFile(backupPath, c.backup == Was::Good ? backupGood : backupDamaged);
    ASSERT_TRUE(session.Start()) << session.ConsoleText();

    EXPECT_EQ(file.inForce(), expected(c.loaded));
    EXPECT_EQ(seen(mainPath), expected(c.mainAtStart));
    EXPECT_EQ(seen(backupPath), expected(c.backupAtStart));
    file.changeAndSave(file.changedValue);
    EXPECT_EQ(seen(mainPath), file.changedValue);
    EXPECT_EQ(seen(backupPath), expected(c.backupAfterSave));
    session.End();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveBackupsTest, ::testing::Values(&kSettings, &kAchievements, &kUnlockables),
                         [](const ::testing::TestParamInfo<const SaveFile*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace

namespace save_notices_test {

struct Kind {
  const char* file;
  int32_t object;
  const char* reasonBackupFailed;  // the save's reason when the backup cannot be written
};
const Kind kKinds[] = {
    {"1.bson", game::settings::obj_config, "the backup copy (1.bson.bak) could not be written"},
    {"2.bson", game::unlockables::obj_unlockables, "the backup copy (2.bson.bak) could not be written"},
    {"3.bin", game::achievements::obj_achivements, "the backup copy (3.bin.bak) could not be written"},
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.file; }

std::string Text(const kwl::Value& v) { return QkGetString(&v, 0); }

// A few bytes none of the three files reads as its record.
const std::string kDamaged(12, '\x01');

class SaveNoticesTest : public gametest::RecordFileTest, public ::testing::WithParamInterface<Kind> {
 protected:
  SaveNoticesTest() : RecordFileTest(GetParam().file, GetParam().object) {}
  CInstance* Owner() const { return Instance_Resolve(GetParam().object); }
  void Save() {
    kwl::Frame frame("save notices test", Owner(), Owner());
    KwlValue scratch;
    kwl::CallMethod(kwl::Value::Of(*kwl::Place::Self(Owner()).Peek(kwl::Var("save"), &scratch)));
  }
  // The report the runtime writes for an error with this message raised here.
  static std::string ReportOf(const std::string& message) {
    try {
      Code_ErrorText(message.c_str());
    } catch (QkKwLException& e) {
      const kwl::Value error = kwl::Value::Of(*Code_GetCaughtValue(e));
      RValue_Free(&e.value);
      return Text(kwl::Call(kwl::kFn<"variable_struct_get">, error, "longMessage"));
    }
    return "<not raised>";
  }
  std::vector<std::string> Notices() const { return testsupport::PendingMessagesWith(std::string("(") + GetParam().file); }
};

TEST_P(SaveNoticesTest, BothFilesDamagedAreToldInMessageBoxesOnly) {
  const std::string file = GetParam().file;
  StartWith(kDamaged, kDamaged);
  EXPECT_EQ(Notices(), (std::vector<std::string>{
                           "Save file (" + file + ") appears to be corrupted (due to blackout or game's crash)\n"
                           "The game will now load a backup save.",
                           "Backup file (" + file + ".bak) seems to be corrupted too. Loading default configuration then!",
                       }));
  // No console line says it again.
  EXPECT_EQ(m_session->ConsoleText().find("corrupted"), std::string::npos) << m_session->ConsoleText();
}

TEST_P(SaveNoticesTest, AFailedSaveShowsTheReportOfTheErrorItsStepRaised) {
  StartWith("", "");
  ASSERT_EQ(Notices(), std::vector<std::string>());
  // The backup's place is taken by a directory: the main file cannot be kept.
  std::filesystem::create_directories(BackupPath() + "/inside");
  Save();
  const std::string report = ReportOf(GetParam().reasonBackupFailed);
  EXPECT_NE(report, GetParam().reasonBackupFailed);
  EXPECT_EQ(Notices(), (std::vector<std::string>{std::string("Failed to save file (") + GetParam().file +
                                                 ") (report to dev):\n" + report}));
  EXPECT_EQ(m_session->ConsoleText().find("Failed to save"), std::string::npos) << m_session->ConsoleText();
}

INSTANTIATE_TEST_SUITE_P(RecordFiles, SaveNoticesTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           std::string name;
                           for (const char* p = info.param.file; *p != '\0'; ++p) name += *p == '.' ? '_' : *p;
                           return "file_" + name;
                         });

}  // namespace save_notices_test
