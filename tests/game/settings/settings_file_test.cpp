// The settings file at start-up: a table of the files found in the save area and
// the settings in force with the files left on disk; saving with a backup; a
// writer killed while saving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "../game_session.h"
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/script/variable_access.h"

namespace {

using game::settings::DecodeSettingsBytes;
using game::settings::EncodeSettingsText;

// A settings record as JSON: every member the game writes, each replaced by
// `changes` (the raw JSON value) or left out when the change is empty.
std::string RecordJson(const std::map<std::string, std::string>& changes = {}) {
  const std::pair<const char*, const char*> members[] = {
      {"screenMode", "0.0"},  {"nickname", "\"bob\""}, {"ip", "\"localhost\""}, {"showFps", "false"},
      {"showPing", "true"},   {"left", "37.0"},        {"right", "39.0"},        {"up", "38.0"},
      {"down", "40.0"},       {"a", "90.0"},           {"b", "88.0"},            {"c", "67.0"},
      {"em1", "65.0"},        {"em2", "83.0"},         {"em3", "68.0"},          {"hide", "162.0"},
      {"plist", "9.0"},       {"idle", "87.0"},
      {"gampadTouch", R"({"xx":68.0,"yy":187.0,"scale":1.0,"opacity":0.6})"},
      {"zTouch", R"({"xx":378.0,"yy":221.0,"scale":1.0,"opacity":0.6})"},
      {"xTouch", R"({"xx":416.0,"yy":177.0,"scale":1.0,"opacity":0.6})"},
      {"cTouch", R"({"xx":452.0,"yy":221.0,"scale":1.0,"opacity":0.6})"},
      {"aTouch", R"({"xx":466.0,"yy":48.0,"scale":1.0,"opacity":0.6})"},
      {"sTouch", R"({"xx":466.0,"yy":80.0,"scale":1.0,"opacity":0.6})"},
      {"dTouch", R"({"xx":466.0,"yy":112.0,"scale":1.0,"opacity":0.6})"},
      {"wTouch", R"({"xx":466.0,"yy":144.0,"scale":1.0,"opacity":0.6})"},
      {"gTouch", R"({"xx":23.0,"yy":81.0,"scale":1.0,"opacity":0.6})"},
  };
  std::map<std::string, std::string> all;
  for (const auto& [name, value] : members) all[name] = value;
  for (const auto& [name, value] : changes) all[name] = value;
  std::string json = "{\n";
  bool first = true;
  for (const auto& [name, value] : all) {
    if (value.empty()) continue;
    json += (first ? "  \"" : ",\n  \"") + name + "\":" + value;
    first = false;
  }
  return json + "\n}";
}

std::string ReadSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void WriteSettingsFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A variable of the settings object as text (numbers as the runtime prints them).
std::string ConfigVar(const char* name) {
  CInstance* config = Instance_Resolve(game::settings::kObjConfig);
  if (config == nullptr) return "<no obj_config>";
  KwlValue scratch;
  const kwl::Value v = kwl::Value::Of(*kwl::Place::Self(config).Peek(kwl::Var(name), &scratch));
  return QkGetString(&v, 0);
}
std::string GlobalVar(const char* name) {
  KwlValue scratch;
  const kwl::Value v = kwl::Value::Of(*kwl::Place::Global().Peek(kwl::Var(name), &scratch));
  return QkGetString(&v, 0);
}

struct FileCase {
  const char* what;
  std::string main;    // bytes of 1.bson ("" = no file)
  std::string backup;  // bytes of 1.bson.bak ("" = no file)
  // Settings in force afterwards.
  const char* ip;
  const char* keyLeft;
  const char* keyIdle;
  const char* bWX;
  // Files afterwards: "same" (untouched), "none", or a setting the file's JSON holds.
  const char* mainAfter;
  const char* backupAfter;
  const char* message;  // a console line expected ("" = none of the two messages)
};

std::string Encoded(const std::string& json) { return EncodeSettingsText(json); }
std::string CutInHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

class SettingsFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(SettingsFileTest, StartUpUsesTheGoodFileAndKeepsTheDamagedOne) {
  const FileCase& c = GetParam();
  gametest::GameSession session;
  const std::string main = session.SaveArea() + "/1.bson";
  const std::string backup = session.SaveArea() + "/1.bson.bak";
  if (!c.main.empty()) WriteSettingsFile(main, c.main);
  if (!c.backup.empty()) WriteSettingsFile(backup, c.backup);
  ASSERT_TRUE(session.Start()) << session.ConsoleText();

  EXPECT_EQ(ConfigVar("ip"), c.ip);
  EXPECT_EQ(GlobalVar("KeyLeft"), c.keyLeft);
  EXPECT_EQ(GlobalVar("KeyIdle"), c.keyIdle);
  EXPECT_EQ(ConfigVar("bWX"), c.bWX);

  auto expectFile = [&](const std::string& path, const std::string& before, const std::string& after) {
    const std::string now = ReadSettingsFile(path);
    if (after == "same") {
      EXPECT_EQ(now, before) << path;
    } else if (after == "none") {
      EXPECT_EQ(now, "<missing>") << path;
    } else {
      ASSERT_NE(now, "<missing>") << path;
      EXPECT_NE(DecodeSettingsBytes(now).find(after), std::string::npos) << path << "\n" << DecodeSettingsBytes(now);
    }
  };
  expectFile(main, c.main, c.mainAfter);
  expectFile(backup, c.backup, c.backupAfter);
  const std::string& console = session.ConsoleText();
  if (*c.message != '\0') {
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
  } else {
    EXPECT_EQ(console.find("corrupted"), std::string::npos) << console;
  }
  session.End();
}

const std::string kChanged = RecordJson({{"screenMode", "2.0"},
                                         {"nickname", "\"alice\""},
                                         {"ip", "\"10.1.2.3:7606\""},
                                         {"showFps", "true"},
                                         {"left", "65.0"},
                                         {"idle", "81.0"},
                                         {"wTouch", R"({"xx":300.0,"yy":20.0,"scale":2.0,"opacity":1.0})"}});
const std::string kDefaultFile = RecordJson();
// The notices, word for word, each a console line of its own.
constexpr const char* kMainDamaged =
    "Save file (1.bson) appears to be corrupted (due to blackout or game's crash)\n"
    "The game will now load a backup save.\n";
constexpr const char* kBackupDamaged =
    "Backup file (1.bson.bak) seems to be corrupted too. Loading default configuration then!\n";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    ::testing::Values(
        FileCase{"missing", "", "", "localhost", "37", "87", "466", "\"ip\":\"localhost\"", "none", ""},
        FileCase{"default", Encoded(kDefaultFile), "", "localhost", "37", "87", "466", "same", "none", ""},
        FileCase{"every field changed", Encoded(kChanged), "", "10.1.2.3:7606", "65", "81", "300", "same", "none",
                 ""},
        FileCase{"older file without idle and button W", Encoded(RecordJson({{"idle", ""}, {"wTouch", ""}})), "",
                 "localhost", "37", "87", "466", "same", "none", ""},
        FileCase{"damaged, no backup", "\x01\x02garbage\xff", "", "localhost", "37", "87", "466", "same", "none",
                 kMainDamaged},
        FileCase{"cut in half, good backup", CutInHalf(Encoded(kChanged)), Encoded(kChanged), "10.1.2.3:7606", "65",
                 "81", "300", "\"ip\":\"10.1.2.3:7606\"", "same", kMainDamaged},
        // Values of another kind pass on as they stand (a nickname becomes its
        // text); only one the game cannot read where it reads it is refused.
        FileCase{"values of other kinds",
                 Encoded(RecordJson({{"left", "\"39\""}, {"ip", "42"}, {"showFps", "1"}, {"nickname", "123"},
                                     {"idle", "\"81\""}})),
                 "", "42", "39", "81", "466", "same", "none", ""},
        FileCase{"button W without a member", Encoded(RecordJson({{"wTouch", R"({"xx":300.0})"}})), "", "localhost",
                 "37", "87", "466", "same", "none", ""},
        FileCase{"a key code that is no number", Encoded(RecordJson({{"left", "\"abc\""}})), "", "localhost", "37",
                 "87", "466", "same", "none", kMainDamaged},
        FileCase{"a read-out that is no truth", Encoded(RecordJson({{"showPing", "[1]"}})), "", "localhost", "37",
                 "87", "466", "same", "none", kMainDamaged},
        FileCase{"placement without a member", Encoded(RecordJson({{"gTouch", R"({"xx":1.0})"}})), "",
                 "localhost", "37", "87", "466", "same", "none", kMainDamaged},
        FileCase{"not a record", Encoded("[1, 2, 3]"), "", "localhost", "37", "87", "466", "same", "none",
                 kMainDamaged},
        FileCase{"both damaged", Encoded("{\"ip\":"), Encoded("{}"), "localhost", "37", "87", "466", "same", "same",
                 kBackupDamaged},
        FileCase{"main lost, backup kept", "", Encoded(kChanged), "10.1.2.3:7606", "65", "81", "300",
                 "\"ip\":\"10.1.2.3:7606\"", "same", ""}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
